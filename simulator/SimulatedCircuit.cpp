/*
 * Finds a row's outermost relays as its first and last entries, which holds only while the row is
 * sorted ascending; on false the argument keeps its value.
 */
#include "SimulatedCircuit.h"

bool SimulatedCircuit::lowestRelay(int row, quint8& relay) const
{
    if (row < 0 || row >= Rows || rows[size_t(row)].isEmpty())
        return false;
    relay = rows[size_t(row)].first();
    return true;
}

bool SimulatedCircuit::highestRelay(int row, quint8& relay) const
{
    if (row < 0 || row >= Rows || rows[size_t(row)].isEmpty())
        return false;
    relay = rows[size_t(row)].last();
    return true;
}
