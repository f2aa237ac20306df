/*
 * Feeds the message classes bodies that are empty, too long, cut short or announcing more elements
 * than they hold, and pins what the decode leaves behind. decodeIntoFilled() decodes into a
 * message that already has values and encodes it again, and the tests compare that encoding with
 * the expected bytes. A number that cannot be read whole becomes zero, a container becomes empty,
 * a string or byte array becomes null, and reading goes on with the next field from where the
 * failed one stopped. The two duplicate tests use well-formed bodies and look at the decoded
 * values as well.
 */
#include "support/MessageSamples.h"

#include "messages/InitializeTask.h"
#include "messages/SensorsReport.h"

#include <QtTest>

namespace {

// A count that no body can hold: near the top of the unsigned range, and
// the largest an int-sized reservation would accept.
const quint32 HostileCounts[] = {0xFFFFFFF0u, 0x7FFFFFF0u};

// The order in which a body holds its counts, most significant byte first.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    // The shifts are 24, 16, 8 and 0, and char() keeps the low eight bits: 0x7FFFFFF0 becomes 7F
    // FF FF F0.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// Decodes into a filled message, so that a field the reader skipped shows.
QByteArray decodeIntoFilled(const QString& name, const QByteArray& body)
{
    const auto message = messageSample(name).filled();
    message->fromByteArray(body);
    // Encoding again lets one comparison serve different message classes without their accessors,
    // and it tells a null string (count FFFFFFFF) from an empty one (count 00000000).
    return message->toByteArray();
}

} // namespace

// Qt Test calls the private slots in order of declaration and runs a slot once for each row that
// its _data slot adds. Each test builds its own messages, so this class carries nothing over from
// one row to the next.
class TestDamagedBodies : public QObject
{
    Q_OBJECT

private slots:
    void emptyBody_data();
    void emptyBody();
    void trailingBytesIgnored_data();
    void trailingBytesIgnored();
    void damaged_data();
    void damaged();
    void duplicateMapKeys();
    void duplicateSetElements();
    void hostileCount_data();
    void hostileCount();
};

void TestDamagedBodies::emptyBody_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");

    // A text whose count is missing reads as empty, not null.
    const char* const rows[][2] = {
        {"CancelTask", "00000000"},
        {"CommandTask", "00000000 | 00000000 | 00000000 | 0000"},
        {"EriTask", "00000000 | 0000 | 0000 | 00000000 | 00"},
        {"FindTask", "00000000 | 00"},
        {"HubsTask", "00000000 | 00"},
        {"InitializeTask", "00000000 | 00 | 00 | 00000000"},
        {"LabTask", "00000000 | 00000000 | 00000000 | 00000000 | 00 00 00 00 | 0000 0000 0000 0000 0000 | 00 00"},
        {"ResistanceTask", "00000000 | 0000"},
        {"SensorsTask", "00000000"},
        {"SettingsTask", "00000000 | 0000000000000000 | 0000000000000000 | 00 | 00 | 0000000000000000 |"
                         " 0000 0000 0000 0000 0000 | 00 | 00"},
        {"SpTask", "00000000 | 00000000"},
        {"HiddenTask", "00000000 | 00 | 00 | 00 | 0000 | 0000 | 0000000000000000 | 0000000000000000"},
        {"CancelReport", "00000000 | 00000000"},
        {"CommandReport", "00000000 | 00000000 | 00000000"},
        {"EriReport", "00000000 | 00000000 | 00 | 0000 | 0000 | 00000000 00000000 |"
                      " 00000000 00000000 00000000 00000000 | 00000000 00000000"},
        {"ErrorReport", "00000000 | 00000000 | 00000000"},
        {"FindReport", "00000000 | 00000000 | 00000000"},
        {"HubsReport", "00000000 | 00000000"},
        {"InitializeReport", "00000000 | 00000000 | 00000000"},
        {"LabReport", "00000000 | 00000000 | 00000000 | 00000000"},
        {"ResistanceReport", "00000000 | 00000000 | 0000000000000000"},
        {"SensorsReport", "00000000 | 00000000 | 00000000"},
        {"SettingsReport", "00000000 | 00000000"},
        {"SpReport", "00000000 | 00000000 | 0000 | 00000000"},
        {"HiddenReport", "00000000 | 00000000 | 0000000000000000"},
    };
    // The row tag doubles as the message name that messageSample() looks up. The table is written
    // by hand, so a new message class gets no check for an empty body until a row is added here.
    for (const auto& row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << hex(row[1]);
}

void TestDamagedBodies::emptyBody()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);

    // An empty body has to overwrite the message just as a damaged one does: returning early would
    // leave the sample's old values and fail here. toHex(' ') makes a mismatch print as readable
    // bytes.
    QCOMPARE(decodeIntoFilled(name, QByteArray()).toHex(' '), expected.toHex(' '));
}

void TestDamagedBodies::trailingBytesIgnored_data()
{
    QTest::addColumn<QString>("name");
    // Taken from messageSamples(), so a sample added there is tested here without another edit.
    for (const MessageSample& sample : messageSamples())
        QTest::newRow(qPrintable(sample.name)) << sample.name;
}

void TestDamagedBodies::trailingBytesIgnored()
{
    QFETCH(QString, name);
    const QByteArray body = messageSample(name).filled()->toByteArray();

    // Blank this time: the values must come out of the body, since a filled message would already
    // hold them and hide a field that was not read.
    const auto decoded = messageSample(name).blank();
    // Read as a further field, the extra bytes would be the count 0xFFFFFFF0 with two bytes behind
    // it. The result must be the same as without them.
    decoded->fromByteArray(body + hex("FF FF FF F0 01 02"));
    QCOMPARE(decoded->toByteArray().toHex(' '), body.toHex(' '));
}

void TestDamagedBodies::damaged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // Samples take eight bytes each, 3FF0000000000000 being 1.0. The count says two, but the
    // second stops after four bytes, so the complete first sample is dropped too and the string
    // behind finds no bytes left.
    QTest::newRow("vector cut inside an element")
        << QStringLiteral("LabReport") << hex("00000001 | 00000000 | 00000002 3FF0000000000000 3FF00000")
        << hex("00000001 | 00000000 | 00000000 | 00000000");
    // The count says two pairs, and three bytes hold one pair and a half. The whole vector goes,
    // and since the bytes are used up, the remaining fields read as zero.
    QTest::newRow("pair vector cut inside a pair")
        << QStringLiteral("LabTask") << hex("00000002 | 00000011 | 00000002 01 02 03")
        << hex("00000002 | 00000011 | 00000000 | 00000000 | 00 00 00 00 | 0000 0000 0000 0000 0000 | 00 00");
    // The outer list announces two vectors. The first is whole, with one sample; the second
    // announces two samples and holds one, which empties the entire list and not just its second
    // vector.
    QTest::newRow("list cut inside its second vector")
        << QStringLiteral("EriReport")
        << hex("00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 |"
               " 00000002 00000001 3FF0000000000000 00000002 3FF0000000000000")
        << hex("00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 |"
               " 00000000 00000000 00000000 00000000 | 00000000 00000000");
    // One entry is announced, with key 00 and a vector of two samples that holds only one. The
    // entry is not kept with a shortened vector; the map ends up empty.
    QTest::newRow("map cut inside a value")
        << QStringLiteral("SpReport") << hex("00000001 | 00000000 | 0002 | 00000001 00 00000002 3FF0000000000000")
        << hex("00000001 | 00000000 | 0002 | 00000000");
    // A string's count is in bytes: four announces two UTF-16 units, and only one is there. A cut
    // string turns null, written as FFFFFFFF, where a missing count gives an empty one.
    QTest::newRow("string cut")
        << QStringLiteral("ErrorReport") << hex("00000005 | 00000000 | 00000004 0041")
        << hex("00000005 | 00000000 | FFFFFFFF");
    // Two of the four announced bytes are there. The failed read uses them up, so the next count
    // is missing: the first array is null while the second is empty.
    QTest::newRow("byte array cut")
        << QStringLiteral("CommandTask") << hex("00000001 | 00000004 0102")
        << hex("00000001 | FFFFFFFF | 00000000 | 0000");
    // A string count must be even, as each UTF-16 unit takes two bytes. The count 3 is refused
    // before anything behind it is read, so the record list is dropped and the next field starts
    // right after that count and decodes as "AB".
    QTest::newRow("odd string count, next field read behind it")
        << QStringLiteral("ErrorReport") << hex("00000005 | 00000001 00000003 | 00000004 0041 0042")
        << hex("00000005 | 00000000 | 00000004 0041 0042");
    // The odd string count 1 spoils the record list at the start. That failure must not stick: the
    // sample 1.0 and the string "AB" behind it are still read in full.
    QTest::newRow("earlier failure leaves later containers whole")
        << QStringLiteral("LabReport") << hex("00000006 | 00000001 00000001 | 00000001 3FF0000000000000 | 00000004 0041 0042")
        << hex("00000006 | 00000000 | 00000001 3FF0000000000000 | 00000004 0041 0042");
    // The flag byte 80 is read as true and written back as 01, so this body does not come back
    // byte for byte. The other fields do.
    QTest::newRow("any non-zero flag byte is true")
        << QStringLiteral("HiddenTask")
        << hex("00000001 | 80 | 04 | 09 | 03E8 | 0020 | 4029000000000000 | 4062C80000000000")
        << hex("00000001 | 01 | 04 | 09 | 03E8 | 0020 | 4029000000000000 | 4062C80000000000");
    // The second field takes four bytes and two are there. It reads as zero, and so does
    // everything behind it.
    QTest::newRow("number cut")
        << QStringLiteral("LabTask") << hex("00000002 | 0000")
        << hex("00000002 | 00000000 | 00000000 | 00000000 | 00 00 00 00 | 0000 0000 0000 0000 0000 | 00 00");
}

void TestDamagedBodies::damaged()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    QCOMPARE(decodeIntoFilled(name, body).toHex(' '), expected.toHex(' '));
}

void TestDamagedBodies::duplicateMapKeys()
{
    // Key 05 comes twice, first with 1.5 and then with 2.5.
    const QByteArray body = hex("00000003 | 01 | 00 | 00000002 | 05 3FF8000000000000 | 05 4004000000000000");
    InitializeTask task;
    task.fromByteArray(body);

    const QMap<unsigned char, float>& factors = task.hardwareIdentifiersAssignedFactors();
    // Both entries stay in the map. value() gives the one read last, and values() lists it first.
    QCOMPARE(factors.size(), 2);
    QCOMPARE(factors.value(5), 2.5f);
    QCOMPARE(factors.values(), (QList<float>{2.5f, 1.5f}));
    // The encoder has to write equal keys in the reverse of the map's order, 1.5 before 2.5, or
    // each round trip would swap them.
    QCOMPARE(task.toByteArray().toHex(' '), body.toHex(' '));
}

void TestDamagedBodies::duplicateSetElements()
{
    // The sensor set announces three elements, 01, 01 and 00, of which two are distinct.
    SensorsReport report;
    report.fromByteArray(hex("00000001 | 00000000 | 00000001 | 00 | 00000003 01 01 00 |"
                             " 40C7700000000000 0000000000000000 | 01 | 00"));

    QCOMPARE(report.hubsSensorsData().size(), 1);
    const SensorsData data = report.hubsSensorsData().value(0);
    // The repeated element merges with the first but still uses up its byte. Otherwise the
    // following fields would shift by one, and 40C7700000000000 would not decode as 12000.
    QCOMPARE(data.sensors(), (QSet<unsigned char>{0, 1}));
    QCOMPARE(data.externalSupplyVoltage(), 12000.0f);
    QCOMPARE(data.circuitBreaker(), true);
}

void TestDamagedBodies::hostileCount_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // The count stands between head and tail; the elements it announces eat
    // the bytes behind it until one cannot be read whole.
    const struct {
        // Tells which count in the message is the oversized one. Together with the message name it
        // makes the row tag.
        const char* row;
        const char* name;
        // Well-formed bytes up to the count. For a count inside a container they include the outer
        // count, and a map key where there is one: the last SpReport row ends its head with one
        // entry, channel 00.
        const char* head;
        // Whatever follows the count. In the first row the string "AB" is taken as a record, the
        // next record finds nothing, and both the records and the error string end up empty.
        const char* tail;
        // One result for both counts: what remains must depend on the bytes present, not on how
        // far the count overshoots.
        const char* expected;
    } rows[] = {
        {"records", "ErrorReport", "00000005", "00000004 0041 0042", "00000005 | 00000000 | 00000000"},
        {"records, then an odd string count", "ErrorReport", "00000005", "00000003 | 00000004 0041 0042",
         "00000005 | 00000000 | 00000004 0041 0042"},
        {"string in records", "ErrorReport", "00000005 | 00000001", "0041 0042 0043",
         "00000005 | 00000000 | 00000000"},
        {"error string", "ErrorReport", "00000005 | 00000000", "0041 0042", "00000005 | 00000000 | FFFFFFFF"},
        {"command", "CommandTask", "00000001", "00000002 0102 | 0007", "00000001 | FFFFFFFF | 00000000 | 0000"},
        {"parameters", "CommandTask", "00000001 | 00000002 6162", "0102 | 0007",
         "00000001 | 00000002 6162 | FFFFFFFF | 0000"},
        {"time stamps", "EriReport", "00000003 | 00000000 | 02 | 0003 | 0001", "00000064 000000C8 00000000",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
         " 00000000 00000000"},
        {"sample lists", "EriReport", "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000",
         "00000001 3FF0000000000000 | 00000000",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
         " 00000000 00000000"},
        {"samples of one half-cycle", "EriReport",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000001",
         "3FF0000000000000 4000000000000000 | 00000000",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
         " 00000000 00000000"},
        {"channel map of sample lists", "EriReport",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000",
         "00 00000000 | 01 00000000",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
         " 00000000 00000000"},
        {"sample list of a channel", "EriReport",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
         " 00000001 00",
         "00000001 3FF0000000000000 | 00000000",
         "00000003 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
         " 00000000 00000000"},
        {"lab samples", "LabReport", "00000008 | 00000000", "3FF0000000000000 | 00000004 0041 0042",
         "00000008 | 00000000 | 00000000 | 00000000"},
        {"row and relay pairs", "LabTask", "00000010 | 00000003",
         "00000001 05 | 01 EF 03 1E | 000A 01F4 00FA 0040 07FF | 01 | 01",
         "00000010 | 00000003 | 00000000 | 00000000 | 00 00 00 00 | 0000 0000 0000 0000 0000 | 00 00"},
        {"rows", "LabTask", "00000010 | 00000003 | 00000000", "01 EF 03 1E | 000A 01F4 00FA 0040 07FF | 01 | 01",
         "00000010 | 00000003 | 00000000 | 00000000 | 00 00 00 00 | 0000 0000 0000 0000 0000 | 00 00"},
        {"resistivity channels", "EriTask", "00000007 | 0000 | 000A", "00 0001 0002 | 01",
         "00000007 | 0000 | 000A | 00000000 | 00"},
        {"self-potential channels", "SpTask", "00000014", "01 0003 0004", "00000014 | 00000000"},
        {"assigned factors", "InitializeTask", "00000003 | 01 | 01", "05 3FF8000000000000",
         "00000003 | 01 | 01 | 00000000"},
        {"unit names", "FindReport", "00000023 | 00000000", "00000004 0041 0042 | 01 | 0203",
         "00000023 | 00000000 | 00000000"},
        {"unit name", "FindReport", "00000023 | 00000000 | 00000001", "0041 0042 | 01 | 0203",
         "00000023 | 00000000 | 00000000"},
        {"hub sensors", "SensorsReport", "00000028 | 00000000",
         "00 | 00000000 0000000000000000 0000000000000000 00 00", "00000028 | 00000000 | 00000000"},
        {"sensor numbers", "SensorsReport", "00000028 | 00000000 | 00000001 | 00",
         "00 01 02 03 | 40C7700000000000 0000000000000000 | 01 | 01", "00000028 | 00000000 | 00000000"},
        {"channel samples", "SpReport", "0000002A | 00000000 | 0003", "00 00000001 3FF0000000000000",
         "0000002A | 00000000 | 0003 | 00000000"},
        {"samples of a channel", "SpReport", "0000002A | 00000000 | 0003 | 00000001 | 00", "3FF0000000000000",
         "0000002A | 00000000 | 0003 | 00000000"},
    };
    for (const auto& row : rows) {
        // Both counts are even and differ from the null marker FFFFFFFF, so as string counts they
        // fail for want of bytes, not for being odd. As a signed int the first would be -16.
        for (const quint32 count : HostileCounts) {
            // The tag ends in the count, as in "ErrorReport, records, 7FFFFFF0", so the two rows
            // built from one entry stay apart.
            QTest::addRow("%s, %s, %08X", row.name, row.row, count)
                << QString::fromLatin1(row.name) << hex(row.head) + bigEndian(count) + hex(row.tail)
                << hex(row.expected);
        }
    }
}

void TestDamagedBodies::hostileCount()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    // Returning at all is part of the check. A reader that reserved room for 0x7FFFFFF0 elements
    // up front would ask for almost 8 GiB even at four bytes each.
    QCOMPARE(decodeIntoFilled(name, body).toHex(' '), expected.toHex(' '));
}

QTEST_GUILESS_MAIN(TestDamagedBodies)
#include "tst_damagedbodies.moc"
