#pragma once

// Why a test starts no child process in the cross build: the options and
// the long run's child are then checked in the test's process alone.
constexpr char NoChildInCrossBuild[] =
    "not started as a child process in the cross build: under the user-mode emulator the child is not the "
    "program it seems to be, and stopping it could signal every process of the machine";
