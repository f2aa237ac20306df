/*
 * Prints the report to standard output and keeps the current heading in shared state, so that a
 * shortfall is booked under the benchmark whose heading came last. A heading must therefore
 * precede a benchmark's shortfalls, and the list they leave behind decides the exit status in
 * main.
 */
#include "BenchOutput.h"

#include <QTextStream>

#include <cstdio>

namespace BenchOutput {

namespace {

// Written on the main thread only, as every line is.
QString currentHeading;
QStringList headingsWithShortfall;

} // namespace

void line(const QString& text)
{
    QTextStream out(stdout);
    out << text << '\n';
    out.flush();
}

void heading(const QString& text)
{
    currentHeading = text;
    line();
    line(text);
}

void figure(const QString& name, const QString& value)
{
    line(QStringLiteral("  %1: %2").arg(name, value));
}

void shortfall(const QString& text)
{
    line(text);
    std::fprintf(stderr, "measurement-benchmarks: %s: %s\n", qPrintable(currentHeading),
                 qPrintable(text.trimmed()));
    std::fflush(stderr);
    // A heading enters the list once, however many shortfalls follow it: two under one heading
    // still give one entry.
    if (!headingsWithShortfall.contains(currentHeading))
        headingsWithShortfall.append(currentHeading);
}

QStringList headingsWithShortfalls()
{
    return headingsWithShortfall;
}

QString milliseconds(double nanoseconds)
{
    return QStringLiteral("%1 ms").arg(nanoseconds / 1.0e6, 0, 'f', 3);
}

QString microseconds(double nanoseconds)
{
    return QStringLiteral("%1 us").arg(nanoseconds / 1.0e3, 0, 'f', 1);
}

QString kibibytes(qint64 kibibytes)
{
    return QStringLiteral("%1 KiB").arg(kibibytes);
}

} // namespace BenchOutput
