#include "server/ChannelBuffer.h"

#include "model/ServerSide.h"

#include <algorithm>

void ChannelBuffer::append(const QByteArray& bytes)
{
    m_bytes.append(bytes);
}

bool ChannelBuffer::takeFrame(QByteArray* frame)
{
    const QByteArray& delimiter = ServerSide::Property::Delimiter;
    const int position = m_bytes.indexOf(delimiter, m_searchFrom);
    if (position < 0) {
        m_searchFrom = std::max(0, m_bytes.size() - (delimiter.size() - 1));
        return false;
    }
    *frame = m_bytes.left(position);
    m_bytes.remove(0, position + delimiter.size());
    m_searchFrom = 0;
    return true;
}

int ChannelBuffer::dropStaleBytes()
{
    if (m_bytes.size() <= MaxSize)
        return 0;
    const int keep = ServerSide::Property::Delimiter.size() - 1;
    const int dropped = m_bytes.size() - keep;
    m_bytes.remove(0, dropped);
    m_searchFrom = 0;
    return dropped;
}
