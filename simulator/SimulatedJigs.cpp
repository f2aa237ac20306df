#include "SimulatedJigs.h"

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
    std::function<std::shared_ptr<SimulatedJig>(bool withFault)> make;
};

// The switch jig, whose defect is a relay that never closes on a row.
std::function<std::shared_ptr<SimulatedJig>(bool)> switchJig(int row, quint8 relay)
{
    return [row, relay](bool withFault) {
        auto jig = std::make_shared<SimulatedSwitchJig>();
        if (withFault)
            jig->setStuckOpen(row, relay);
        return jig;
    };
}

const std::vector<Jig>& jigs()
{
    static const std::vector<Jig> table = {
        {9, "switch jig: neighbouring lines joined by 1 kohm",
         "relay 12 does not close on row 2 (FAIL at relays 11 - 12, row 2)", switchJig(2, 12)},
        {12, "switch jig: neighbouring lines joined by 1 kohm",
         "relay 20 does not close on row 1 (FAIL at relays 19 - 20)", switchJig(1, 20)},
    };
    return table;
}

const Jig* jigOf(int test)
{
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
    return jig ? jig->make(withFault) : nullptr;
}

QString help()
{
    QStringList lines = {QStringLiteral("Laboratory jigs (--bench N; --bench-fault adds the defect):")};
    for (const Jig& jig : jigs()) {
        lines.append(QStringLiteral("  %1  %2").arg(jig.test, 2).arg(QLatin1String(jig.name)));
        lines.append(QStringLiteral("      defect: %1").arg(QLatin1String(jig.defect)));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace SimulatedJigs
