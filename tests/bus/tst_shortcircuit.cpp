#include "bus/ShortCircuit.h"

#include "model/support/SimultaneousCalls.h"

#include <QtTest>

class tst_ShortCircuit : public QObject
{
    Q_OBJECT

private slots:
    // Both must stay first: they see the process as it starts.
    void createdOnceUnderSimultaneousFirstUse();
    void trueBeforeAnySet();
};

void tst_ShortCircuit::createdOnceUnderSimultaneousFirstUse()
{
    QVERIFY(SimultaneousCalls::createdOnce(&ShortCircuit::instance));
}

void tst_ShortCircuit::trueBeforeAnySet()
{
    // Until the first pulse is set, a short-circuit fault reads as one.
    QVERIFY(ShortCircuit::instance()->shortCircuit());
}

QTEST_GUILESS_MAIN(tst_ShortCircuit)
#include "tst_shortcircuit.moc"
