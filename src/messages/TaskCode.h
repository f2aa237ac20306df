#pragma once

#include <QtGlobal>

// The one-byte code in front of every body on the task channel; a report
// carries the code of the task it answers, an ErrorReport its own.
namespace TaskCode {
constexpr quint8 Cancel = 192;
constexpr quint8 Command = 193;
constexpr quint8 Eri = 194;
constexpr quint8 Error = 195;
constexpr quint8 Find = 196;
constexpr quint8 Hubs = 197;
constexpr quint8 Initialize = 198;
constexpr quint8 Lab = 199;
constexpr quint8 Resistance = 200;
constexpr quint8 Sensors = 201;
constexpr quint8 Settings = 202;
constexpr quint8 Sp = 203;
constexpr quint8 Hidden = 204;
} // namespace TaskCode
