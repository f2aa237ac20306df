/*
 * Pins the texts that DeviceInfo builds from a hub number and a hardware identifier, both one byte
 * wide. hubName() gives the bracketed label that also begins the results of shortName() and
 * longName(). Behind it the short form adds a code of four characters, the long form a blank and a
 * description. The tables hold the known identifiers, some values next to them and the highest hub
 * number.
 */
#include "model/DeviceInfo.h"

#include <QtTest>

class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void hubName_data();
    void hubName();
    void shortName_data();
    void shortName();
    void longName_data();
    void longName();
    void unitNames_data();
    void unitNames();
};

void TestDeviceInfo::hubName_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<QString>("expected");

    // The label counts from one while hub numbers count from zero.
    QTest::newRow("main unit") << 0 << QStringLiteral("[1]");
    QTest::newRow("hub 9 needs two digits") << 9 << QStringLiteral("[10]");
    // The sum 255 + 1 has to be kept in a type wider than unsigned char, where it would wrap to 0
    // and give [0].
    QTest::newRow("last hub number does not wrap") << 255 << QStringLiteral("[256]");
}

void TestDeviceInfo::hubName()
{
    QFETCH(int, hub);
    QFETCH(QString, expected);

    // The column is an int so that the table can hold plain literals. The cast narrows it to the
    // parameter's type, and the rows stay within 0 to 255.
    QCOMPARE(Hardware::DeviceInfo::hubName(static_cast<unsigned char>(hub)), expected);
}

void TestDeviceInfo::shortName_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("hardwareIdentifier");
    QTest::addColumn<QString>("expected");

    // Codes shorter than four characters are padded with blanks on the right, which are part of
    // the expected text.
    QTest::newRow("supply manager") << 0 << 0 << QStringLiteral("[1]SM  ");
    QTest::newRow("transmitter") << 0 << 1 << QStringLiteral("[1]TX  ");
    // Switch blocks are shown counting from one: the number is the identifier less one, so 2 gives
    // S1 and 3 gives S2.
    QTest::newRow("switch block 0") << 0 << 2 << QStringLiteral("[1]S1  ");
    QTest::newRow("switch block 1") << 0 << 3 << QStringLiteral("[1]S2  ");
    QTest::newRow("output current receiver") << 0 << 4 << QStringLiteral("[1]CRX ");
    // Identifiers 5 to 7 are numbered from 01 with two digits: 7 - 4 gives RX03.
    QTest::newRow("input voltage receiver 1") << 0 << 5 << QStringLiteral("[1]RX01");
    QTest::newRow("input voltage receiver 2") << 0 << 6 << QStringLiteral("[1]RX02");
    QTest::newRow("input voltage receiver 3") << 0 << 7 << QStringLiteral("[1]RX03");
    QTest::newRow("LH transceiver") << 0 << 0xEF << QStringLiteral("[1]LH  ");
    // 0xFF means the receivers as a group, so ## takes the place of a number.
    QTest::newRow("all receivers") << 0 << 0xFF << QStringLiteral("[1]RX##");
    // Identifiers 8 and 0xEE lie just outside the known ones and give four question marks, which
    // keeps the width.
    QTest::newRow("just above the receivers") << 0 << 8 << QStringLiteral("[1]????");
    QTest::newRow("just below the LH transceiver") << 0 << 0xEE << QStringLiteral("[1]????");
    QTest::newRow("other hub") << 3 << 2 << QStringLiteral("[4]S1  ");
    // The label grows to five characters here, so the test measures the name less its label: 9 - 5
    // = 4.
    QTest::newRow("last hub") << 255 << 0 << QStringLiteral("[256]SM  ");
}

void TestDeviceInfo::shortName()
{
    QFETCH(int, hub);
    QFETCH(int, hardwareIdentifier);
    QFETCH(QString, expected);

    const QString name = Hardware::DeviceInfo::shortName(static_cast<unsigned char>(hub),
                                                         static_cast<unsigned char>(hardwareIdentifier));
    QCOMPARE(name, expected);
    // Fixed width after the label, whatever the unit.
    QCOMPARE(name.size() - Hardware::DeviceInfo::hubName(static_cast<unsigned char>(hub)).size(), 4);
}

void TestDeviceInfo::longName_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("hardwareIdentifier");
    QTest::addColumn<QString>("expected");

    QTest::newRow("supply manager") << 0 << 0 << QStringLiteral("[1] Supply manager");
    QTest::newRow("transmitter") << 0 << 1 << QStringLiteral("[1] Transmitter");
    // Switch numbers have no leading zero, unlike those of the receivers: #1 against #01.
    QTest::newRow("switch block 0") << 0 << 2 << QStringLiteral("[1] Switch #1");
    QTest::newRow("switch block 1") << 0 << 3 << QStringLiteral("[1] Switch #2");
    QTest::newRow("output current receiver") << 0 << 4 << QStringLiteral("[1] Output current receiver");
    QTest::newRow("input voltage receiver 1") << 0 << 5 << QStringLiteral("[1] Input voltage receiver #01");
    QTest::newRow("input voltage receiver 2") << 0 << 6 << QStringLiteral("[1] Input voltage receiver #02");
    QTest::newRow("input voltage receiver 3") << 0 << 7 << QStringLiteral("[1] Input voltage receiver #03");
    QTest::newRow("LH transceiver") << 0 << 0xEF << QStringLiteral("[1] LH transceiver");
    // The long form has no text for the group identifier 0xFF, whereas shortName() gives RX## for
    // it.
    QTest::newRow("all receivers are no unit") << 0 << 0xFF << QStringLiteral("[1] Unknown");
    QTest::newRow("other identifier") << 0 << 8 << QStringLiteral("[1] Unknown");
    QTest::newRow("last hub") << 255 << 3 << QStringLiteral("[256] Switch #2");
}

void TestDeviceInfo::longName()
{
    QFETCH(int, hub);
    QFETCH(int, hardwareIdentifier);
    QFETCH(QString, expected);

    QCOMPARE(Hardware::DeviceInfo::longName(static_cast<unsigned char>(hub),
                                            static_cast<unsigned char>(hardwareIdentifier)),
             expected);
}

using UnitName = QString (*)();
// Registers the function pointer type with Qt's meta-type system, which a test data column needs.
// It has to stand at global scope and before the first use in addColumn().
Q_DECLARE_METATYPE(UnitName)

void TestDeviceInfo::unitNames_data()
{
    // The column holds the function itself and not its text, so the call happens in the test.
    QTest::addColumn<UnitName>("unitName");
    QTest::addColumn<QString>("expected");

    // The explicit UnitName() fixes the type streamed into the row, which must match the type of
    // the column.
    QTest::newRow("SupplyManager") << UnitName(&Hardware::DeviceInfo::SupplyManager) << QStringLiteral("Supply manager");
    QTest::newRow("Transmitter") << UnitName(&Hardware::DeviceInfo::Transmitter) << QStringLiteral("Transmitter");
    // The plain name carries no number; longName() is what shows #1 or #2.
    QTest::newRow("Switch") << UnitName(&Hardware::DeviceInfo::Switch) << QStringLiteral("Switch");
    QTest::newRow("OutputCurrentReceiver")
        << UnitName(&Hardware::DeviceInfo::OutputCurrentReceiver) << QStringLiteral("Output current receiver");
    QTest::newRow("LHTransceiver") << UnitName(&Hardware::DeviceInfo::LHTransceiver) << QStringLiteral("LH transceiver");
}

void TestDeviceInfo::unitNames()
{
    QFETCH(UnitName, unitName);
    QFETCH(QString, expected);

    QCOMPARE(unitName(), expected);
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
