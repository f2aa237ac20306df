#pragma once

#include <QString>

// Another model of the family; this build is not made for it.
namespace Delmor {
namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Delmor");
} // namespace Property
} // namespace ServerSide
} // namespace Delmor
