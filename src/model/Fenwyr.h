#pragma once

#include <QString>

// Another model of the family; this build is not made for it.
namespace Fenwyr {
namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Fenwyr");
} // namespace Property
} // namespace ServerSide
} // namespace Fenwyr
