#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class ChannelBuffer;

// One frame the server answered with: its task code and message body.
struct ReceivedFrame
{
    quint8 code = 0;
    QByteArray body;
    bool digestValid = false;

    // Every body begins with the task identifier; 0 for a shorter body.
    quint32 identifier() const;
};

// Cuts every whole frame out of the buffer and decodes it.
void takeReceivedFrames(ChannelBuffer& buffer, QList<ReceivedFrame>& frames);
