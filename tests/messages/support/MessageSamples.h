#pragma once

#include "messages/TaskReport.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

// One of every message class: built empty, and filled with values that
// differ from the empty ones in every field.
struct MessageSample {
    QString name;
    std::function<std::unique_ptr<TaskReport>()> blank;
    std::function<std::unique_ptr<TaskReport>()> filled;
};

const QVector<MessageSample>& messageSamples();
const MessageSample& messageSample(const QString& name);

// "00 0A | FF" → the bytes 00 0A FF; blanks and bars only group the text.
QByteArray hex(const char* text);
