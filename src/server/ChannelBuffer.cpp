#include "server/ChannelBuffer.h"

#include "model/ServerSide.h"

#include <algorithm>

void ChannelBuffer::append(const QByteArray& bytes)
{
    // Frames already taken are dropped here, once per read, rather than one
    // by one: cutting each from the front would move the rest every time.
    if (m_start > 0) {
        m_bytes.remove(0, m_start);
        m_searchFrom = std::max(0, m_searchFrom - m_start);
        m_start = 0;
    }
    m_bytes.append(bytes);
}

bool ChannelBuffer::takeFrame(QByteArray* frame)
{
    const QByteArray& delimiter = ServerSide::Property::Delimiter;
    const int position = m_bytes.indexOf(delimiter, std::max(m_start, m_searchFrom));
    if (position < 0) {
        m_searchFrom = std::max(m_start, m_bytes.size() - (delimiter.size() - 1));
        return false;
    }
    *frame = m_bytes.mid(m_start, position - m_start);
    m_start = position + delimiter.size();
    m_searchFrom = m_start;
    return true;
}

int ChannelBuffer::dropStaleBytes()
{
    if (size() <= MaxSize)
        return 0;
    const int keep = ServerSide::Property::Delimiter.size() - 1;
    const int dropped = size() - keep;
    m_bytes.remove(0, m_bytes.size() - keep);
    m_start = 0;
    m_searchFrom = 0;
    return dropped;
}

void ChannelBuffer::clear()
{
    m_bytes.clear();
    m_start = 0;
    m_searchFrom = 0;
}
