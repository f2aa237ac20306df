/*
 * Checks the command line of the simulated measurement server in two ways: SimulatedOptions parses
 * it in process, and the built program is started as a child whose exit code and output are read.
 * Accepted lines are compared through the getters and again through the field they build, which
 * has to match one set up by hand. Refused lines and a lone --help also go to the child, since
 * those end before the event loop and give the test an exit to wait for. Further tests cover the
 * environment, the instrument and the summary text that parsed options lead to.
 */
#include "support/CrossBuild.h"
#include "SimulatedCircuit.h"
#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedJigs.h"
#include "SimulatedOptions.h"
#include "SimulatedReceiver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <typeinfo>

using ElectrodeValues = QMap<quint8, double>;
using Electrodes = QSet<quint8>;
// The alias is needed because the preprocessor would take the comma in QMap<quint8, double> as a
// separator between two macro arguments. Registration lets the type travel in a QVariant, which is
// how addColumn and QFETCH carry the table values.
Q_DECLARE_METATYPE(ElectrodeValues)
Q_DECLARE_METATYPE(Electrodes)
Q_DECLARE_METATYPE(SimulatedOptions::Outcome)

namespace {
// Milliseconds, granted to each wait on its own: a child that starts but hangs uses one full
// period before it is killed.
constexpr int Patience = 30000;

// Relative to the directory of the test executable, so the working directory the test is started
// from does not matter. applicationDirPath() needs the application object, which
// QTEST_GUILESS_MAIN creates before a slot runs.
QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../simulator/measurement-server-simulated");
}

// What became of one child process. The three failures stay distinct from a normal end: not
// started leaves started false, while a timeout or a crash leaves started true with exitCode -1.
struct Run
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program exits only when it never got as far as its event loop: a
// server that started runs until it is stopped from outside.
Run runProgram(const QStringList& arguments)
{
    // The early returns below rely on the defaults of Run, so a child that fails to start or to
    // finish comes back with exitCode -1 and empty output.
    Run run;
    QProcess process;
    process.start(programPath(), arguments);
    if (!process.waitForStarted(Patience))
        return run;
    run.started = true;
    if (!process.waitForFinished(Patience)) {
        // The second wait lets the killed child be collected before the QProcess goes out of
        // scope; destroying it while the child still runs would make Qt warn and end the process
        // itself.
        process.kill();
        process.waitForFinished(Patience);
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 and cannot
    // pass for the 0 that --help expects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Puts the program name in front, as in a full argument list, because parse() takes the list in
// that form. runProgram() gets the bare arguments instead: QProcess supplies the name itself.
QStringList commandLine(const QStringList& arguments)
{
    return QStringList{QStringLiteral("measurement-server-simulated")} + arguments;
}

// One fixed circuit for comparing two fields; only the direction of the output varies. Electrodes
// 0 and 3 share the first row, 1 and 2 the second, and the third stays empty.
SimulatedCircuit wenner(SimulatedTransmitter::Output output)
{
    SimulatedCircuit circuit;
    circuit.output = output;
    circuit.voltageIndex = 102;
    // The divisor is a double on purpose: 102 / 2047 in integers would be 0, whereas this gives
    // about 12457.25.
    circuit.outputVoltage = 102 / 2047.0 * 250000.0;
    circuit.rows = {QVector<quint8>{0, 3}, QVector<quint8>{1, 2}, QVector<quint8>{}};
    return circuit;
}
} // namespace

// The simulated program's command line: what each option makes of the field,
// and that a bad one stops the program before anything starts.
class tst_SimulatedOptions : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests. One whose name ends in _data is not a test itself:
    // it fills the table for the slot named before the suffix, which then runs once for each row.
    void goodCommandLines_data();
    void goodCommandLines();
    void badCommandLines_data();
    void badCommandLines();
    void helpNamesEveryOption();
    void helpWins_data();
    void helpWins();
    void benchReplacesTheFieldOnlyWithAJig();
    void instrumentStandsOnTheEnvironment();
    void summaryDescribesTheField();
};

// Each row streams twelve values in the order of the columns. QtTest checks their types while
// running, not while compiling, hence 100.0 for a double and 1u for the quint32 seed: a plain 100
// or 1 would abort the test.
void tst_SimulatedOptions::goodCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("resistivity");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("contact");
    QTest::addColumn<ElectrodeValues>("contacts");
    QTest::addColumn<Electrodes>("broken");
    QTest::addColumn<ElectrodeValues>("selfPotentials");
    QTest::addColumn<double>("noise");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("bench");
    QTest::addColumn<bool>("fault");

    // Stands for an option that was not given. The getters return just the entries named on the
    // command line; electrodes without one fall back on the field's own values.
    const ElectrodeValues none;
    // The values an empty command line leaves in force. A bench of 0 means that no bench test was
    // chosen, which is why --bench 0 can be refused as input.
    QTest::newRow("defaults") << QStringList() << 100.0 << 1.0 << 1000.0 << none << Electrodes() << none << 0.001
                              << 1u << false << 0 << false;
    QTest::newRow("survey") << QStringList{"--resistivity", "250", "--contact-of", "7=5000", "--broken", "12",
                                           "--noise", "0.002"}
                            << 250.0 << 1.0 << 1000.0 << ElectrodeValues{{7, 5000.0}} << Electrodes{12} << none
                            << 0.002 << 1u << false << 0 << false;
    // 4294967295 is the largest value a quint32 holds; one more is refused in the table of bad
    // lines. Noise may be 0, unlike spacing.
    QTest::newRow("every value option")
        << QStringList{"--resistivity", "12.5", "--spacing", "2.5", "--contact", "300", "--noise", "0",
                       "--seed",        "4294967295", "--reverse-transmitter"}
        << 12.5 << 2.5 << 300.0 << none << Electrodes() << none << 0.0 << 4294967295u << true << 0 << false;
    // Options per electrode accumulate, and a repeat replaces only its own electrode: 0=10,
    // 33=20000, 0=15 leaves 15 for electrode 0 and 20000 for 33. Naming electrode 0 broken twice
    // still gives one entry. A self potential of 0 is kept as an entry, since it differs from
    // having none. 0 and 33 are the two ends of the electrode range.
    QTest::newRow("repeated electrode options")
        << QStringList{"--contact-of",        "0=10",    "--contact-of",        "33=20000", "--contact-of", "0=15",
                       "--broken",            "0",       "--broken",            "33",       "--broken",     "0",
                       "--self-potential-of", "4=-3.5",  "--self-potential-of", "33=0"}
        << 100.0 << 1.0 << 1000.0 << ElectrodeValues{{0, 15.0}, {33, 20000.0}} << Electrodes{0, 33}
        << ElectrodeValues{{4, -3.5}, {33, 0.0}} << 0.001 << 1u << false << 0 << false;
    // Only the first = separates the option from its value, so --contact-of=7=5000 yields the
    // value 7=5000, whose own = then splits electrode from resistance.
    QTest::newRow("values after =") << QStringList{"--resistivity=50", "--contact-of=7=5000", "--seed=9"} << 50.0
                                    << 1.0 << 1000.0 << ElectrodeValues{{7, 5000.0}} << Electrodes() << none << 0.001
                                    << 9u << false << 0 << false;
    // Zero is the lowest value accepted here; the bad table shows that anything negative is
    // refused.
    QTest::newRow("zero resistivity and contact")
        << QStringList{"--resistivity", "0", "--contact", "0", "--contact-of", "3=0"} << 0.0 << 1.0 << 0.0
        << ElectrodeValues{{3, 0.0}} << Electrodes() << none << 0.001 << 1u << false << 0 << false;
    QTest::newRow("last value wins") << QStringList{"--resistivity", "10", "--resistivity", "20"} << 20.0 << 1.0
                                     << 1000.0 << none << Electrodes() << none << 0.001 << 1u << false << 0 << false;
    QTest::newRow("bench first test") << QStringList{"--bench", "1"} << 100.0 << 1.0 << 1000.0 << none
                                      << Electrodes() << none << 0.001 << 1u << false << 1 << false;
    // --bench-fault comes before the --bench it depends on, so whether the pair is complete can be
    // judged only after the whole line has been read.
    QTest::newRow("bench last test with fault") << QStringList{"--bench-fault", "--bench", "17"} << 100.0 << 1.0
                                                << 1000.0 << none << Electrodes() << none << 0.001 << 1u << false
                                                << 17 << true;
}

void tst_SimulatedOptions::goodCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, resistivity);
    QFETCH(double, spacing);
    QFETCH(double, contact);
    QFETCH(ElectrodeValues, contacts);
    QFETCH(Electrodes, broken);
    QFETCH(ElectrodeValues, selfPotentials);
    QFETCH(double, noise);
    QFETCH(quint32, seed);
    QFETCH(bool, reversed);
    QFETCH(int, bench);
    QFETCH(bool, fault);

    SimulatedOptions options;
    QCOMPARE(options.parse(commandLine(arguments)), SimulatedOptions::Outcome::Run);
    QVERIFY(options.error().isEmpty());
    // QCOMPARE allows doubles a small relative difference. With an expected value of 0 that margin
    // vanishes, so the rows with zeros demand an exact 0.
    QCOMPARE(options.resistivity(), resistivity);
    QCOMPARE(options.spacing(), spacing);
    QCOMPARE(options.contactResistance(), contact);
    QCOMPARE(options.contactResistances(), contacts);
    QCOMPARE(options.broken(), broken);
    QCOMPARE(options.selfPotentials(), selfPotentials);
    QCOMPARE(options.noise(), noise);
    QCOMPARE(options.seed(), seed);
    QCOMPARE(options.transmitterReversed(), reversed);
    QCOMPARE(options.bench(), bench);
    QCOMPARE(options.benchFault(), fault);

    // The field is the one those values describe.
    const std::shared_ptr<SimulatedField> field = options.makeField();
    // The reference is built through the setters directly, without the parser, so a value that
    // makeField() dropped or put on another electrode shows up as a difference.
    SimulatedField expected;
    expected.setResistivity(resistivity);
    expected.setSpacing(spacing);
    expected.setContactResistance(contact);
    for (auto value = contacts.cbegin(); value != contacts.cend(); ++value)
        expected.setContactResistanceOf(value.key(), value.value());
    for (const quint8 electrode : broken)
        expected.setBroken(electrode);
    for (auto value = selfPotentials.cbegin(); value != selfPotentials.cend(); ++value)
        expected.setSelfPotentialOf(value.key(), value.value());
    expected.setNoise(noise);
    expected.setSeed(seed);
    expected.setTransmitterReversed(reversed);
    QCOMPARE(field->resistivity(), resistivity);
    QCOMPARE(field->spacing(), spacing);
    // Goes over all electrodes and not just those the row names, so a setting that spilled over to
    // a neighbour, or a changed fallback, is noticed too.
    for (quint8 electrode = 0; electrode < SimulatedField::Electrodes; ++electrode) {
        QCOMPARE(field->contactResistanceOf(electrode), expected.contactResistanceOf(electrode));
        QCOMPARE(field->broken(electrode), expected.broken(electrode));
        QCOMPARE(field->selfPotentialOf(electrode), expected.selfPotentialOf(electrode));
    }
    // Noise, seed and leads show in the samples.
    for (const auto output : {SimulatedTransmitter::Output::AToB, SimulatedTransmitter::Output::BToA}) {
        // Each comparison asks both fields once for the same receiver and circuit. They therefore
        // stay in step even where one reading influences the noise of the next.
        for (quint8 receiver = 4; receiver <= 5; ++receiver)
            QCOMPARE(field->reading(receiver, wenner(output)), expected.reading(receiver, wenner(output)));
    }
}

// Each row pairs a refused command line with the exact message error() has to give. The program's
// name in front is left out here and added in badCommandLines(), where the child's output is
// compared.
void tst_SimulatedOptions::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    QTest::newRow("unknown option") << QStringList{"--resistance", "5"}
                                    << "unknown option \"--resistance\" (--help lists the options)";
    QTest::newRow("plain argument") << QStringList{"can0"} << "unknown option \"can0\" (--help lists the options)";
    QTest::newRow("single dash") << QStringList{"-h"} << "unknown option \"-h\" (--help lists the options)";
    QTest::newRow("missing value") << QStringList{"--resistivity"} << "--resistivity needs a value (OHM_M)";
    // A following word that begins with two dashes counts as the next option, not as the value. A
    // single dash does not: in the rows below, -1 is taken as a value and refused for being
    // negative, which gives a more useful message.
    QTest::newRow("option as value") << QStringList{"--contact", "--noise", "0"} << "--contact needs a value (OHM)";
    QTest::newRow("not a number") << QStringList{"--resistivity", "abc"} << "--resistivity: not a number: abc";
    QTest::newRow("number with a unit") << QStringList{"--spacing", "2m"} << "--spacing: not a number: 2m";
    QTest::newRow("infinite") << QStringList{"--noise", "inf"} << "--noise: not a number: inf";
    QTest::newRow("not a number, nan") << QStringList{"--contact", "nan"} << "--contact: not a number: nan";
    QTest::newRow("negative resistivity") << QStringList{"--resistivity", "-1"}
                                          << "--resistivity: negative resistivity: -1";
    QTest::newRow("negative contact") << QStringList{"--contact", "-0.5"} << "--contact: negative resistance: -0.5";
    QTest::newRow("negative contact of") << QStringList{"--contact-of", "7=-1"}
                                         << "--contact-of: negative resistance: -1";
    // Spacing has to be above 0, while resistivity and contact resistance may be exactly 0, so the
    // limits differ between options that look alike.
    QTest::newRow("zero spacing") << QStringList{"--spacing", "0"} << "--spacing: spacing not above 0: 0";
    QTest::newRow("negative spacing") << QStringList{"--spacing", "-2"} << "--spacing: spacing not above 0: -2";
    QTest::newRow("negative noise") << QStringList{"--noise", "-0.001"} << "--noise: negative noise: -0.001";
    // 34 is the first number past the last electrode. A value that is no whole number, such as 1.5
    // below, gets a different message from one that is out of range.
    QTest::newRow("broken 34") << QStringList{"--broken", "34"} << "--broken: electrode 34 is outside 0..33";
    QTest::newRow("broken -1") << QStringList{"--broken", "-1"} << "--broken: electrode -1 is outside 0..33";
    QTest::newRow("broken not an electrode") << QStringList{"--broken", "1.5"}
                                             << "--broken: not an electrode number: 1.5";
    QTest::newRow("contact of 34") << QStringList{"--contact-of", "34=100"}
                                   << "--contact-of: electrode 34 is outside 0..33";
    QTest::newRow("contact of without =") << QStringList{"--contact-of", "7"} << "--contact-of: expected K=OHM: 7";
    // The message quotes just the part that failed: dry from 7=dry. When the = is missing there
    // are no parts yet, so the row above quotes the whole value.
    QTest::newRow("contact of not a number") << QStringList{"--contact-of", "7=dry"}
                                             << "--contact-of: not a number: dry";
    QTest::newRow("self potential of 99") << QStringList{"--self-potential-of", "99=5"}
                                          << "--self-potential-of: electrode 99 is outside 0..33";
    QTest::newRow("self potential of without =") << QStringList{"--self-potential-of", "5"}
                                                 << "--self-potential-of: expected K=MV: 5";
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "--seed: not a seed from 0 to 4294967295: -1";
    // 4294967296 is 2 to the power 32 and would wrap to seed 0 if it were simply cut to 32 bits.
    QTest::newRow("seed too large") << QStringList{"--seed", "4294967296"}
                                    << "--seed: not a seed from 0 to 4294967295: 4294967296";
    QTest::newRow("bench 0") << QStringList{"--bench", "0"} << "--bench: test 0 is outside 1..17";
    QTest::newRow("bench 18") << QStringList{"--bench", "18"} << "--bench: test 18 is outside 1..17";
    QTest::newRow("bench not a number") << QStringList{"--bench", "x"} << "--bench: not a test number: x";
    QTest::newRow("fault without bench") << QStringList{"--bench-fault"} << "--bench-fault needs --bench N";
    QTest::newRow("flag with a value") << QStringList{"--reverse-transmitter=1"}
                                       << "--reverse-transmitter takes no value";
    // The first bad argument decides, after good ones.
    QTest::newRow("after good options") << QStringList{"--resistivity", "250", "--broken", "40", "--noise", "-1"}
                                        << "--broken: electrode 40 is outside 0..33";
}

void tst_SimulatedOptions::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);

    SimulatedOptions options;
    QCOMPARE(options.parse(commandLine(arguments)), SimulatedOptions::Outcome::Error);
    QCOMPARE(options.error(), line);

    // The program says so in one line and stops before it listens.
    QVERIFY2(QFileInfo(programPath()).isExecutable(), qPrintable(programPath()));
#ifdef MS_CROSS_BUILD
    // Placed after the in-process checks, so a cross build still tests parse() and the message and
    // skips only the part that has to execute the child.
    QSKIP(NoChildInCrossBuild);
#endif
    const Run run = runProgram(arguments);
    QVERIFY2(run.started, "the program did not start");
    // Fails for a child that crashed or had to be killed too, as runProgram() reports both as -1.
    QCOMPARE(run.exitCode, SimulatedOptions::UsageError);
    // Compares the whole of standard error, so an additional line, even a warning from a library,
    // fails the test.
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("measurement-server-simulated: ") + line + '\n');
    QVERIFY(run.out.isEmpty());
}

// Searches the help for fragments and not for one fixed text, so the layout can change freely. The
// defaults among them repeat the figures of the "defaults" row in goodCommandLines_data(), and
// both need changing together.
void tst_SimulatedOptions::helpNamesEveryOption()
{
    const QString help = SimulatedOptions::help();
    const QStringList expected = {
        "--resistivity OHM_M",
        "(default 100)",
        "--spacing M",
        "(default 1)",
        "--contact OHM",
        "(default 1000)",
        "--contact-of K=OHM",
        "--broken K",
        "--self-potential-of K=MV",
        "default 10 + 2 K mV",
        "--noise FRACTION",
        "(default 0.001)",
        "--seed N",
        "--reverse-transmitter",
        "--bench N",
        "1..17",
        "keeps the field",
        "--bench-fault",
        "--help",
    };
    for (const QString& text : expected)
        QVERIFY2(help.contains(text), qPrintable(text));
    QVERIFY(help.contains(SimulatedJigs::help()));
    QVERIFY(help.endsWith('\n'));

    QVERIFY2(QFileInfo(programPath()).isExecutable(), qPrintable(programPath()));
#ifdef MS_CROSS_BUILD
    QSKIP(NoChildInCrossBuild);
#endif
    const Run run = runProgram({"--help"});
    QVERIFY2(run.started, "the program did not start");
    QCOMPARE(run.exitCode, 0);
    // The program has to print the same text that help() returns and nothing else; with the exit
    // code of 0 this sets a request for help apart from a usage error.
    QCOMPARE(QString::fromUtf8(run.out), help);
    QVERIFY(run.err.isEmpty());
}

// The parser reads from left to right and the first argument that settles the outcome wins. --help
// before --broken 99 gives Help, as the bad electrode is not reached; the other way round the
// error comes first.
void tst_SimulatedOptions::helpWins_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SimulatedOptions::Outcome>("outcome");

    QTest::newRow("alone") << QStringList{"--help"} << SimulatedOptions::Outcome::Help;
    QTest::newRow("after good options") << QStringList{"--resistivity", "5", "--help"}
                                        << SimulatedOptions::Outcome::Help;
    QTest::newRow("before a bad option") << QStringList{"--help", "--broken", "99"}
                                         << SimulatedOptions::Outcome::Help;
    QTest::newRow("after a bad option") << QStringList{"--broken", "99", "--help"}
                                        << SimulatedOptions::Outcome::Error;
}

void tst_SimulatedOptions::helpWins()
{
    QFETCH(QStringList, arguments);
    QFETCH(SimulatedOptions::Outcome, outcome);

    SimulatedOptions options;
    QCOMPARE(options.parse(commandLine(arguments)), outcome);
}

// Runs all test numbers, each without and with the fault. Where a test has a jig, the jig takes
// the place of the field; where it has none, the field set by the other options must remain and
// the summary must say so.
void tst_SimulatedOptions::benchReplacesTheFieldOnlyWithAJig()
{
    for (int test = 1; test <= SimulatedOptions::Tests; ++test) {
        for (const bool fault : {false, true}) {
            SimulatedOptions options;
            QStringList arguments{"--bench", QString::number(test), "--resistivity", "250"};
            if (fault)
                arguments.append("--bench-fault");
            QCOMPARE(options.parse(commandLine(arguments)), SimulatedOptions::Outcome::Run);
            QCOMPARE(options.usesJig(), SimulatedJigs::hasJig(test));
            const std::shared_ptr<SimulatedEnvironment> environment = options.makeEnvironment();
            QVERIFY(environment);
            // typeid applied to a reference to a polymorphic object gives its actual class. The
            // exact comparison also tells a class derived from SimulatedField apart from the
            // field, which a dynamic_cast would not.
            const SimulatedEnvironment& installed = *environment;
            QCOMPARE(typeid(installed) == typeid(SimulatedField), !SimulatedJigs::hasJig(test));
            if (!SimulatedJigs::hasJig(test)) {
                // The static_cast is valid only because the comparison above has just established
                // the exact type; QCOMPARE leaves the test when it fails.
                QCOMPARE(static_cast<const SimulatedField&>(installed).resistivity(), 250.0);
                QVERIFY(options.summary().contains(QStringLiteral("test %1 has no jig of its own").arg(test)));
            }
        }
    }
    SimulatedOptions plain;
    QCOMPARE(plain.parse(commandLine({})), SimulatedOptions::Outcome::Run);
    QVERIFY(!plain.usesJig());
    // The temporary shared_ptr lives until the end of the full expression, so the raw pointer is
    // still valid while it is checked.
    QVERIFY(dynamic_cast<SimulatedField*>(plain.makeEnvironment().get()));
}

// Checks the setup that makeInstrument() gives the program: the very environment object passed in,
// not a copy, samples sent at the receivers' rate, and no frames kept in the log.
void tst_SimulatedOptions::instrumentStandsOnTheEnvironment()
{
    SimulatedOptions options;
    QCOMPARE(options.parse(commandLine({"--noise", "0"})), SimulatedOptions::Outcome::Run);
    const std::shared_ptr<SimulatedEnvironment> environment = options.makeEnvironment();
    std::unique_ptr<SimulatedInstrument> instrument(SimulatedOptions::makeInstrument(environment));

    QCOMPARE(instrument->environment(), environment);
    QCOMPARE(instrument->samplePacing(), SamplePacing::AtRate);
    QVERIFY(!instrument->frameLog().keeping());
    // Receiver 4 carries the factor for the output current and 5 to 7 the one for input voltages,
    // so the loop begins at 5.
    QCOMPARE(instrument->receiver(4)->calibrationFactor(), SimulatedField::OutputCurrentFactor);
    for (quint8 receiver = 5; receiver <= 7; ++receiver)
        QCOMPARE(instrument->receiver(receiver)->calibrationFactor(), SimulatedField::InputVoltageFactor);
}

void tst_SimulatedOptions::summaryDescribesTheField()
{
    SimulatedOptions options;
    QCOMPARE(options.parse(commandLine({"--resistivity", "250", "--contact-of", "7=5000", "--broken", "12",
                                        "--broken", "3", "--self-potential-of", "4=-3.5", "--noise", "0.002",
                                        "--reverse-transmitter"})),
             SimulatedOptions::Outcome::Run);
    // The broken electrodes are given as 12, then 3, but have to appear as 3, 12. They come from a
    // QSet, which has no order of its own, so the text depends on sorting them.
    QCOMPARE(options.summary(),
             QStringLiteral("Simulated field: 250 ohm m; electrodes 1 m apart; contacts 1000 ohm (7: 5000 ohm); "
                            "self potentials 4: -3.5 mV; broken 3, 12; noise 0.002, seed 1; "
                            "transmitter leads reversed"));

    // Parses again with the same object: nothing from the first line may survive, neither the 250
    // ohm m nor the electrode lists nor the reversed leads. Parts without entries disappear from
    // the text instead of showing up empty.
    QCOMPARE(options.parse(commandLine({})), SimulatedOptions::Outcome::Run);
    QCOMPARE(options.summary(), QStringLiteral("Simulated field: 100 ohm m; electrodes 1 m apart; contacts 1000 ohm; "
                                               "noise 0.001, seed 1"));
}

// Creates a QCoreApplication, so no display is needed. The moc output is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SimulatedOptions)
#include "tst_simulatedoptions.moc"
