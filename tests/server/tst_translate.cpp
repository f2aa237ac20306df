/*
 * Checks switching the application's language through Translate::translate, from the resource
 * catalogues up to the texts that callers see. One group of tests compares translated texts,
 * another counts deleted translators to show that replaced ones do not pile up, and the last calls
 * from worker threads while the application's thread runs an event loop. The installed language is
 * shared by the whole process, so each test starts and ends in English. The deletion count is
 * shared too and never reset, so tests compare it with a value taken at their own start.
 */
#include "server/Translate.h"

#include "model/DeviceInfo.h"
#include "model/Errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QResource>
#include <QSemaphore>
#include <QThread>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Language codes passed to Translate::translate. The expected texts below depend on these numbers.
constexpr unsigned char English = 0;
constexpr unsigned char Russian = 1;
constexpr unsigned char Spanish = 2;

// Looks the text up through the installed translators. Where none has an entry, Qt returns the
// source itself, which is why English can be checked without a catalogue.
QString text(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

// Counts the translators whose deferred deletion the application's thread
// carries out. An application-wide filter sees the events of that thread's
// objects only, so a translator living on another thread is never counted.
class TranslatorDeletions : public QObject
{
public:
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // deleteLater() posts this event, and the object is still whole when the filter sees it,
        // so the cast can tell its class.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QTranslator*>(watched) != nullptr)
            ++m_count;
        // The base returns false, so the event goes on to the object and the deletion is really
        // carried out.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

// Runs the calls on worker threads released together, while the
// application's thread keeps its event loop running until all have ended.
void runOnWorkersWithEventLoop(const std::vector<std::function<void()>>& calls)
{
    // The semaphores, the loop and the counter are used by reference from the lambdas below, so
    // this function must not return before every worker has ended.
    QSemaphore started;
    QSemaphore go;
    QEventLoop loop;
    // The loop quits when this reaches 0 from above, so the list of calls must hold at least one.
    int running = static_cast<int>(calls.size());
    std::vector<std::unique_ptr<QThread>> workers;
    for (const auto& call : calls) {
        // The call is captured by value, giving each worker its own copy, while the semaphores are
        // shared.
        workers.emplace_back(QThread::create([&started, &go, call] {
            started.release();
            go.acquire();
            call();
        }));
        // The signal is emitted on the worker, but the loop object lives on the calling thread, so
        // the lambda is queued and runs there. The counter therefore needs no lock, and a worker
        // that ends before exec() cannot quit the loop too early.
        QObject::connect(workers.back().get(), &QThread::finished, &loop, [&running, &loop] {
            if (--running == 0)
                loop.quit();
        });
    }
    for (auto& worker : workers)
        worker->start();
    // Waits until every worker is running, then lets them all go together. With two calls, two
    // permits are taken here and two are given out.
    started.acquire(static_cast<int>(calls.size()));
    go.release(static_cast<int>(calls.size()));
    // No time limit: a deadlock shows as the test program's time-out.
    loop.exec();
    // The finished signal comes shortly before the thread has really ended, and destroying a
    // QThread that still runs aborts the program.
    for (auto& worker : workers)
        worker->wait();
}

} // namespace

class TestTranslate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageSequence_data();
    void languageSequence();
    void givenTranslations_data();
    void givenTranslations();
    void catalogueTexts_data();
    void catalogueTexts();
    void russianLacksSwitchesStep();

    void sameLocaleTwiceLeavesOneTranslator();
    void replacedTranslatorsAreDeletedLater();

    void unitNamesInRussian();
    void titleFollowsLanguage();

    void workerInstallsOnApplicationThread();
    void concurrentWorkers();

private:
    TranslatorDeletions m_deletions;
    // Loaded once and never installed: these two are asked directly, so their answers do not
    // depend on the current language.
    QTranslator m_russian;
    QTranslator m_spanish;
};

void TestTranslate::initTestCase()
{
    // Before the first call of Translate::translate: the catalogues must be
    // there from the start although they live in a static library.
    for (const char* path : {":/qm/Rus.qm", ":/qm/Esp.qm"}) {
        // Checked apart from the loading below, so that a missing resource is reported by its
        // path.
        const QResource resource(QString::fromLatin1(path));
        QVERIFY2(resource.isValid(), path);
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QVERIFY(resource.size() > 0);
    }
    QVERIFY(m_russian.load(QStringLiteral(":/qm/Rus.qm")));
    QVERIFY(m_spanish.load(QStringLiteral(":/qm/Esp.qm")));

    // Stays installed for all tests. On the application object the filter sees events for other
    // objects as well.
    qApp->installEventFilter(&m_deletions);
}

void TestTranslate::init()
{
    // Runs before every test function and every data row. If the check fails, Qt Test skips that
    // test, so none starts in a leftover language.
    Translate::translate(English);
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Transmitter"));
}

void TestTranslate::cleanup()
{
    // Runs after a failed test too, where the lines that switch back may not have been reached.
    Translate::translate(English);
}

void TestTranslate::languageSequence_data()
{
    // Codes 7 and 255 name none of the three languages and are expected to give English, just as 0
    // does. 255 is the largest value an unsigned char holds.
    QTest::addColumn<uint>("backToEnglish");

    QTest::newRow("locale 0") << 0u;
    QTest::newRow("locale 7") << 7u;
    QTest::newRow("locale 255") << 255u;
}

void TestTranslate::languageSequence()
{
    QFETCH(uint, backToEnglish);

    // The sequence goes from English to Russian to Spanish and back, so each switch also has to
    // drop the texts of the language before it.
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Transmitter"));

    Translate::translate(Russian);
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Источник"));
    QCOMPARE(text("LabThread", "FAIL"), QStringLiteral("ОТКАЗ"));

    Translate::translate(Spanish);
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Transmisor"));
    QCOMPARE(text("LabThread", "FAIL"), QStringLiteral("FALLO"));

    // The column is a uint, and its values all fit in an unsigned char, so the cast keeps them.
    Translate::translate(static_cast<unsigned char>(backToEnglish));
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Transmitter"));
    QCOMPARE(text("LabThread", "FAIL"), QStringLiteral("FAIL"));
    QCOMPARE(text("CrashThread", "Trying to switch off the receivers..."),
             QStringLiteral("Trying to switch off the receivers..."));
}

void TestTranslate::givenTranslations_data()
{
    // Expected texts are written out here, unlike in catalogueTexts, which takes them from the
    // catalogues and so could not notice a wrong wording.
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("spanish");

    QTest::newRow("Can not access data bus")
        << QByteArray("QObject") << QByteArray("Can not access data bus")
        << QStringLiteral("Не удаётся получить доступ к шине данных") << QStringLiteral("No se puede acceder al bus de datos");
    QTest::newRow("Transmitter") << QByteArray("QObject") << QByteArray("Transmitter") << QStringLiteral("Источник")
                                 << QStringLiteral("Transmisor");
    QTest::newRow("Supply manager") << QByteArray("QObject") << QByteArray("Supply manager")
                                    << QStringLiteral("Менеджер питания") << QStringLiteral("Gerente de Abastecimiento");
    QTest::newRow("Trying to switch off the receivers...")
        << QByteArray("CrashThread") << QByteArray("Trying to switch off the receivers...")
        << QStringLiteral("Попытка выключения измерителей...") << QStringLiteral("Intentando apagar los receptores...");
    QTest::newRow("FAIL") << QByteArray("LabThread") << QByteArray("FAIL") << QStringLiteral("ОТКАЗ")
                          << QStringLiteral("FALLO");
    // The Spanish text equals the source, so on this row only the Russian half can tell a
    // translated text from an untranslated one.
    QTest::newRow("mV") << QByteArray("LabThread") << QByteArray("mV") << QStringLiteral("мВ") << QStringLiteral("mV");
}

void TestTranslate::givenTranslations()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QString, russian);
    QFETCH(QString, spanish);

    // Spanish follows without a return to English, so each row also covers a direct change between
    // two catalogues.
    Translate::translate(Russian);
    QCOMPARE(text(context.constData(), source.constData()), russian);
    Translate::translate(Spanish);
    QCOMPARE(text(context.constData(), source.constData()), spanish);
}

void TestTranslate::catalogueTexts_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    // The flags say what a catalogue holds: inRussian whether Russian has the entry at all,
    // sameInSpanish whether the Spanish entry repeats the English.
    QTest::addColumn<bool>("inRussian");
    QTest::addColumn<bool>("sameInSpanish");

    const auto row = [](const char* context, const char* source, bool inRussian = true, bool sameInSpanish = false) {
        // The context is part of the row name, for example "LabThread: FAIL", which keeps equal
        // sources in different contexts apart.
        QTest::addRow("%s: %s", context, source) << QByteArray(context) << QByteArray(source) << inRussian
                                                 << sameInSpanish;
    };

    for (const char* title : {"Can not access data bus", "Can not receive frame", "Can not send frame",
                              "Circuit breaker tripped", "Data bus error", "Device does not respond",
                              "Initialization error", "Invalid task", "Low external supply voltage",
                              "Low internal supply voltage", "Open circuit", "Running another task",
                              "Running system recovery", "Supply manager detected high output current",
                              "Supply manager detected invalid external supply voltage", "Too high output power",
                              "Transmitter detected discharger failure", "Transmitter detected high temperature",
                              "Transmitter detected long pulse", "Transmitter detected short circuit",
                              "Transmitter does not work", "Unknown error", "Wrong transmitter connection"})
        row("QObject", title);
    for (const char* unit : {"Supply manager", "Transmitter", "Switch", "Output current receiver",
                             "Input voltage receiver", "LH transceiver", "Unknown"})
        row("QObject", unit);

    row("CrashThread", "Mining bitcoin...");
    row("CrashThread", "Trying to switch off the transmitter...");
    row("CrashThread", "Trying to switch off the transmitter controller...");
    // The one row that Russian has no entry for. russianLacksSwitchesStep looks at the same text.
    row("CrashThread", "Trying to switch off the switches...", false);
    row("CrashThread", "Trying to switch off the receivers...");
    row("CrashThread", "Trying to switch off the supply...");

    for (const char* word : {"Channel", "Cycle", "Deviation", "Direction", "FAIL", "Input voltage", "Output current",
                             "Output power", "Output voltage", "Relays", "Resistance", "Row", "backward", "forward",
                             "negative", "positive"})
        row("LabThread", word);
    // Units of measure that Spanish writes as English does.
    for (const char* unit : {"Ohm", "V", "W", "kOhm", "mA", "mV"})
        row("LabThread", unit, true, true);
}

void TestTranslate::catalogueTexts()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(bool, inRussian);
    QFETCH(bool, sameInSpanish);
    // Sources in the table are plain ASCII, so Latin-1 decodes them unchanged.
    const QString english = QString::fromLatin1(source);

    // Straight from the catalogues: an absent entry gives an empty text, a
    // present one its translation, even where that equals the English.
    const QString russian = m_russian.translate(context.constData(), source.constData());
    const QString spanish = m_spanish.translate(context.constData(), source.constData());
    // An entry must also differ from the English, so that a source merely copied into the
    // catalogue does not pass as translated.
    if (inRussian) {
        QVERIFY(!russian.isEmpty());
        QVERIFY(russian != english);
    } else {
        QVERIFY(russian.isEmpty());
    }
    QVERIFY(!spanish.isEmpty());
    if (sameInSpanish)
        QCOMPARE(spanish, english);
    else
        QVERIFY(spanish != english);

    // And through the installed language.
    Translate::translate(Russian);
    // Without a Russian entry the lookup falls back to the source, so the English text is expected
    // there and not an empty one.
    QCOMPARE(text(context.constData(), source.constData()), inRussian ? russian : english);
    Translate::translate(Spanish);
    QCOMPARE(text(context.constData(), source.constData()), spanish);
}

void TestTranslate::russianLacksSwitchesStep()
{
    const char* switches = "Trying to switch off the switches...";

    // The step stays in English while its neighbour from the same context is translated. The
    // second check shows that Russian really is installed, so the English text comes from the
    // missing entry.
    Translate::translate(Russian);
    QCOMPARE(text("CrashThread", switches), QString::fromLatin1(switches));
    QCOMPARE(text("CrashThread", "Trying to switch off the supply..."), QStringLiteral("Попытка выключения питания..."));

    Translate::translate(Spanish);
    QCOMPARE(text("CrashThread", switches), QStringLiteral("Intentando apagar los conmutadores..."));
}

void TestTranslate::sameLocaleTwiceLeavesOneTranslator()
{
    Translate::translate(Russian);
    // Sets the same language again. Were the second translator stacked on the first, removing one
    // would leave the other in place.
    Translate::translate(Russian);
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Источник"));

    // A Russian translator left behind would keep answering.
    Translate::translate(English);
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Transmitter"));
    QCOMPARE(text("LabThread", "FAIL"), QStringLiteral("FAIL"));
}

void TestTranslate::replacedTranslatorsAreDeletedLater()
{
    // Lets deletions still pending from earlier switches happen first, so that they do not count
    // as this test's own.
    QTest::qWait(0);
    const int before = m_deletions.count();

    // The first call replaces nothing, as init() left English. The second replaces the first
    // translator and the third replaces the second, so two deletions are waiting after these
    // lines.
    Translate::translate(Russian);
    Translate::translate(Russian);
    Translate::translate(Spanish);
    // Not at once: the removed translators wait for the event loop.
    QCOMPARE(m_deletions.count(), before);

    Translate::translate(English);
    // The switch to English removes the Spanish translator as the third, giving before + 3.
    QTRY_COMPARE(m_deletions.count(), before + 3);

    // English has no translator to replace.
    Translate::translate(English);
    // Gives a wrongly posted deletion the chance to show before the count is compared again.
    QTest::qWait(0);
    QCOMPARE(m_deletions.count(), before + 3);
}

void TestTranslate::unitNamesInRussian()
{
    Translate::translate(Russian);
    // The calls differ only in the second argument, which selects the unit: 0 gives the supply
    // manager and 1 the transmitter. The first argument is 0 in both, and the name starts with
    // "[1]".
    QCOMPARE(Hardware::DeviceInfo::longName(0, 0), QStringLiteral("[1] Менеджер питания"));
    QCOMPARE(Hardware::DeviceInfo::longName(0, 1), QStringLiteral("[1] Источник"));
    // The short name is the same in both languages. Its two trailing spaces are part of the
    // expected text.
    QCOMPARE(Hardware::DeviceInfo::shortName(0, 0), QStringLiteral("[1]SM  "));

    Translate::translate(Spanish);
    QCOMPARE(Hardware::DeviceInfo::longName(0, 0), QStringLiteral("[1] Gerente de Abastecimiento"));
    QCOMPARE(Hardware::DeviceInfo::shortName(0, 0), QStringLiteral("[1]SM  "));
}

void TestTranslate::titleFollowsLanguage()
{
    namespace Error = Hardware::ServerSide::Error;

    // The title is asked for anew after every switch, so one that was looked up once and then kept
    // would fail at the Russian check.
    QCOMPARE(Error::CanNotAccessDataBus(), QStringLiteral("Can not access data bus"));
    Translate::translate(Russian);
    QCOMPARE(Error::CanNotAccessDataBus(), QStringLiteral("Не удаётся получить доступ к шине данных"));
    Translate::translate(Spanish);
    QCOMPARE(Error::CanNotAccessDataBus(), QStringLiteral("No se puede acceder al bus de datos"));
    Translate::translate(English);
    QCOMPARE(Error::CanNotAccessDataBus(), QStringLiteral("Can not access data bus"));
}

void TestTranslate::workerInstallsOnApplicationThread()
{
    // Installs a translator for the worker to replace. The wait then clears older deletions before
    // the count is taken.
    Translate::translate(Russian);
    QTest::qWait(0);
    const int before = m_deletions.count();

    QString workerText;
    // The worker writes workerText and this thread reads it only after the helper has waited for
    // the worker, so the string needs no lock.
    runOnWorkersWithEventLoop({[&workerText] {
        Translate::translate(Spanish);
        workerText = text("LabThread", "FAIL");
    }});

    // The worker already reads Spanish right after its own call, so the switch has to be complete
    // when translate() returns.
    QCOMPARE(workerText, QStringLiteral("FALLO"));
    QCOMPARE(text("LabThread", "FAIL"), QStringLiteral("FALLO"));
    // The Russian translator it replaced is deleted on this thread.
    QTRY_COMPARE(m_deletions.count(), before + 1);

    // The worker's translator belongs to this thread too, or its deletion
    // would never be seen here.
    Translate::translate(English);
    // One deletion for the Russian translator and one for the worker's Spanish one make before +
    // 2.
    QTRY_COMPARE(m_deletions.count(), before + 2);
    QCOMPARE(text("LabThread", "FAIL"), QStringLiteral("FAIL"));
}

void TestTranslate::concurrentWorkers()
{
    QTest::qWait(0);
    const int before = m_deletions.count();
    constexpr int CallsPerWorker = 50;

    // Both workers add to it, hence the atomic. Checks made on a worker are only counted, and the
    // comparison is left to the test's own thread.
    std::atomic<int> wrongAfterOwnCall{0};
    // Builds the function for one worker. The locale is captured by value because the parameter is
    // gone by the time the worker runs.
    const auto worker = [&wrongAfterOwnCall](unsigned char locale) {
        return [&wrongAfterOwnCall, locale] {
            for (int call = 0; call < CallsPerWorker; ++call) {
                Translate::translate(locale);
                // The other worker may have switched again in between, but
                // the text is always one of the two languages.
                const QString transmitter = text("QObject", "Transmitter");
                // English counts as wrong here: it would mean that a moment without any translator
                // can be seen while one replaces another.
                if (transmitter != QStringLiteral("Источник") && transmitter != QStringLiteral("Transmisor"))
                    ++wrongAfterOwnCall;
            }
        };
    };
    runOnWorkersWithEventLoop({worker(Russian), worker(Spanish)});

    QCOMPARE(wrongAfterOwnCall.load(), 0);
    // Which worker makes the last call is not fixed, so either language may remain.
    const QString transmitter = text("QObject", "Transmitter");
    QVERIFY2(transmitter == QStringLiteral("Источник") || transmitter == QStringLiteral("Transmisor"),
             qPrintable(transmitter));

    // Every translator made is replaced exactly once and deleted here; none is
    // left installed.
    Translate::translate(English);
    // Two workers with 50 calls each make 100 translators. The first replaces nothing, the other
    // 99 calls each replace one, and the switch to English removes the last, which gives before +
    // 100.
    QTRY_COMPARE(m_deletions.count(), before + 2 * CallsPerWorker);
    QCOMPARE(text("QObject", "Transmitter"), QStringLiteral("Transmitter"));
}

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
