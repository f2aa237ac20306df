/*
 * Checks the hub count kept by the one shared Hubs object and the extended() flag that goes with
 * it. The tests change that object and do not reset it, so their order matters.
 */
#include "messages/Hubs.h"

#include "model/support/SimultaneousCalls.h"

#include <QtTest>

class TestHubs : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: it must make the first call of instance().
    void instanceIsCreatedOnceUnderSimultaneousFirstUse();
    // Has to come before the test that calls setHubs(), which leaves its last count, 255, behind.
    void freshCountIsMainUnitOnly();
    void extendedWheneverCountIsNotOne_data();
    void extendedWheneverCountIsNotOne();
};

void TestHubs::instanceIsCreatedOnceUnderSimultaneousFirstUse()
{
    QVERIFY(SimultaneousCalls::createdOnce(&Hubs::instance));
}

void TestHubs::freshCountIsMainUnitOnly()
{
    QCOMPARE(int(Hubs::instance()->hubs()), 1);
    QVERIFY(!Hubs::instance()->extended());
}

void TestHubs::extendedWheneverCountIsNotOne_data()
{
    QTest::addColumn<int>("hubs");
    QTest::addColumn<bool>("extended");

    // Zero counts as extended too: the flag is expected for a count other than one, not just above
    // one.
    QTest::newRow("no hub") << 0 << true;
    QTest::newRow("main unit only") << 1 << false;
    QTest::newRow("two hubs") << 2 << true;
    QTest::newRow("largest count") << 255 << true;
}

void TestHubs::extendedWheneverCountIsNotOne()
{
    QFETCH(int, hubs);
    QFETCH(bool, extended);

    Hubs::instance()->setHubs(static_cast<quint8>(hubs));

    QCOMPARE(int(Hubs::instance()->hubs()), hubs);
    QCOMPARE(Hubs::instance()->extended(), extended);
}

QTEST_GUILESS_MAIN(TestHubs)
#include "tst_hubs.moc"
