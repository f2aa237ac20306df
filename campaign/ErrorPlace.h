#pragma once

#include <QString>

// An error report's text reduced to its title, function and failed
// condition: "Open circuit\nEriThread::makeVoltageIndex, resistance == inf,
// resistance > ...MaxResistance" becomes "Open circuit\n
// EriThread::makeVoltageIndex, resistance > ...MaxResistance". The values
// between them are left out, so that a tally keyed by it stays as small as
// the set of places.
QString errorPlace(const QString& errorString);
