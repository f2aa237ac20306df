#pragma once

#include <QString>

// Another model of the family; this build is not made for it.
namespace Corvane {
namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Corvane");
} // namespace Property
} // namespace ServerSide
} // namespace Corvane
