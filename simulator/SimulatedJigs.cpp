#include "SimulatedJigs.h"

#include "SimulatedEnvironment.h"

namespace SimulatedJigs {

bool hasJig(int)
{
    return false;
}

std::shared_ptr<SimulatedEnvironment> make(int, bool)
{
    return nullptr;
}

QString help()
{
    return QString();
}

} // namespace SimulatedJigs
