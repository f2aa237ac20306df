/*
 * Checks float statistics helpers over tables of rows, including empty input and division by zero.
 * Qt Test runs a _data slot first to fill a table, then calls the slot of the same name once per
 * row, which fetches the columns and passes the result to checkResult. That helper compares by
 * kind, since NaN equals nothing, not even itself. Two slots have no table and check results that
 * are not finite directly.
 */
#include "model/Functions.h"

#include <QtTest>

#include <limits>

namespace {

// The kind of value a row expects: a number compared exactly, NaN, or
// positive infinity.
enum class Expected { Value, NaN, PositiveInfinity };

// On failure QVERIFY2 returns only from this helper, and the calling test would carry on, so keep
// the call last there. expected is read for Value alone; for the other kinds its number does not
// matter.
void checkResult(float actual, Expected kind, float expected)
{
    switch (kind) {
    case Expected::Value:
        // Nine significant digits tell any two different floats apart, so a miss in the last bit
        // still prints two different numbers.
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 9).arg(expected, 0, 'g', 9)));
        break;
    case Expected::NaN:
        QVERIFY2(qIsNaN(actual), qPrintable(QString::number(actual, 'g', 9)));
        break;
    case Expected::PositiveInfinity:
        QVERIFY2(qIsInf(actual) && actual > 0.0f, qPrintable(QString::number(actual, 'g', 9)));
        break;
    }
}

} // namespace

// Lets Expected travel through a test table; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Expected)

class TestFunctions : public QObject
{
    Q_OBJECT

private slots:
    void average_data();
    void average();
    void coefficientOfVariation_data();
    void coefficientOfVariation();
    void coefficientOfVariationAgainstLimit();
    void magic_data();
    void magic();
    void magicWithEqualOuterTimes();
};

void TestFunctions::average_data()
{
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<Expected>("kind");
    QTest::addColumn<float>("expected");

    QTest::newRow("one value") << QVector<float>{4.5f} << Expected::Value << 4.5f;
    QTest::newRow("7/3 in single precision") << QVector<float>{1.0f, 2.0f, 4.0f} << Expected::Value << 7.0f / 3.0f;
    QTest::newRow("signs cancel") << QVector<float>{-3.0f, 3.0f} << Expected::Value << 0.0f;
    QTest::newRow("empty is 0/0") << QVector<float>{} << Expected::NaN << 0.0f;
}

void TestFunctions::average()
{
    QFETCH(QVector<float>, values);
    QFETCH(Expected, kind);
    QFETCH(float, expected);

    checkResult(Functions::average(values), kind, expected);
}

void TestFunctions::coefficientOfVariation_data()
{
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<Expected>("kind");
    QTest::addColumn<float>("expected");

    QTest::newRow("empty") << QVector<float>{} << Expected::Value << 0.0f;
    QTest::newRow("one value") << QVector<float>{5.0f} << Expected::Value << 0.0f;
    QTest::newRow("no spread") << QVector<float>{10.0f, 10.0f} << Expected::Value << 0.0f;
    // Mean 10, squared deviations 1 + 1, divided by n - 1 = 1: the deviation is sqrt(2), which is
    // 14.142135 percent of the mean.
    QTest::newRow("9 and 11") << QVector<float>{9.0f, 11.0f} << Expected::Value << 14.142135f;
    QTest::newRow("negative mean is not negative") << QVector<float>{-9.0f, -11.0f} << Expected::Value << 14.142135f;
    // Mean 4, squares 4 + 0 + 4: 8 / 2 gives a deviation of 2, or 50 percent; dividing by n = 3
    // would give about 40.8.
    QTest::newRow("sample, not population, variance")
        << QVector<float>{2.0f, 4.0f, 6.0f} << Expected::Value << 50.0f;
    QTest::newRow("zero mean with spread") << QVector<float>{-1.0f, 1.0f} << Expected::PositiveInfinity << 0.0f;
    QTest::newRow("zero mean without spread") << QVector<float>{0.0f, 0.0f} << Expected::NaN << 0.0f;
}

void TestFunctions::coefficientOfVariation()
{
    QFETCH(QVector<float>, values);
    QFETCH(Expected, kind);
    QFETCH(float, expected);

    checkResult(Functions::coefficientOfVariation(values), kind, expected);
}

void TestFunctions::coefficientOfVariationAgainstLimit()
{
    // What a stacking loop sees: an infinite spread is above any limit, NaN
    // is neither above nor at or below one.
    const float limit = 0.1f;
    const float infinite = Functions::coefficientOfVariation({-1.0f, 1.0f});
    const float notANumber = Functions::coefficientOfVariation({0.0f, 0.0f});

    QVERIFY(infinite > limit);
    QVERIFY(!(notANumber > limit));
    QVERIFY(!(notANumber <= limit));
}

void TestFunctions::magic_data()
{
    QTest::addColumn<float>("t0");
    QTest::addColumn<float>("t1");
    QTest::addColumn<float>("t2");
    QTest::addColumn<float>("y0");
    QTest::addColumn<float>("y1");
    QTest::addColumn<float>("y2");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<float>("expected");

    QTest::newRow("alternating") << 0.0f << 1.0f << 2.0f << 1.0f << -1.0f << 1.0f << false << 1.0f;
    QTest::newRow("alternating, negated") << 0.0f << 1.0f << 2.0f << 1.0f << -1.0f << 1.0f << true << -1.0f;
    // Drift is the line through the outer points: at t1 it stands at 1.5, y1 lies 2.0 below it,
    // and half of that is 1.
    QTest::newRow("linear drift removed") << 0.0f << 10.0f << 20.0f << 1.0f << -0.5f << 2.0f << false << 1.0f;
    QTest::newRow("pure drift has no amplitude") << 0.0f << 10.0f << 20.0f << 1.0f << 2.0f << 3.0f << false << 0.0f;
    // (6 + 4 + 4) / 4 = 3.5; starting at 100 instead of 0 shows that only time differences count.
    QTest::newRow("late equal spacing is (y0 - 2 y1 + y2) / 4")
        << 100.0f << 150.0f << 200.0f << 6.0f << -2.0f << 4.0f << false << 3.5f;
}

void TestFunctions::magic()
{
    QFETCH(float, t0);
    QFETCH(float, t1);
    QFETCH(float, t2);
    QFETCH(float, y0);
    QFETCH(float, y1);
    QFETCH(float, y2);
    QFETCH(bool, negative);
    QFETCH(float, expected);

    checkResult(Functions::magic(t0, t1, t2, y0, y1, y2, negative), Expected::Value, expected);
}

void TestFunctions::magicWithEqualOuterTimes()
{
    // The slope divides by t2 - t0; no finite amplitude may come out of it.
    QVERIFY(!qIsFinite(Functions::magic(5.0f, 6.0f, 5.0f, 1.0f, 0.0f, 2.0f, false)));
    // Equal outer readings turn the slope into 0/0, a NaN, where the readings 1 and 2 above give
    // 1/0, an infinity; both fail qIsFinite.
    QVERIFY(!qIsFinite(Functions::magic(5.0f, 6.0f, 5.0f, 1.0f, 0.0f, 1.0f, false)));
    QVERIFY(!qIsFinite(Functions::magic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 3.0f, true)));
}

QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"
