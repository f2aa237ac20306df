#pragma once

#include <QString>

#include <memory>

class SimulatedEnvironment;

// The laboratory jigs: for a laboratory test that measures, the jig on which
// a sound instrument passes it; with a fault, the same jig with one defect
// that makes the test fail.
namespace SimulatedJigs {

// Whether the laboratory test has a jig of its own.
bool hasJig(int test);
// Null for a test without a jig.
std::shared_ptr<SimulatedEnvironment> make(int test, bool withFault);
// Lines for --help: each jig and its defect.
QString help();

} // namespace SimulatedJigs
