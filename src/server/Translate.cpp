#include "server/Translate.h"

#include "bus/HandOverAnnotations.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTranslator>

// Outside any namespace, as Qt's resource initialiser requires. Referencing it
// also makes the linker keep the catalogues, which live in a static library;
// once kept, they are registered when the program starts.
static void initializeResources()
{
    Q_INIT_RESOURCE(Resources);
}

namespace {

constexpr unsigned char Russian = 1;
constexpr unsigned char Spanish = 2;

} // namespace

void Translate::translate(unsigned char locale)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return; // Without an application no translator can be installed.

    // No lock: every replacement runs on the application's thread, so calls
    // from several threads (a disposed initialisation thread beside a newer
    // one, or the task core) are carried out one after the other there, each
    // whole. A mutex would add nothing, and one that the application's thread
    // took too could deadlock: a worker holding it waits for the application's
    // thread, which would wait for the mutex.
    if (QThread::currentThread() == application->thread()) {
        replaceTranslator(locale);
        return;
    }
    // An order for this call alone: with one for the whole process, a call
    // would seem to follow whatever another thread's call wrote before it.
    const char order = 0;
    HandOverAnnotations::release(&order);
    HandOverAnnotations::ignoreWritesBegin();
    QMetaObject::invokeMethod(
        application,
        [locale, &order] {
            HandOverAnnotations::acquire(&order);
            replaceTranslator(locale);
            HandOverAnnotations::release(&order);
        },
        Qt::BlockingQueuedConnection);
    HandOverAnnotations::ignoreWritesEnd();
    HandOverAnnotations::acquire(&order);
}

void Translate::replaceTranslator(unsigned char locale)
{
    static const bool resourcesInitialized = (initializeResources(), true);
    Q_UNUSED(resourcesInitialized)

    // Only ever touched on the application's thread, so every translator
    // belongs to that thread and its deleteLater is carried out there.
    static QTranslator* translator = nullptr;

    QTranslator* replaced = translator;
    translator = nullptr;

    QString catalogue;
    if (locale == Russian)
        catalogue = QStringLiteral(":/qm/Rus.qm");
    else if (locale == Spanish)
        catalogue = QStringLiteral(":/qm/Esp.qm");

    if (!catalogue.isEmpty()) {
        auto* replacement = new QTranslator();
        // A catalogue that fails to load is installed all the same and
        // translates nothing.
        const bool loaded = replacement->load(catalogue);
        Q_UNUSED(loaded)
        translator = replacement;
        // Installed before the old one goes, so that a text looked up on
        // another thread meanwhile never falls back to English.
        QCoreApplication::installTranslator(replacement);
    }

    if (replaced != nullptr) {
        QCoreApplication::removeTranslator(replaced);
        replaced->deleteLater();
    }
}
