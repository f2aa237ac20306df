/*
 * Checks the counter behind newCommandIdentifier(), which different objects and threads share: it
 * starts at 1, runs to 254, goes on with 0 and leaves out 255. The ProcedureThread objects are
 * never started and serve only to reach the method. The first test pins the starting value, so
 * nothing may draw before it; the second counts the draws of several threads.
 */
#include "support/ProcedureThread.h"

#include <QtTest>

#include <array>
#include <thread>
#include <vector>

namespace {
// 255 identifiers take turns; 255 itself is the recovery sequence's.
constexpr int Cycle = 255;
} // namespace

class tst_CommandIdentifier : public QObject
{
    Q_OBJECT

private slots:
    // Must stay first: it sees the counter as the program starts.
    void sequenceFromStart();
    void concurrentDrawsStayDistinct();
};

void tst_CommandIdentifier::sequenceFromStart()
{
    const ProcedureThread thread([](ProcedureThread&) { return true; });
    QList<int> drawn;
    // 513 draws pass the wrap from 254 to 0 twice, at positions 254 and 509.
    for (int i = 0; i < 2 * Cycle + 3; ++i)
        drawn.append(thread.newCommandIdentifier());

    QCOMPARE(drawn.at(0), 1);
    QCOMPARE(drawn.at(253), 254);
    QCOMPARE(drawn.at(254), 0);
    QCOMPARE(drawn.at(255), 1);
    QVERIFY(!drawn.contains(255));
    for (int i = 1; i < drawn.size(); ++i)
        QCOMPARE(drawn.at(i), (drawn.at(i - 1) + 1) % Cycle);
}

void tst_CommandIdentifier::concurrentDrawsStayDistinct()
{
    // Threads of different objects share the one counter.
    constexpr int Threads = 6;
    constexpr int Rounds = 40;
    // 255 * 40 / 6 = 1700 draws each, 10200 in all. These are 40 whole turns, so the expected
    // counts hold wherever the counter stood before.
    constexpr int DrawsPerThread = Cycle * Rounds / Threads;
    static_assert(Cycle * Rounds % Threads == 0, "every thread draws the same count");

    std::vector<ProcedureThread*> owners;
    for (int i = 0; i < Threads; ++i)
        owners.push_back(new ProcedureThread([](ProcedureThread&) { return true; }));
    std::vector<std::vector<int>> drawn(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker appends to its own vector, so the drawn lists need no lock.
            for (int i = 0; i < DrawsPerThread; ++i)
                drawn[std::size_t(t)].push_back(owners[std::size_t(t)]->newCommandIdentifier());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    qDeleteAll(owners);

    // A lost or doubled step would leave some identifier drawn too often.
    std::array<int, 256> counts{};
    for (const std::vector<int>& draws : drawn) {
        for (const int identifier : draws)
            ++counts[std::size_t(identifier)];
    }
    QCOMPARE(counts[255], 0);
    for (int identifier = 0; identifier < Cycle; ++identifier)
        QCOMPARE(counts[std::size_t(identifier)], Rounds);
}

QTEST_GUILESS_MAIN(tst_CommandIdentifier)
#include "tst_commandidentifier.moc"
