/*
 * Keeps one table that pairs a laboratory test with its jig, the texts describing it and a
 * function that builds it. hasJig(), make() and help() all read this table, so a jig added there
 * is found, built and listed without further changes. A defect is applied to a finished sound jig,
 * after its constructor has joined the lines.
 */
#include "SimulatedJigs.h"

#include "SimulatedCalibrationJig.h"
#include "SimulatedConnectorJig.h"
#include "SimulatedInsulationJig.h"
#include "SimulatedLoadJig.h"
#include "SimulatedLoopJig.h"
#include "SimulatedSwitchJig.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace SimulatedJigs {

namespace {

// One jig: the test it serves, what it is, its defect, and how it is built.
struct Jig
{
    int test;
    const char* name;
    const char* defect;
    // Builds a new jig on each call, so a defect set on one does not show up in another.
    std::function<std::shared_ptr<SimulatedJig>(bool withFault)> make;
};

// A jig of the kind, the defect applied when asked for.
template <typename Kind>
std::function<std::shared_ptr<SimulatedJig>(bool)> jigWith(const std::function<void(Kind&)>& defect)
{
    // The defect is captured by value because the returned function outlives the argument. An
    // empty one, as for test 17, means that withFault changes nothing.
    return [defect](bool withFault) {
        auto jig = std::make_shared<Kind>();
        if (withFault && defect)
            defect(*jig);
        return jig;
    };
}

// The switch jig, whose defect is a relay that never closes on a row.
std::function<std::shared_ptr<SimulatedJig>(bool)> switchJig(int row, quint8 relay)
{
    return jigWith<SimulatedSwitchJig>([row, relay](SimulatedSwitchJig& jig) { jig.setStuckOpen(row, relay); });
}

const std::vector<Jig>& jigs()
{
    static const std::vector<Jig> table = {
        {7, "insulation jig: neighbouring lines insulated by 200 Mohm",
         "lines 5 and 6 leak through 250 kohm (FAIL at relays 5 - 6, for a range that holds both and a voltage "
         "index above 0)",
         jigWith<SimulatedInsulationJig>([](SimulatedInsulationJig& jig) { jig.join(5, 6, 250000.0); })},
        {8, "loop jig: a cable with both ends plugged in, conductor n on lines n and n + 16",
         "the conductor on line 20 broken (FAIL at relays 3 - 4 / 19 - 20 and 4 - 5 / 20 - 21)",
         jigWith<SimulatedLoopJig>([](SimulatedLoopJig& jig) { jig.cut(20); })},
        {9, "switch jig: neighbouring lines joined by 1 kohm",
         "relay 12 does not close on row 2 (FAIL at relays 11 - 12, row 2)", switchJig(2, 12)},
        {11, "connector jig: neighbouring lines joined by 1 kohm, 1 - 2 and 31 - 32 by 500 ohm",
         "connectors 7 - 8 at 800 ohm (FAIL at relays 7 - 8, for a range that holds both)",
         jigWith<SimulatedConnectorJig>([](SimulatedConnectorJig& jig) { jig.join(7, 8, 4000.0); })},
        {12, "switch jig: neighbouring lines joined by 1 kohm",
         "relay 20 does not close on row 1 (FAIL at relays 19 - 20)", switchJig(1, 20)},
        {13, "calibration jig: the transmitter's output through 600 ohm into 47 ohm between lines 0 and 33",
         "receiver 6 reads 2 % high (FAIL on channel 2)",
         jigWith<SimulatedCalibrationJig>([](SimulatedCalibrationJig& jig) { jig.setGain(6, 1.02); })},
        {14, "switch jig: neighbouring lines joined by 1 kohm",
         "receiver 7 with its leads reversed (FAIL on channel 3)",
         jigWith<SimulatedSwitchJig>([](SimulatedSwitchJig& jig) { jig.setGain(7, -1.0); })},
        {17, "load jig: 1 kohm across the transmitter's output",
         "none (the test judges nothing)", jigWith<SimulatedLoadJig>({})},
    };
    return table;
}

const Jig* jigOf(int test)
{
    // The first entry with the number wins, so a test should appear only once.
    for (const Jig& jig : jigs()) {
        if (jig.test == test)
            return &jig;
    }
    return nullptr;
}

} // namespace

bool hasJig(int test)
{
    return jigOf(test) != nullptr;
}

std::shared_ptr<SimulatedEnvironment> make(int test, bool withFault)
{
    const Jig* jig = jigOf(test);
    // The null result lets the caller fall back to another environment, as
    // SimulatedOptions::makeEnvironment() does with the field.
    return jig ? jig->make(withFault) : nullptr;
}

QString help()
{
    QStringList lines = {QStringLiteral("Laboratory jigs (--bench N; --bench-fault adds the defect):")};
    for (const Jig& jig : jigs()) {
        // The number is padded to two places so that tests 7 and 11 line up. The text ends without
        // a line break; SimulatedOptions::help() adds it.
        lines.append(QStringLiteral("  %1  %2").arg(jig.test, 2).arg(QLatin1String(jig.name)));
        lines.append(QStringLiteral("      defect: %1").arg(QLatin1String(jig.defect)));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace SimulatedJigs
