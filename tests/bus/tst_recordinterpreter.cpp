/*
 * Checks the text lines that RecordInterpreter makes of logged CAN frames, and its names for
 * command and message codes. The expected lines are joined from small column helpers in the order
 * time stamp, direction, hub and unit, name, identifier, data bytes. Written frames are looked up
 * among the commands and received ones among the messages. The test with several threads has to
 * stay first, because it needs both name tables unfilled when its threads start.
 */
#include "bus/Record.h"
#include "bus/RecordInterpreter.h"

#include "model/support/SimultaneousCalls.h"

#include <QCanBusFrame>
#include <QtTest>

namespace {

// The fixed columns of a line, spelt out one by one.
QString timeColumn(const QString& digits)
{
    // Pads on the left to seven characters and adds a blank, so 12 gets five blanks in front.
    // qMax() keeps the padding at zero for longer numbers, which widen the column instead of being
    // cut.
    return QString(qMax(0, 7 - digits.size()), QLatin1Char(' ')) + digits + QLatin1Char(' ');
}

// The letter follows the record's output flag: o for true, i for false.
const QString Written = QStringLiteral("| o |");
const QString Received = QStringLiteral("| i |");
// Seven characters, as many as identifierColumn() gives for 0x05, so the data bytes line up with
// or without an identifier.
const QString NoIdentifier = QStringLiteral("-    | ");

QString unitColumn(const QString& shortName)
{
    // The caller passes the name with its padding, as in "[1]TX  ", so the blanks inside the
    // column are checked too.
    return QLatin1Char(' ') + shortName + QStringLiteral(" | ");
}

QString nameColumn(const QString& name)
{
    // Known names come padded to twelve characters, but an unknown code is hex padded to ten, so
    // the rest of such a line sits two characters further left.
    return name + QStringLiteral(" | ");
}

QString identifierColumn(const QString& identifier)
{
    return identifier + QStringLiteral(" | ");
}

// The payload is given as pairs of hex digits: "0005" becomes the bytes 0x00 and 0x05.
Record record(unsigned int timeStamp, quint32 frameIdentifier, const char* hexPayload, bool output)
{
    return Record(timeStamp, QCanBusFrame(frameIdentifier, QByteArray::fromHex(hexPayload)), output);
}

} // namespace

class TestRecordInterpreter : public QObject
{
    Q_OBJECT

private slots:
    // First, so that the tables are still empty when the threads meet.
    void firstUseFromSeveralThreadsFillsTablesOnce();

    void recordKeepsItsValues();

    void line_data();
    void line();

    void emptyListGivesNoLines();
    void linesFollowTheListOrder();

    void commandNames_data();
    void commandNames();
    void messageNames_data();
    void messageNames();
    void unknownCodes_data();
    void unknownCodes();
};

void TestRecordInterpreter::firstUseFromSeveralThreadsFillsTablesOnce()
{
    // One record is written and one received, so each thread needs both the command and the
    // message table.
    const QList<Record> records = {record(12, 1, "0005", true), record(14, 1, "0f05", false)};
    const QStringList expected = {
        timeColumn("12") + Written + unitColumn("[1]TX  ") + nameColumn("Ping        ") + identifierColumn("0x05"),
        timeColumn("14") + Received + unitColumn("[1]TX  ") + nameColumn("RePing      ") + identifierColumn("0x05"),
    };

    const std::vector<QStringList> rendered
        = SimultaneousCalls::run(8, [&records](int) { return RecordInterpreter::recordsToStringList(records); });

    // A thread that read a table before it was filled could get the hex form in place of a name,
    // and its lines would differ.
    for (const QStringList& lines : rendered)
        QCOMPARE(lines, expected);
}

void TestRecordInterpreter::recordKeepsItsValues()
{
    QCanBusFrame frame(0x123, QByteArray::fromHex("20070066"));
    frame.setExtendedFrameFormat(true);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the time stamp needs the
    // full unsigned range.
    const Record logged(4000000000u, frame, true);

    QCOMPARE(logged.timeStamp(), 4000000000u);
    QCOMPARE(logged.canBusFrame().frameId(), quint32(0x123));
    QCOMPARE(logged.canBusFrame().payload(), QByteArray::fromHex("20070066"));
    // 0x123 also fits the 11-bit standard format, so the extended flag cannot be worked out from
    // the identifier and has to be kept with the frame.
    QVERIFY(logged.canBusFrame().hasExtendedFrameFormat());
    QVERIFY(logged.output());
    QVERIFY(!Record(0, frame, false).output());
}

void TestRecordInterpreter::line_data()
{
    QTest::addColumn<uint>("timeStamp");
    QTest::addColumn<uint>("frameIdentifier");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("output");
    QTest::addColumn<QString>("expected");

    // The typed parameters turn plain literals into the column types, which newRow's << checks: 12
    // arrives as uint, not as int.
    const auto row = [](const char* name, uint timeStamp, uint frameIdentifier, const char* hexPayload, bool output,
                        const QString& expected) {
        QTest::newRow(name) << timeStamp << frameIdentifier << QByteArray::fromHex(hexPayload) << output << expected;
    };

    // The examples of the frame log.
    row("Ping written", 12, 1, "0005", true,
        timeColumn("12") + Written + unitColumn("[1]TX  ") + nameColumn("Ping        ") + identifierColumn("0x05"));
    row("RePing received", 14, 1, "0f05", false,
        timeColumn("14") + Received + unitColumn("[1]TX  ") + nameColumn("RePing      ") + identifierColumn("0x05"));
    // The first byte, 0x20, gives the name and the second, 0x07, the identifier. The remaining
    // bytes are listed as data, each followed by a blank, also the last.
    row("TSet with data", 20, 1, "20070066", true,
        timeColumn("20") + Written + unitColumn("[1]TX  ") + nameColumn("TSet        ") + identifierColumn("0x07")
            + "0x00 0x66 ");
    row("ReTSet with one data byte", 23, 1, "2f0701", false,
        timeColumn("23") + Received + unitColumn("[1]TX  ") + nameColumn("ReTSet      ") + identifierColumn("0x07")
            + "0x01 ");
    // RStart carries no identifier, so the byte after the code is already data and the column
    // shows the dash. Frame identifier 255 addresses all receivers, shown as RX##.
    row("RStart to all receivers", 40, 255, "430008", true,
        timeColumn("40") + Written + unitColumn("[1]RX##") + nameColumn("RStart      ") + NoIdentifier
            + "0x00 0x08 ");
    row("RSample of channel 0", 61, 5, "4a001234", false,
        timeColumn("61") + Received + unitColumn("[1]RX01") + nameColumn("RSample     ") + NoIdentifier
            + "0x00 0x12 0x34 ");
    // Without a code there is nothing to look up, so EMPTY takes the place of name, identifier and
    // data.
    row("empty payload", 5, 0, "", false, timeColumn("5") + Received + unitColumn("[1]SM  ") + "EMPTY");
    // An unknown code is treated as having no identifier, so 0x01 is listed as data.
    row("unknown code", 7, 1, "7701", false,
        timeColumn("7") + Received + unitColumn("[1]TX  ") + nameColumn("0x77      ") + NoIdentifier + "0x01 ");

    // Time stamps wider than the column widen it.
    row("seven digits fill the column", 9999999, 1, "0005", true,
        QStringLiteral("9999999 ") + Written + unitColumn("[1]TX  ") + nameColumn("Ping        ")
            + identifierColumn("0x05"));
    row("eight digits widen the column", 10000000, 1, "0005", true,
        QStringLiteral("10000000 ") + Written + unitColumn("[1]TX  ") + nameColumn("Ping        ")
            + identifierColumn("0x05"));
    // 4294967295 is 2^32 - 1, the largest 32-bit time stamp; all ten digits appear.
    row("largest time stamp", 4294967295u, 1, "0005", true,
        QStringLiteral("4294967295 ") + Written + unitColumn("[1]TX  ") + nameColumn("Ping        ")
            + identifierColumn("0x05"));

    // Identifier column.
    row("reply of its code alone", 14, 1, "0f", false,
        timeColumn("14") + Received + unitColumn("[1]TX  ") + nameColumn("RePing      ") + NoIdentifier);
    // The direction picks the table. 0x20 is TSet when written but no message code, so a received
    // frame shows it as hex and moves 0x07 to the data. The next row is the reverse case.
    row("command code received", 23, 1, "20070066", false,
        timeColumn("23") + Received + unitColumn("[1]TX  ") + nameColumn("0x20      ") + NoIdentifier
            + "0x07 0x00 0x66 ");
    row("message code written", 23, 1, "2f07", true,
        timeColumn("23") + Written + unitColumn("[1]TX  ") + nameColumn("0x2f      ") + NoIdentifier + "0x07 ");
    row("RStop to all receivers", 30, 255, "44", true,
        timeColumn("30") + Written + unitColumn("[1]RX##") + nameColumn("RStop       ") + NoIdentifier);
    // SMOff, like TOff in the next row, has no identifier although a byte follows the code; that
    // byte is data.
    row("SMOff without identifier", 8, 0, "1c01", false,
        timeColumn("8") + Received + unitColumn("[1]SM  ") + nameColumn("SMOff       ") + NoIdentifier + "0x01 ");
    row("TOff without identifier", 8, 1, "2a02", false,
        timeColumn("8") + Received + unitColumn("[1]TX  ") + nameColumn("TOff        ") + NoIdentifier + "0x02 ");
    row("TDischarge with identifier", 9, 1, "2311", true,
        timeColumn("9") + Written + unitColumn("[1]TX  ") + nameColumn("TDischarge  ") + identifierColumn("0x11"));
    // ReTDischarge fills all twelve characters of the name, so only the separator's blank follows
    // it.
    row("ReTDischarge with identifier", 10, 1, "2c11", false,
        timeColumn("10") + Received + unitColumn("[1]TX  ") + nameColumn("ReTDischarge") + identifierColumn("0x11"));
    row("empty written frame", 3, 2, "", true, timeColumn("3") + Written + unitColumn("[1]S1  ") + "EMPTY");

    // Bytes are unsigned and lower-case.
    row("high bytes", 11, 3, "3fff80ab", false,
        timeColumn("11") + Received + unitColumn("[1]S2  ") + nameColumn("ReSCfg      ") + identifierColumn("0xff")
            + "0x80 0xab ");

    // Hub and unit of the frame identifier.
    row("switch of hub 1", 15, 102, "3205", true,
        timeColumn("15") + Written + unitColumn("[2]S1  ") + nameColumn("SReset      ") + identifierColumn("0x05"));
    // Apart from the special cases below, a frame identifier is 100 * hub + unit, and hubs are
    // shown counting from 1. 102 above is unit 2 of hub 1, shown as [2]S1, while 99 is unit 99 of
    // hub 0, which has no name.
    row("no such unit", 15, 99, "0005", true,
        timeColumn("15") + Written + unitColumn("[1]????") + nameColumn("Ping        ") + identifierColumn("0x05"));
    // 511 is 0x1ff, and its low byte 0xff makes it all receivers. Splitting it by 100 would give
    // hub 5 and unit 11 instead.
    row("low bits 0xff read as all receivers", 16, 511, "44", true,
        timeColumn("16") + Written + unitColumn("[1]RX##") + nameColumn("RStop       ") + NoIdentifier);
    // 25605 is 100 * 256 + 5. Held in 8 bits, hub 256 becomes 0, which is shown as [1].
    row("hub beyond 8 bits wraps", 17, 25605, "0f05", false,
        timeColumn("17") + Received + unitColumn("[1]RX01") + nameColumn("RePing      ") + identifierColumn("0x05"));

    // The LH transceiver answers at 239 + 100 * hub.
    row("LH transceiver written", 50, 239, "500901", true,
        timeColumn("50") + Written + unitColumn("[1]LH  ") + nameColumn("TCSet       ") + identifierColumn("0x09")
            + "0x01 ");
    row("LH transceiver received", 52, 239, "5f0900", false,
        timeColumn("52") + Received + unitColumn("[1]LH  ") + nameColumn("ReTCSet     ") + identifierColumn("0x09")
            + "0x00 ");
    // As with SMOff and TOff, the byte after TCOff is data, not an identifier.
    row("LH transceiver TCOff", 53, 239, "5b02", false,
        timeColumn("53") + Received + unitColumn("[1]LH  ") + nameColumn("TCOff       ") + NoIdentifier + "0x02 ");
    // Split by 100, 339 would be unit 39 of hub 3. Read as 239 + 100 * 1 it is hub 1, shown as
    // [2].
    row("LH transceiver of hub 1", 54, 339, "530a", true,
        timeColumn("54") + Written + unitColumn("[2]LH  ") + nameColumn("TCStop      ") + identifierColumn("0x0a"));
    // 3839 is 239 + 100 * 36; that its low bits are 0xff does not make it a broadcast.
    row("LH transceiver of hub 36", 56, 3839, "5c0a", false,
        timeColumn("56") + Received + unitColumn("[37]LH  ") + nameColumn("ReTCStop    ") + identifierColumn("0x0a"));
    // 25739 belongs to hub 255, the highest that 8 bits hold. The shown number is one more, so it
    // must be computed in a wider type to give 256 and not 0.
    row("LH transceiver of the last hub", 55, 239 + 100 * 255, "5c0a", false,
        timeColumn("55") + Received + unitColumn("[256]LH  ") + nameColumn("ReTCStop    ")
            + identifierColumn("0x0a"));
}

void TestRecordInterpreter::line()
{
    QFETCH(uint, timeStamp);
    QFETCH(uint, frameIdentifier);
    QFETCH(QByteArray, payload);
    QFETCH(bool, output);
    QFETCH(QString, expected);

    const QStringList lines
        = RecordInterpreter::recordsToStringList({Record(timeStamp, QCanBusFrame(frameIdentifier, payload), output)});

    // Comes before first(), which needs a list that is not empty; a failed QCOMPARE leaves the
    // test here.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first(), expected);
}

void TestRecordInterpreter::emptyListGivesNoLines()
{
    QVERIFY(RecordInterpreter::recordsToStringList({}).isEmpty());
}

void TestRecordInterpreter::linesFollowTheListOrder()
{
    // The time stamps run 20, 5, 14, so sorting the lines by time would put the second record
    // first and fail.
    const QList<Record> records = {record(20, 1, "20070066", true), record(5, 0, "", false), record(14, 1, "0f05", false)};

    const QStringList lines = RecordInterpreter::recordsToStringList(records);

    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith(timeColumn("20") + Written));
    QVERIFY(lines.at(1).startsWith(timeColumn("5") + Received + unitColumn("[1]SM  ")));
    QVERIFY(lines.at(2).startsWith(timeColumn("14") + Received));
}

void TestRecordInterpreter::commandNames_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");

    // The names include their padding to twelve characters, because commandToString() returns the
    // text as it stands in the column.
    const QList<QPair<uint, QString>> names = {
        {0x00, "Ping        "}, {0x01, "Firmware    "}, {0x10, "SMExt       "}, {0x11, "SMInt       "},
        {0x12, "SMReset     "}, {0x13, "SMFuse      "}, {0x14, "SMSetC      "}, {0x15, "SMGetC      "},
        {0x20, "TSet        "}, {0x21, "TAB         "}, {0x22, "TBA         "}, {0x23, "TDischarge  "},
        {0x24, "TStop       "}, {0x25, "TRead       "}, {0x26, "TWrite      "}, {0x30, "SCfg        "},
        {0x31, "SApply      "}, {0x32, "SReset      "}, {0x33, "SOff        "}, {0x40, "RSet        "},
        {0x41, "RRate       "}, {0x42, "RSwap       "}, {0x43, "RStart      "}, {0x44, "RStop       "},
        {0x45, "RRead       "}, {0x46, "RWrite      "}, {0x50, "TCSet       "}, {0x51, "TCAB        "},
        {0x52, "TCBA        "}, {0x53, "TCStop      "},
    };
    // Guards the list above against a row lost or added by mistake.
    QCOMPARE(names.size(), 30);
    for (const auto& name : names)
        QTest::newRow(qPrintable(name.second.trimmed())) << name.first << name.second;
}

void TestRecordInterpreter::commandNames()
{
    QFETCH(uint, code);
    QFETCH(QString, name);

    QCOMPARE(RecordInterpreter::commandToString(static_cast<unsigned char>(code)), name);
}

void TestRecordInterpreter::messageNames_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");

    // Replies count down from the top of the command's block of sixteen: TSet 0x20 is answered by
    // ReTSet 0x2F, TAB 0x21 by ReTAB 0x2E. The rule does not hold throughout: SMOff takes 0x1C, so
    // SMFuse 0x13 is answered by 0x1B.
    const QList<QPair<uint, QString>> names = {
        {0x0F, "RePing      "}, {0x0E, "ReFirmware  "}, {0x1F, "ReSMExt     "}, {0x1E, "ReSMInt     "},
        {0x1D, "ReSMReset   "}, {0x1C, "SMOff       "}, {0x1B, "ReSMFuse    "}, {0x1A, "ReSMSetC    "},
        {0x19, "ReSMGetC    "}, {0x2F, "ReTSet      "}, {0x2E, "ReTAB       "}, {0x2D, "ReTBA       "},
        {0x2C, "ReTDischarge"}, {0x2B, "ReTStop     "}, {0x2A, "TOff        "}, {0x29, "ReTRead     "},
        {0x28, "ReTWrite    "}, {0x3F, "ReSCfg      "}, {0x3E, "ReSApply    "}, {0x3D, "ReSReset    "},
        {0x3C, "ReSOff      "}, {0x4F, "ReRSet      "}, {0x4E, "ReRRate     "}, {0x4D, "ReRSwap     "},
        {0x4C, "ReRRead     "}, {0x4B, "ReRWrite    "}, {0x4A, "RSample     "}, {0x5F, "ReTCSet     "},
        {0x5E, "ReTCAB      "}, {0x5D, "ReTCBA      "}, {0x5C, "ReTCStop    "}, {0x5B, "TCOff       "},
    };
    // RStart and RStop have no reply here, which leaves 28 replies to the 30 commands; SMOff,
    // TOff, RSample and TCOff answer no command and make it 32.
    QCOMPARE(names.size(), 32);
    for (const auto& name : names)
        QTest::newRow(qPrintable(name.second.trimmed())) << name.first << name.second;
}

void TestRecordInterpreter::messageNames()
{
    QFETCH(uint, code);
    QFETCH(QString, name);

    QCOMPARE(RecordInterpreter::messageToString(static_cast<unsigned char>(code)), name);
}

void TestRecordInterpreter::unknownCodes_data()
{
    QTest::addColumn<bool>("command");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");

    // Command and message codes never coincide, so each is unknown to the other table.
    QTest::newRow("message code as command") << true << 0x0Fu << QStringLiteral("0x0f      ");
    // 0x27 lies between TWrite at 0x26 and ReTWrite at 0x28 and is in neither table.
    QTest::newRow("gap among commands") << true << 0x27u << QStringLiteral("0x27      ");
    QTest::newRow("highest code as command") << true << 0xFFu << QStringLiteral("0xff      ");
    QTest::newRow("command code as message") << false << 0x00u << QStringLiteral("0x00      ");
    // 0x5a lies just below TCOff at 0x5b, the lowest message code of its block.
    QTest::newRow("gap among messages") << false << 0x5Au << QStringLiteral("0x5a      ");
    QTest::newRow("highest code as message") << false << 0xFFu << QStringLiteral("0xff      ");
}

void TestRecordInterpreter::unknownCodes()
{
    QFETCH(bool, command);
    QFETCH(uint, code);
    QFETCH(QString, name);

    const auto byte = static_cast<unsigned char>(code);
    // The flag picks the lookup, so both methods are held to the same form for unknown codes.
    QCOMPARE(command ? RecordInterpreter::commandToString(byte) : RecordInterpreter::messageToString(byte), name);
}

QTEST_GUILESS_MAIN(TestRecordInterpreter)
#include "tst_recordinterpreter.moc"
