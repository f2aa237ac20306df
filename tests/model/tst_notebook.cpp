/*
 * Checks the one NoteBook that the whole process shares, alone and with two threads at once. Qt
 * Test runs slots in the order they are declared, and here the order counts: the first creates the
 * instance, the second expects a note that has not been set yet, and later ones leave their text
 * behind. Each later test therefore writes its own note before it reads.
 */
#include "model/NoteBook.h"

#include "support/SimultaneousCalls.h"

#include <QtTest>

#include <atomic>

class TestNoteBook : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: it must make the first call of instance().
    void instanceIsCreatedOnceUnderSimultaneousFirstUse();
    void freshNoteIsNull();
    void setNoteReplacesText();
    void clearMakesNoteNull();
    void noteIsACopy();
    void readerSeesWholeNoteWhileWriterReplacesIt();
};

void TestNoteBook::instanceIsCreatedOnceUnderSimultaneousFirstUse()
{
    QVERIFY(SimultaneousCalls::createdOnce(&NoteBook::instance));
}

void TestNoteBook::freshNoteIsNull()
{
    QVERIFY(NoteBook::instance()->note().isNull());
}

void TestNoteBook::setNoteReplacesText()
{
    NoteBook* noteBook = NoteBook::instance();
    noteBook->setNote(QStringLiteral("A - B: 0:1 - 0:2"));
    noteBook->setNote(QStringLiteral("A - B: 3 - 4"));
    QCOMPARE(noteBook->note(), QStringLiteral("A - B: 3 - 4"));
}

void TestNoteBook::clearMakesNoteNull()
{
    NoteBook* noteBook = NoteBook::instance();
    noteBook->setNote(QStringLiteral("A - B: 3 - 4"));

    noteBook->clear();

    // A null QString differs from an empty one, so a text that is empty but not null would fail
    // here.
    QVERIFY(noteBook->note().isNull());
    // A text built around the note shows nothing in its place.
    QCOMPARE(QStringLiteral("Open circuit\n%1").arg(noteBook->note()), QStringLiteral("Open circuit\n"));
}

void TestNoteBook::noteIsACopy()
{
    NoteBook* noteBook = NoteBook::instance();
    noteBook->setNote(QStringLiteral("A - B: 1 - 2"));
    // QString copies may share one buffer, so this guards against a later setNote changing text
    // already handed out.
    const QString kept = noteBook->note();

    noteBook->setNote(QStringLiteral("A - B: 5 - 6"));

    QCOMPARE(kept, QStringLiteral("A - B: 1 - 2"));
}

void TestNoteBook::readerSeesWholeNoteWhileWriterReplacesIt()
{
    // A task thread replaces and clears the note while the main thread reads
    // it for a fault text: each read is one of the notes written, whole.
    NoteBook* noteBook = NoteBook::instance();
    const QString first = QStringLiteral("A - B: 0:10 - 0:11");
    const QString second = QStringLiteral("A - B: 0:20 - 0:21, a longer note");
    noteBook->setNote(first);
    constexpr int Rounds = 20000;
    std::atomic<int> foreign{0};

    SimultaneousCalls::run(2, [&](int thread) {
        if (thread == 0) {
            for (int round = 0; round < Rounds; ++round) {
                // The cycle is second, first, null; the two texts differ in length and ending, so
                // a mixture would match neither.
                if (round % 3 == 2)
                    noteBook->clear();
                else
                    noteBook->setNote(round % 3 == 0 ? second : first);
            }
        } else {
            for (int round = 0; round < Rounds; ++round) {
                const QString note = noteBook->note();
                // Counted rather than compared on the spot, since a failing QCOMPARE would leave
                // only the lambda, not the test.
                if (!note.isNull() && note != first && note != second)
                    foreign.fetch_add(1);
            }
        }
        return 0;
    });

    QCOMPARE(foreign.load(), 0);
}

QTEST_GUILESS_MAIN(TestNoteBook)
#include "tst_notebook.moc"
