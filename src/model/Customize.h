#pragma once

class QDataStream;

namespace Customize {

// Prepares every stream the server reads or writes: serialisation version 17
// (the Qt 5.6 layout); big-endian and double precision stay as they are, so a
// float travels as an 8-byte double. A null stream throws std::bad_alloc.
QDataStream* customizeDataStream(QDataStream* stream);

} // namespace Customize
