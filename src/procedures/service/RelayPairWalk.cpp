#include "procedures/service/RelayPairWalk.h"

#include "model/Hardware.h"

namespace {

// Relays 0 to 33 over both switch blocks.
constexpr quint8 LastRelay = Hardware::Switch::Property::LastRelays.back();

} // namespace

bool RelayPairWalk::walk(quint16 cycles, const Step& step)
{
    // Wider than the count: a 16-bit counter would never pass 65535 cycles.
    for (quint32 cycle = 1; cycle <= cycles; ++cycle) {
        const quint16 shown = static_cast<quint16>(cycle);
        for (quint8 relay = 0; relay < LastRelay; ++relay) {
            if (!step(shown, true, relay, static_cast<quint8>(relay + 1)))
                return false;
        }
        for (quint8 relay = LastRelay; relay > 0; --relay) {
            if (!step(shown, false, static_cast<quint8>(relay - 1), relay))
                return false;
        }
    }
    return true;
}
