#pragma once

#include "SimulatedUnit.h"

#include <QVector>

#include <set>
#include <utility>

// One relay closed onto one switch row.
struct SwitchConnection
{
    quint8 row = 0;
    quint8 relay = 0;

    bool operator==(const SwitchConnection& other) const { return row == other.row && relay == other.relay; }
    bool operator!=(const SwitchConnection& other) const { return !(*this == other); }
};

// Switch block (hardware identifier 2: relays 0 to 16, 3: relays 17 to 33, of
// every hub): connects electrodes to the three switch rows. Connections are
// configured first and only closed together by SApply.
//
//   SCfg [row, relay] -> ReSCfg   []    adds a pending connection
//   SApply            -> ReSApply []    the pending connections become the closed ones
//   SReset            -> ReSReset []    opens every relay, forgets the pending ones
//   SOff [row]        -> ReSOff   []    opens the row at once
class SimulatedSwitchBlock : public SimulatedUnit
{
public:
    static constexpr quint16 DefaultFirmware = 0x0305;

    SimulatedSwitchBlock(quint8 hub, quint8 hardwareIdentifier);

    quint8 firstRelay() const { return m_firstRelay; }
    quint8 lastRelay() const { return m_lastRelay; }

    // Ordered by row, then relay.
    QVector<SwitchConnection> pendingConnections() const;
    QVector<SwitchConnection> appliedConnections() const;
    bool connected(quint8 row, quint8 relay) const;

    void powerUp() override;

protected:
    std::optional<SimulatedMessage> execute(const SimulatedCommand& command) override;

private:
    using Connections = std::set<std::pair<quint8, quint8>>;

    static QVector<SwitchConnection> toVector(const Connections& connections);
    static void removeRow(Connections& connections, quint8 row);

    const quint8 m_firstRelay;
    const quint8 m_lastRelay;
    Connections m_pending;
    Connections m_applied;
};
