#pragma once

#include <QByteArray>

// Byte strings that end a task-channel frame and an identity block: the
// characters of their own qualified names, without a terminating zero.
namespace ServerSide {
namespace Property {
const QByteArray Delimiter = QByteArrayLiteral("ServerSide::Property::Delimiter");
} // namespace Property
namespace Info {
const QByteArray Delimiter = QByteArrayLiteral("ServerSide::Info::Delimiter");
} // namespace Info
} // namespace ServerSide
