#pragma once

#include <QString>

// Another model of the family; this build is not made for it.
namespace Bellix {
namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Bellix");
} // namespace Property
} // namespace ServerSide
} // namespace Bellix
