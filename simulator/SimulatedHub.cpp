/*
 * Builds the two kinds of hub and finds their units by identifier. m_units owns the units; the
 * typed pointers and lists beside it only point into them, so a unit that leaves must be dropped
 * from both. The factories fill a hub through add(), and a reset of its supply manager comes back
 * into powerUp().
 */
#include "SimulatedHub.h"

#include "SimulatedLhTransceiver.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "SimulatedTransmitterController.h"
#include "model/Hardware.h"

#include <algorithm>

SimulatedHub::SimulatedHub(quint8 number)
    : m_number(number)
{
}

// Defined here because destroying m_units needs the complete SimulatedUnit, which the header only
// declares.
SimulatedHub::~SimulatedHub() = default;

std::unique_ptr<SimulatedHub> SimulatedHub::mainUnit()
{
    // The constructor is private, out of std::make_unique's reach, hence the plain new.
    std::unique_ptr<SimulatedHub> hub(new SimulatedHub(0));
    hub->addSupplyManager();
    hub->m_transmitter = hub->add(std::make_unique<SimulatedTransmitter>());
    hub->addSwitchBlocks();
    hub->m_receivers.append(
        hub->add(std::make_unique<SimulatedReceiver>(Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier)));
    for (const quint8 identifier : Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers)
        hub->m_receivers.append(hub->add(std::make_unique<SimulatedReceiver>(identifier)));
    // receivers() promises ascending identifiers, whatever the order of the table in Hardware.
    std::sort(hub->m_receivers.begin(), hub->m_receivers.end(),
              [](const SimulatedReceiver* a, const SimulatedReceiver* b) {
                  return a->hardwareIdentifier() < b->hardwareIdentifier();
              });
    return hub;
}

std::unique_ptr<SimulatedHub> SimulatedHub::electrodeHub(quint8 number)
{
    std::unique_ptr<SimulatedHub> hub(new SimulatedHub(number));
    hub->addSupplyManager();
    hub->addSwitchBlocks();
    hub->m_lhTransceiver = hub->add(std::make_unique<SimulatedLhTransceiver>(number));
    return hub;
}

SimulatedUnit* SimulatedHub::unit(quint8 hardwareIdentifier) const
{
    for (const auto& unit : m_units) {
        if (unit->hardwareIdentifier() == hardwareIdentifier)
            return unit.get();
    }
    return nullptr;
}

SimulatedUnit* SimulatedHub::unitWithFrameIdentifier(quint32 frameIdentifier) const
{
    // hub * 100 + identifier is no bit field (0xEF makes 339 for hub 1), so
    // compare whole frame identifiers rather than splitting them.
    for (const auto& unit : m_units) {
        if (unit->frameIdentifier() == frameIdentifier)
            return unit.get();
    }
    return nullptr;
}

SimulatedSwitchBlock* SimulatedHub::switchBlock(quint8 hardwareIdentifier) const
{
    for (SimulatedSwitchBlock* block : m_switchBlocks) {
        if (block->hardwareIdentifier() == hardwareIdentifier)
            return block;
    }
    return nullptr;
}

// With a transmitter controller fitted, its voltage reading is found here too, though m_units
// holds the controller and not the reading.
SimulatedReceiver* SimulatedHub::receiver(quint8 hardwareIdentifier) const
{
    for (SimulatedReceiver* receiver : m_receivers) {
        if (receiver->hardwareIdentifier() == hardwareIdentifier)
            return receiver;
    }
    return nullptr;
}

void SimulatedHub::setTransmitterControllerPresent(bool present)
{
    // Only hub 0 can carry the controller. Asking for the state it already has changes nothing, so
    // a second fitting adds no duplicate.
    if (m_number != 0 || present == (m_transmitterController != nullptr))
        return;
    if (present) {
        m_transmitterController = add(std::make_unique<SimulatedTransmitterController>());
        // Its voltage reading samples beside the receivers, last by identifier.
        m_receivers.append(&m_transmitterController->voltageReading());
        return;
    }
    // The reading is reached through the controller, so it leaves the list before erase() destroys
    // the controller; the other way round this line would use a dead object.
    m_receivers.removeOne(&m_transmitterController->voltageReading());
    m_units.erase(std::find_if(m_units.begin(), m_units.end(),
                               [this](const std::unique_ptr<SimulatedUnit>& unit) {
                                   return unit.get() == m_transmitterController;
                               }));
    m_transmitterController = nullptr;
}

void SimulatedHub::powerUp()
{
    // The supply manager is one of these units, so a reset powers it up as well.
    for (const auto& unit : m_units)
        unit->powerUp();
}

template <typename Unit>
Unit* SimulatedHub::add(std::unique_ptr<Unit> unit)
{
    // Taken before the move, which leaves unit null. The address stays good while m_units grows,
    // as the vector moves its unique_ptrs and not the units.
    Unit* added = unit.get();
    m_units.push_back(std::move(unit));
    return added;
}

void SimulatedHub::addSupplyManager()
{
    m_supplyManager = add(std::make_unique<SimulatedSupplyManager>(m_number));
    // The hub's units lose their power with the supply. The hub owns its
    // supply manager, so the handler never outlives it.
    m_supplyManager->setResetHandler([this] { powerUp(); });
}

void SimulatedHub::addSwitchBlocks()
{
    for (const quint8 identifier : Hardware::Switch::Property::HardwareIdentifiers)
        m_switchBlocks.append(add(std::make_unique<SimulatedSwitchBlock>(m_number, identifier)));
}
