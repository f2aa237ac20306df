#pragma once

#include <QString>

// Another model of the family; this build is not made for it.
namespace Galdra {
namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Galdra");
} // namespace Property
} // namespace ServerSide
} // namespace Galdra
