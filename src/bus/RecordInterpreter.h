#pragma once

#include "bus/Record.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Renders the frame log as the text lines that reports carry, one line per
// frame: time stamp, direction, unit, code name, command identifier, data.
class RecordInterpreter
{
public:
    static QStringList recordsToStringList(const QList<Record>& records);
    // Name of a command code, blank-filled to 12 characters; an unknown code
    // gives "0x" and two hexadecimal digits, blank-filled to 10.
    static QString commandToString(unsigned char code);
    static QString messageToString(unsigned char code);

private:
    static QString recordToString(const Record& record);
    static void splitFrameIdentifier(quint32 frameIdentifier, unsigned char& hub,
                                     unsigned char& hardwareIdentifier);
    static QString codeToString(const QMap<unsigned char, QString>& names, unsigned char code);

    // Each table is filled exactly once, on first use, also when two threads
    // ask at the same moment; the accessors below guarantee that.
    static const QMap<unsigned char, QString>& commands();
    static const QMap<unsigned char, QString>& messages();
    static const QSet<unsigned char>& commandsWithIdentifiers();
    static const QSet<unsigned char>& messagesWithIdentifiers();
    static const QSet<unsigned char>& broadcastIdentifiers();

    static void fillCommands();
    static void fillMessages();
    static void fillCommandsWithIdentifiers();
    static void fillMessagesWithIdentifiers();
    static void fillBroadcastIdentifiers();

    static QMap<unsigned char, QString> m_commands;
    static QMap<unsigned char, QString> m_messages;
    static QSet<unsigned char> m_commandsWithIdentifiers;
    static QSet<unsigned char> m_messagesWithIdentifiers;
    static QSet<unsigned char> m_broadcastIdentifiers;
};
