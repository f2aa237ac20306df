#pragma once

#include <QCanBusFrame>
#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

class SimulatedLhTransceiver;
class SimulatedReceiver;
class SimulatedSupplyManager;
class SimulatedSwitchBlock;
class SimulatedTransmitter;
class SimulatedTransmitterController;
class SimulatedUnit;

// One hub on the line and the units it carries. The main unit (hub 0) has a
// supply manager, the transmitter, two switch blocks and the four receivers;
// an electrode hub has a supply manager, two switch blocks and an LH
// transceiver. All units of a hub share its supply: a reset of the supply
// manager powers every one of them up afresh.
class SimulatedHub
{
public:
    static std::unique_ptr<SimulatedHub> mainUnit();
    static std::unique_ptr<SimulatedHub> electrodeHub(quint8 hub);

    ~SimulatedHub();

    quint8 number() const { return m_number; }

    SimulatedUnit* unit(quint8 hardwareIdentifier) const;
    SimulatedUnit* unitWithFrameIdentifier(quint32 frameIdentifier) const;

    SimulatedSupplyManager& supplyManager() const { return *m_supplyManager; }
    SimulatedSwitchBlock* switchBlock(quint8 hardwareIdentifier) const;
    // Main unit only; null elsewhere.
    SimulatedTransmitter* transmitter() const { return m_transmitter; }
    // Ascending hardware identifiers, the transmitter controller's voltage
    // reading (0xEF) last while one is fitted; empty on an electrode hub.
    const QVector<SimulatedReceiver*>& receivers() const { return m_receivers; }
    SimulatedReceiver* receiver(quint8 hardwareIdentifier) const;
    // Electrode hubs only.
    SimulatedLhTransceiver* lhTransceiver() const { return m_lhTransceiver; }

    // The main unit carries a transmitter controller only when asked to.
    SimulatedTransmitterController* transmitterController() const { return m_transmitterController; }
    void setTransmitterControllerPresent(bool present);

    void powerUp();

private:
    explicit SimulatedHub(quint8 number);

    template <typename Unit>
    Unit* add(std::unique_ptr<Unit> unit);
    void addSupplyManager();
    void addSwitchBlocks();

    const quint8 m_number;
    std::vector<std::unique_ptr<SimulatedUnit>> m_units;
    SimulatedSupplyManager* m_supplyManager = nullptr;
    SimulatedTransmitter* m_transmitter = nullptr;
    QVector<SimulatedSwitchBlock*> m_switchBlocks;
    QVector<SimulatedReceiver*> m_receivers;
    SimulatedLhTransceiver* m_lhTransceiver = nullptr;
    SimulatedTransmitterController* m_transmitterController = nullptr;
};
