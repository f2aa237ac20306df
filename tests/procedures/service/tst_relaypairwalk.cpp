#include "procedures/service/RelayPairWalk.h"

#include <QtTest>

namespace {

// One visited pair as the step saw it.
struct Visit
{
    quint16 cycle;
    bool forward;
    quint8 lower;
    quint8 upper;
};

// Where the walk of one cycle is after `step` pairs (from 0): 33 forward,
// then 33 backward.
Visit expectedVisit(quint32 cycle, int step)
{
    if (step < 33)
        return {quint16(cycle), true, quint8(step), quint8(step + 1)};
    const int upper = 33 - (step - 33);
    return {quint16(cycle), false, quint8(upper - 1), quint8(upper)};
}

} // namespace

// The pair order of the switch walks and their cycle count, without the bus:
// a whole walk of 65535 cycles takes no time here.
class tst_RelayPairWalk : public QObject
{
    Q_OBJECT

private slots:
    void everyCycleInOrder_data();
    void everyCycleInOrder();
    void stepEndsTheWalk();
};

void tst_RelayPairWalk::everyCycleInOrder_data()
{
    QTest::addColumn<int>("cycles");

    QTest::newRow("one cycle") << 1;
    QTest::newRow("two cycles") << 2;
    // The largest count a task carries: the walk must end after it, not go
    // on from cycle 0.
    QTest::newRow("65535 cycles") << 65535;
}

void tst_RelayPairWalk::everyCycleInOrder()
{
    QFETCH(int, cycles);

    quint64 visits = 0;
    quint64 strays = 0;
    Visit last = {0, true, 0, 0};
    const bool ended = RelayPairWalk::walk(quint16(cycles), [&](quint16 cycle, bool forward, quint8 lower,
                                                                quint8 upper) {
        const quint64 cycleIndex = visits / 66;
        const Visit expected = expectedVisit(quint32(cycleIndex + 1), int(visits % 66));
        ++visits;
        last = {cycle, forward, lower, upper};
        // A walk past its count stops at once rather than running on.
        if (cycleIndex >= quint64(cycles))
            return false;
        if (cycle != expected.cycle || forward != expected.forward || lower != expected.lower
            || upper != expected.upper)
            ++strays;
        return true;
    });

    QVERIFY(ended);
    QCOMPARE(visits, quint64(cycles) * 66);
    QCOMPARE(strays, quint64(0));
    QCOMPARE(int(last.cycle), cycles);
    QVERIFY(!last.forward);
    QCOMPARE(int(last.lower), 0);
    QCOMPARE(int(last.upper), 1);
}

void tst_RelayPairWalk::stepEndsTheWalk()
{
    // The second cycle's backward pair 6 - 7 ends it: nothing after it.
    QVector<quint16> cycles;
    const bool ended = RelayPairWalk::walk(3, [&cycles](quint16 cycle, bool forward, quint8 lower, quint8) {
        cycles.append(cycle);
        return !(cycle == 2 && !forward && lower == 6);
    });
    QVERIFY(!ended);
    QCOMPARE(cycles.size(), 66 + 33 + 27);
    QCOMPARE(int(cycles.last()), 2);
}

QTEST_MAIN(tst_RelayPairWalk)
#include "tst_relaypairwalk.moc"
