// The long run's summary of one quantity: the figures the README quotes to
// say whether memory, threads or descriptors grow.

#include "SoakSeries.h"

#include <QtTest>

#include <cmath>

class TestSoakSeries : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void summaryLine();
};

using Samples = QVector<QPair<double, double>>;

void TestSoakSeries::summary_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<double>("fromSeconds");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("slopePerHour");

    // 1 per second is 3600 per hour.
    QTest::newRow("rising line") << Samples{{0, 10}, {1, 11}, {2, 12}, {3, 13}} << 0.0 << 4 << 10.0 << 13.0 << 10.0 << 13.0
                                 << 3600.0;
    // The warm-up's steep rise is left out; what follows is flat.
    QTest::newRow("warm-up left out") << Samples{{0, 100}, {10, 500}, {20, 900}, {30, 900}, {40, 900}} << 20.0 << 3 << 900.0
                                      << 900.0 << 900.0 << 900.0 << 0.0;
    // Up and down around a level: no trend, the range shows the swing.
    QTest::newRow("swing without trend") << Samples{{0, 5}, {1, 7}, {2, 5}, {3, 7}, {4, 5}, {5, 7}, {6, 5}} << 0.0 << 7
                                         << 5.0 << 5.0 << 5.0 << 7.0 << 0.0;
    QTest::newRow("falling") << Samples{{0, 20}, {3600, 10}, {7200, 0}} << 0.0 << 3 << 20.0 << 0.0 << 0.0 << 20.0
                             << -10.0;
    // A single sample or samples at one moment give no slope.
    QTest::newRow("one sample") << Samples{{5, 42}} << 0.0 << 1 << 42.0 << 42.0 << 42.0 << 42.0 << 0.0;
    QTest::newRow("one moment") << Samples{{5, 1}, {5, 3}} << 0.0 << 2 << 1.0 << 3.0 << 1.0 << 3.0 << 0.0;
    QTest::newRow("nothing after the warm-up") << Samples{{0, 1}, {1, 2}} << 10.0 << 0 << 0.0 << 0.0 << 0.0 << 0.0
                                               << 0.0;
}

void TestSoakSeries::summary()
{
    QFETCH(Samples, samples);
    QFETCH(double, fromSeconds);

    SoakSeries series(QStringLiteral("x"), QStringLiteral("KiB"), 2);
    for (const auto& sample : samples)
        series.add(sample.first, sample.second);
    const SoakSeries::Summary summary = series.summary(fromSeconds);

    QTEST(summary.samples, "count");
    QTEST(summary.first, "first");
    QTEST(summary.last, "last");
    QTEST(summary.minimum, "minimum");
    QTEST(summary.maximum, "maximum");
    QFETCH(double, slopePerHour);
    QVERIFY2(std::abs(summary.slopePerHour - slopePerHour) < 1e-9, qPrintable(QString::number(summary.slopePerHour)));
}

void TestSoakSeries::summaryLine()
{
    SoakSeries series(QStringLiteral("heap in use"), QStringLiteral("KiB"), 4);
    series.add(0, 400);
    series.add(1800, 410);
    series.add(3600, 420);
    QCOMPARE(series.summaryLine(0),
             QStringLiteral("  heap in use       : first 400, last 420, min 400, max 420, range 20 KiB, slope 20.0 KiB/h (3 samples)"));
}

QTEST_APPLESS_MAIN(TestSoakSeries)
#include "tst_soakseries.moc"
