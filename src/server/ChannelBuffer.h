#pragma once

#include <QByteArray>

// Received task-channel bytes not yet cut into frames. Frames end at the raw
// delimiter bytes.
class ChannelBuffer
{
public:
    // No valid task frame comes near this size; beyond it the bytes are stale.
    static constexpr int MaxSize = 1024 * 1024;

    void append(const QByteArray& bytes);

    // Takes the bytes in front of the first delimiter as one frame and removes
    // them with the delimiter. False when no delimiter has arrived yet.
    bool takeFrame(QByteArray* frame);

    // When more than MaxSize bytes wait without a delimiter, drops all but the
    // ones that could still be the start of a delimiter; returns the count of
    // bytes dropped (0 when within the bound).
    int dropStaleBytes();

    // Forgets every byte not yet cut into a frame.
    void clear();

    int size() const { return m_bytes.size() - m_start; }
    bool isEmpty() const { return size() == 0; }

private:
    QByteArray m_bytes;
    // Where the bytes not yet cut into frames begin.
    int m_start = 0;
    // Bytes before this position hold no delimiter start; saves rescanning a
    // long partial frame on every read.
    int m_searchFrom = 0;
};
