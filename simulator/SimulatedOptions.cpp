/*
 * Turns the command line into settings, and the settings into an instrument and the ground or jig
 * it stands on. One option table serves both parse(), which looks names up in it, and help(),
 * which prints it. parse() hands values to take(), whose readers check them; the first failure
 * leaves its text in m_error through refuse() and ends the parse. After Outcome::Run,
 * makeEnvironment() picks jig or field, makeInstrument() fits an instrument to it, and summary()
 * puts the same choice into words.
 */
#include "SimulatedOptions.h"

#include "SimulatedInstrument.h"
#include "SimulatedJigs.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Where the descriptions begin.
constexpr int HelpIndent = 29;

// One row of the option table; a null value tells parse() that the option is a flag. A newline in
// text starts a continuation line, which help() indents.
struct OptionText
{
    const char* name;
    // Null for an option without a value.
    const char* value;
    QString text;
};

// Six significant digits without trailing zeros: 0.001 stays 0.001, 1000000 becomes 1e+06.
QString shown(double value)
{
    return QString::number(value, 'g', 6);
}

// A new option needs more than its row: parse() takes a flag it does not name for --bench-fault,
// and take() treats an option it does not name as --bench.
const QVector<OptionText>& optionTexts()
{
    static const QVector<OptionText> texts = {
        {"--resistivity", "OHM_M",
         QStringLiteral("resistivity of the ground, ohm m (default %1)")
             .arg(shown(SimulatedField::DefaultResistivity))},
        {"--spacing", "M",
         QStringLiteral("distance between neighbouring electrodes, m (default %1)")
             .arg(shown(SimulatedField::DefaultSpacing))},
        {"--contact", "OHM",
         QStringLiteral("contact resistance of every electrode, ohm (default %1)")
             .arg(shown(SimulatedField::DefaultContactResistance))},
        {"--contact-of", "K=OHM", QStringLiteral("contact resistance of electrode K (repeatable; default --contact)")},
        {"--broken", "K", QStringLiteral("electrode K carries no current (repeatable; default none)")},
        {"--self-potential-of", "K=MV",
         QStringLiteral("self potential of electrode K (repeatable; default 10 + 2 K mV)")},
        {"--noise", "FRACTION",
         QStringLiteral("relative standard deviation of every sample, 0 for none (default %1)")
             .arg(shown(SimulatedField::DefaultNoise))},
        {"--seed", "N", QStringLiteral("seed of the noise (default %1)").arg(SimulatedField::DefaultSeed)},
        {"--reverse-transmitter", nullptr, QStringLiteral("the transmitter's leads reversed (default off)")},
        {"--bench", "N",
         QStringLiteral("the laboratory jig of test N (1..%1) in place of the field;\n"
                        "a test without a jig of its own keeps the field (default none)")
             .arg(SimulatedOptions::Tests)},
        {"--bench-fault", nullptr, QStringLiteral("the jig with its defect; only with --bench (default off)")},
        {"--help", nullptr, QStringLiteral("this text, then exit")},
    };
    return texts;
}

const OptionText* optionText(const QString& name)
{
    for (const OptionText& option : optionTexts()) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

} // namespace

// Starts from fresh defaults, so a second call keeps nothing of the first. The settings count only
// after Outcome::Run: on Error a member may already hold the refused value, as take() checks some
// values after storing them.
SimulatedOptions::Outcome SimulatedOptions::parse(const QStringList& arguments)
{
    *this = SimulatedOptions();
    for (int i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool inlineValue = false;
        const int equals = name.indexOf(QLatin1Char('='));
        // Only the first '=' splits, so --contact-of=5=2000 gives the value 5=2000. An '=' right
        // after the dashes is at index 2 and splits nothing: --=5 is reported whole as unknown.
        if (name.startsWith(QLatin1String("--")) && equals > 2) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            inlineValue = true;
        }
        const OptionText* option = optionText(name);
        if (!option) {
            refuse(QStringLiteral("unknown option \"%1\" (--help lists the options)").arg(arguments.at(i)));
            return Outcome::Error;
        }
        if (!option->value) {
            if (inlineValue) {
                refuse(QStringLiteral("%1 takes no value").arg(name));
                return Outcome::Error;
            }
            // Help ends the parse at once: arguments after it go unchecked, while an error before
            // it has already been returned.
            if (name == QLatin1String("--help"))
                return Outcome::Help;
            if (name == QLatin1String("--reverse-transmitter"))
                m_transmitterReversed = true;
            else
                m_benchFault = true;
            continue;
        }
        if (!inlineValue) {
            // Only a leading double dash marks a forgotten value: in --resistivity -5 the -5 is
            // taken as the value, and take() refuses it as negative.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                refuse(QStringLiteral("%1 needs a value (%2)").arg(name, QLatin1String(option->value)));
                return Outcome::Error;
            }
            value = arguments.at(++i);
        }
        if (!take(name, value))
            return Outcome::Error;
    }
    // Checked after the loop, so --bench-fault may stand before --bench. Here 0 can only mean that
    // no test was given, as take() refuses it as a number.
    if (m_benchFault && m_bench == 0) {
        refuse(QStringLiteral("--bench-fault needs --bench N"));
        return Outcome::Error;
    }
    return Outcome::Run;
}

QString SimulatedOptions::help()
{
    QStringList lines = {
        QStringLiteral("Usage: measurement-server-simulated [OPTION]..."),
        QStringLiteral("The measurement server on a simulated instrument. The instrument stands on a simulated field:"),
        QStringLiteral("electrode K (0..33) is relay K of hub 0, at K x spacing on the surface of a homogeneous"),
        QStringLiteral("half-space. Options take their value as the next argument or after '='."),
        QString(),
    };
    for (const OptionText& option : optionTexts()) {
        const QString usage = option.value ? QStringLiteral("%1 %2").arg(QLatin1String(option.name),
                                                                         QLatin1String(option.value))
                                           : QLatin1String(option.name);
        QString text = option.text;
        text.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(HelpIndent, QLatin1Char(' ')));
        // The negative width pads on the right: two spaces, 26 columns of usage and one space make
        // the 29 of HelpIndent. A longer usage would push its description out of line.
        lines.append(QStringLiteral("  %1 %2").arg(usage, -(HelpIndent - 3)).arg(text));
    }
    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QString jigs = SimulatedJigs::help();
    if (!jigs.isEmpty())
        text += QLatin1Char('\n') + jigs + (jigs.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"));
    return text;
}

bool SimulatedOptions::usesJig() const
{
    // A valid test without a jig is no error: makeEnvironment() then builds the field, and
    // summary() says so.
    return m_bench != 0 && SimulatedJigs::hasJig(m_bench);
}

std::shared_ptr<SimulatedField> SimulatedOptions::makeField() const
{
    auto field = std::make_shared<SimulatedField>();
    field->setResistivity(m_resistivity);
    field->setSpacing(m_spacing);
    field->setContactResistance(m_contactResistance);
    for (auto contact = m_contactResistances.cbegin(); contact != m_contactResistances.cend(); ++contact)
        field->setContactResistanceOf(contact.key(), contact.value());
    for (quint8 electrode : m_broken)
        field->setBroken(electrode);
    for (auto potential = m_selfPotentials.cbegin(); potential != m_selfPotentials.cend(); ++potential)
        field->setSelfPotentialOf(potential.key(), potential.value());
    field->setNoise(m_noise);
    field->setSeed(m_seed);
    field->setTransmitterReversed(m_transmitterReversed);
    return field;
}

std::shared_ptr<SimulatedEnvironment> SimulatedOptions::makeEnvironment() const
{
    if (usesJig()) {
        // A null jig falls through to the field, so the caller gets an environment in either case.
        if (std::shared_ptr<SimulatedEnvironment> jig = SimulatedJigs::make(m_bench, m_benchFault))
            return jig;
    }
    return makeField();
}

// The caller owns the result, which has no parent. Calls given the same environment share it, so
// instruments made one after another stand on the same ground.
SimulatedInstrument* SimulatedOptions::makeInstrument(const std::shared_ptr<SimulatedEnvironment>& environment)
{
    auto* instrument = new SimulatedInstrument;
    instrument->setEnvironment(environment);
    SimulatedField::fitReceivers(*instrument);
    // Samples come at the receivers' own rate, as on the real line.
    instrument->setSamplePacing(SamplePacing::AtRate);
    // Nothing in the program reads the frame log: kept, it would grow with
    // every task.
    instrument->frameLog().setKeeping(false);
    return instrument;
}

QString SimulatedOptions::summary() const
{
    if (usesJig())
        return QStringLiteral("Laboratory jig of test %1 in place of the field, %2")
            .arg(m_bench)
            .arg(m_benchFault ? QStringLiteral("with its defect") : QStringLiteral("without defect"));

    const auto electrodeValues = [](const QMap<quint8, double>& values, const char* unit) {
        QStringList parts;
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            parts.append(QStringLiteral("%1: %2 %3").arg(value.key()).arg(shown(value.value()), QLatin1String(unit)));
        return parts.join(QStringLiteral(", "));
    };
    QStringList parts = {
        QStringLiteral("%1 ohm m").arg(shown(m_resistivity)),
        QStringLiteral("electrodes %1 m apart").arg(shown(m_spacing)),
        QStringLiteral("contacts %1 ohm").arg(shown(m_contactResistance)),
    };
    // Extends the last part, so it must directly follow the contacts: "contacts 1000 ohm (5: 2000
    // ohm)".
    if (!m_contactResistances.isEmpty())
        parts.last() += QStringLiteral(" (%1)").arg(electrodeValues(m_contactResistances, "ohm"));
    if (!m_selfPotentials.isEmpty())
        parts.append(QStringLiteral("self potentials %1").arg(electrodeValues(m_selfPotentials, "mV")));
    if (!m_broken.isEmpty()) {
        // A QSet has no fixed order, so the numbers are sorted; the maps above already run by
        // ascending electrode.
        QList<quint8> broken = m_broken.values();
        std::sort(broken.begin(), broken.end());
        QStringList electrodes;
        for (quint8 electrode : broken)
            electrodes.append(QString::number(electrode));
        parts.append(QStringLiteral("broken %1").arg(electrodes.join(QStringLiteral(", "))));
    }
    parts.append(QStringLiteral("noise %1, seed %2").arg(shown(m_noise)).arg(m_seed));
    if (m_transmitterReversed)
        parts.append(QStringLiteral("transmitter leads reversed"));
    QString line = QStringLiteral("Simulated field: ") + parts.join(QStringLiteral("; "));
    if (m_bench != 0)
        line += QStringLiteral(" (test %1 has no jig of its own)").arg(m_bench);
    return line;
}

// The constant false lets callers write return refuse(...), or check || refuse(...), where
// refuse() runs only if the check fails.
bool SimulatedOptions::refuse(const QString& line)
{
    m_error = line;
    return false;
}

// Expects an option that parse() found in the table and that has a value. Given again, a single
// setting takes the last value, while the electrode options collect theirs.
bool SimulatedOptions::take(const QString& option, const QString& value)
{
    if (option == QLatin1String("--resistivity")) {
        if (!readNumber(option, value, m_resistivity))
            return false;
        return m_resistivity >= 0.0
               || refuse(QStringLiteral("%1: negative resistivity: %2").arg(option, value));
    }
    if (option == QLatin1String("--spacing")) {
        if (!readNumber(option, value, m_spacing))
            return false;
        // Unlike the resistivity, 0 is refused: all electrodes would share one point, and the
        // field's potentials divide by the distances between them.
        return m_spacing > 0.0 || refuse(QStringLiteral("%1: spacing not above 0: %2").arg(option, value));
    }
    if (option == QLatin1String("--contact"))
        return readResistance(option, value, m_contactResistance);
    if (option == QLatin1String("--contact-of"))
        return readElectrodeValue(option, value, true, m_contactResistances);
    if (option == QLatin1String("--broken")) {
        quint8 electrode = 0;
        if (!readElectrode(option, value, electrode))
            return false;
        m_broken.insert(electrode);
        return true;
    }
    if (option == QLatin1String("--self-potential-of"))
        return readElectrodeValue(option, value, false, m_selfPotentials);
    if (option == QLatin1String("--noise")) {
        if (!readNumber(option, value, m_noise))
            return false;
        return m_noise >= 0.0 || refuse(QStringLiteral("%1: negative noise: %2").arg(option, value));
    }
    if (option == QLatin1String("--seed")) {
        bool ok = false;
        // toUInt() also fails on overflow, so 4294967296 is refused rather than wrapped to 0.
        m_seed = value.toUInt(&ok);
        return ok || refuse(QStringLiteral("%1: not a seed from 0 to 4294967295: %2").arg(option, value));
    }
    // --bench, the last option with a value.
    bool ok = false;
    m_bench = value.toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("%1: not a test number: %2").arg(option, value));
    return (m_bench >= 1 && m_bench <= Tests)
           || refuse(QStringLiteral("%1: test %2 is outside 1..%3").arg(option, value).arg(Tests));
}

bool SimulatedOptions::readNumber(const QString& option, const QString& text, double& value)
{
    bool ok = false;
    const double read = text.toDouble(&ok);
    if (!ok || !std::isfinite(read))
        return refuse(QStringLiteral("%1: not a number: %2").arg(option, text));
    value = read;
    return true;
}

bool SimulatedOptions::readResistance(const QString& option, const QString& text, double& value)
{
    double read = 0.0;
    if (!readNumber(option, text, read))
        return false;
    if (read < 0.0)
        return refuse(QStringLiteral("%1: negative resistance: %2").arg(option, text));
    value = read;
    return true;
}

bool SimulatedOptions::readElectrode(const QString& option, const QString& text, quint8& value)
{
    bool ok = false;
    const int read = text.toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("%1: not an electrode number: %2").arg(option, text));
    // Compared as int, before the narrowing: as a quint8, 256 would become electrode 0.
    if (read < 0 || read >= SimulatedField::Electrodes)
        return refuse(QStringLiteral("%1: electrode %2 is outside 0..%3")
                          .arg(option, text)
                          .arg(SimulatedField::Electrodes - 1));
    value = quint8(read);
    return true;
}

// Splits 5=2000 into electrode 5 and 2000. With isResistance false a negative number passes, as a
// self potential may lie below 0: 3=-5 puts -5 mV on electrode 3.
bool SimulatedOptions::readElectrodeValue(const QString& option, const QString& text, bool isResistance,
                                          QMap<quint8, double>& values)
{
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return refuse(QStringLiteral("%1: expected %2: %3")
                          .arg(option, QLatin1String(optionText(option)->value), text));
    quint8 electrode = 0;
    double value = 0.0;
    const QString valueText = text.mid(equals + 1);
    // The || stops at the first failure, so a bad electrode's message is not overwritten by one
    // about the value.
    if (!readElectrode(option, text.left(equals), electrode)
        || !(isResistance ? readResistance(option, valueText, value) : readNumber(option, valueText, value)))
        return false;
    // insert() replaces, so the last value given for an electrode counts.
    values.insert(electrode, value);
    return true;
}
