#pragma once

// Why a test starts no QProcess child in the cross build. ctest runs only the
// test program under user-mode QEMU, which refuses the clone with a pidfd
// that a plain QProcess starts its child with; Qt then keeps -1 as the
// child's process id, and stopping that "child" would signal every process
// of the machine. The child would be an ARM program outside the emulator
// anyway. (A QProcess subclass that sets up its child forks instead, and
// runs there.)
constexpr char NoChildInCrossBuild[] =
    "not started as a child process in the cross build: user-mode QEMU refuses the clone that QProcess "
    "starts a child with, Qt then holds -1 as its process id, and stopping it would signal every process";
