/*
 * Pins the serialisation version, which would otherwise follow the Qt library in use.
 */
#include "model/Customize.h"

#include <QDataStream>
#include <QtGlobal>

namespace Customize {

QDataStream* customizeDataStream(QDataStream* stream)
{
    if (stream == nullptr)
        qBadAlloc();
    stream->setVersion(QDataStream::Qt_5_6);
    return stream;
}

} // namespace Customize
