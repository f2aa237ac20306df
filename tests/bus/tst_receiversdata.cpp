/*
 * Checks how ReceiversData collects samples by receiver and when full() reports them complete,
 * which takes exactly the expected count for each receiver. Otherwise full() returns false and
 * writes the identifier of a receiver with a wrong count to its argument.
 */
#include "bus/ReceiversData.h"

#include <QtTest>

class tst_ReceiversData : public QObject
{
    Q_OBJECT

private slots:
    void fullOnlyWithExactCounts_data();
    void fullOnlyWithExactCounts();
    void placeholderIsNeverFull();
    void singleReceiver();
    void unknownReceiverIsDroppedWithWarning();
};

void tst_ReceiversData::fullOnlyWithExactCounts_data()
{
    QTest::addColumn<int>("samplesOf4");
    QTest::addColumn<int>("samplesOf6");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("named");

    // The lowest receiver whose count is not 3 is named, whether short or over: 4 and 1 samples
    // name receiver 4, although 6 is wrong too. The -1 stands for no name.
    QTest::newRow("none") << 0 << 0 << false << 4;
    QTest::newRow("4 complete, 6 short") << 3 << 2 << false << 6;
    QTest::newRow("both short names the lower") << 1 << 2 << false << 4;
    QTest::newRow("both complete") << 3 << 3 << true << -1;
    QTest::newRow("surplus counts as not full") << 3 << 4 << false << 6;
    QTest::newRow("surplus before shortfall") << 4 << 1 << false << 4;
}

void tst_ReceiversData::fullOnlyWithExactCounts()
{
    QFETCH(int, samplesOf4);
    QFETCH(int, samplesOf6);
    QFETCH(bool, full);
    QFETCH(int, named);

    ReceiversData data(QSet<unsigned char>{6, 4}, 3);
    for (int i = 0; i < samplesOf4; ++i)
        data.addReceiverDatum(4, float(i));
    for (int i = 0; i < samplesOf6; ++i)
        data.addReceiverDatum(6, float(-i));

    // 0x77 is not among the receivers, so finding it unchanged shows that full() leaves its
    // argument alone on success.
    unsigned char receiver = 0x77;
    QCOMPARE(data.full(receiver), full);
    QCOMPARE(int(receiver), full ? 0x77 : named);
    QCOMPARE(data.receiverData(4).size(), samplesOf4);
    QCOMPARE(data.receiverData(6).size(), samplesOf6);
}

void tst_ReceiversData::placeholderIsNeverFull()
{
    // With an expected count of 0 each receiver starts with one 0.0 sample, and one sample is not
    // the zero expected.
    ReceiversData data(QSet<unsigned char>{4, 5}, 0);
    QCOMPARE(data.receiverData(4), QVector<float>{0.0f});
    QCOMPARE(data.receiverData(5), QVector<float>{0.0f});
    unsigned char receiver = 0;
    QVERIFY(!data.full(receiver));
    QCOMPARE(int(receiver), 4);
}

void tst_ReceiversData::singleReceiver()
{
    ReceiversData data(7, 2);
    data.addReceiverDatum(7, 1.5f);
    unsigned char receiver = 0;
    QVERIFY(!data.full(receiver));
    QCOMPARE(int(receiver), 7);
    data.addReceiverDatum(7, -2.5f);
    QVERIFY(data.full(receiver));
    QCOMPARE(data.receiverData(7), (QVector<float>{1.5f, -2.5f}));
}

void tst_ReceiversData::unknownReceiverIsDroppedWithWarning()
{
    ReceiversData data(QSet<unsigned char>{4}, 1);
    // The test also fails if this exact warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "ReceiversData::addReceiverDatum, hardwareIdentifier == 0x05, "
                                       "!m_receiversData.contains(hardwareIdentifier)");
    data.addReceiverDatum(5, 3.0f);
    // Asking for an unknown receiver gives an empty list, and its dropped sample is not credited
    // to 4.
    QVERIFY(data.receiverData(5).isEmpty());
    unsigned char receiver = 0;
    QVERIFY(!data.full(receiver));
    QCOMPARE(int(receiver), 4);
}

QTEST_GUILESS_MAIN(tst_ReceiversData)
#include "tst_receiversdata.moc"
