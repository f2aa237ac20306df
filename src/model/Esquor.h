#pragma once

#include <QString>

// Another model of the family; this build is not made for it.
namespace Esquor {
namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Esquor");
} // namespace Property
} // namespace ServerSide
} // namespace Esquor
