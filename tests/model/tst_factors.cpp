/*
 * Exercises the shared Factors object, which maps a one-byte hardware identifier to a float
 * factor. A lookup returns whether it found a factor and hands it over through a reference, so the
 * tests preset that variable with a value that was not stored and look at it after a miss. The
 * object lives on between tests, and cleanup() empties it after each. The last test refills and
 * reads the map from two threads at once.
 */
#include "model/Factors.h"

#include "support/SimultaneousCalls.h"

#include <QtTest>

#include <atomic>

class TestFactors : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: it must make the first call of instance().
    void instanceIsCreatedOnceUnderSimultaneousFirstUse();
    // Qt Test calls this after each test function, also after a failed one; it is not a test
    // itself.
    void cleanup();
    void missingFactorLeavesOutputAlone();
    void laterFactorReplacesEarlier();
    void factorsAreKeptPerIdentifier();
    void clearForgetsEveryFactor();
    void readerSeesWholeMapWhileWriterRefills();
};

void TestFactors::instanceIsCreatedOnceUnderSimultaneousFirstUse()
{
    QVERIFY(SimultaneousCalls::createdOnce(&Factors::instance));
}

void TestFactors::cleanup()
{
    Factors::instance()->clearHardwareIdentifiersFactors();
}

void TestFactors::missingFactorLeavesOutputAlone()
{
    float factor = 7.25f;
    QVERIFY(!Factors::instance()->hardwareIdentifierFactor(5, factor));
    QCOMPARE(factor, 7.25f);
}

void TestFactors::laterFactorReplacesEarlier()
{
    Factors* factors = Factors::instance();
    factors->addHardwareIdentifierFactor(5, 1.5f);
    factors->addHardwareIdentifierFactor(5, 2.0f);

    float factor = 0.0f;
    QVERIFY(factors->hardwareIdentifierFactor(5, factor));
    // Adding replaces and does not accumulate: 1.5 and then 2.0 gives 2.0, not a product of 3.0.
    QCOMPARE(factor, 2.0f);
}

void TestFactors::factorsAreKeptPerIdentifier()
{
    Factors* factors = Factors::instance();
    factors->addHardwareIdentifierFactor(4, 0.5f);
    // 255 is the largest identifier a quint8 can hold.
    factors->addHardwareIdentifierFactor(255, 3.0f);

    float factor = 0.0f;
    QVERIFY(factors->hardwareIdentifierFactor(4, factor));
    QCOMPARE(factor, 0.5f);
    QVERIFY(factors->hardwareIdentifierFactor(255, factor));
    QCOMPARE(factor, 3.0f);
    // Replaces the 3.0 of the last hit with a value that was not stored, so that a write on a miss
    // would show.
    factor = -1.0f;
    QVERIFY(!factors->hardwareIdentifierFactor(6, factor));
    QCOMPARE(factor, -1.0f);
}

void TestFactors::clearForgetsEveryFactor()
{
    Factors* factors = Factors::instance();
    factors->addHardwareIdentifierFactor(4, 0.5f);
    factors->addHardwareIdentifierFactor(5, 1.5f);
    factors->clearHardwareIdentifiersFactors();

    float factor = 9.0f;
    QVERIFY(!factors->hardwareIdentifierFactor(4, factor));
    QVERIFY(!factors->hardwareIdentifierFactor(5, factor));
    QCOMPARE(factor, 9.0f);
}

void TestFactors::readerSeesWholeMapWhileWriterRefills()
{
    // An initialisation empties and refills the map while a disposed thread
    // still converts samples. Each read finds no factor or one of the written
    // ones, never a torn value.
    Factors* factors = Factors::instance();
    constexpr int Rounds = 20000;
    // Counts the wrong reads of the reader thread. The check itself waits until run() has joined
    // both threads.
    std::atomic<int> foreign{0};

    SimultaneousCalls::run(2, [&](int thread) {
        if (thread == 0) {
            for (int round = 0; round < Rounds; ++round) {
                factors->clearHardwareIdentifiersFactors();
                // Rounds alternate between 1.5 and 2.0, so the stored value changes from one
                // refill to the next.
                for (quint8 identifier = 4; identifier <= 7; ++identifier)
                    factors->addHardwareIdentifierFactor(identifier, round % 2 == 0 ? 1.5f : 2.0f);
            }
        } else {
            for (int round = 0; round < Rounds; ++round) {
                float factor = -1.0f;
                // Walks through 4 to 7, the identifiers the writer fills: round 6 asks for 6,
                // round 8 for 4 again.
                const bool found = factors->hardwareIdentifierFactor(static_cast<quint8>(4 + round % 4), factor);
                // A hit must be one of the two written values. A miss, possible between clearing
                // and refilling, must leave -1 alone.
                if (found ? (factor != 1.5f && factor != 2.0f) : factor != -1.0f)
                    foreign.fetch_add(1);
            }
        }
        // run() stores one result per thread, so the lambda has to return something; the value is
        // not used.
        return 0;
    });

    QCOMPARE(foreign.load(), 0);
}

QTEST_GUILESS_MAIN(TestFactors)
#include "tst_factors.moc"
