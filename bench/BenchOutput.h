#pragma once

#include <QString>
#include <QStringList>

// Every figure goes to standard output line by line, flushed at once, so a
// run that hangs still shows what it had measured.
namespace BenchOutput {

void line(const QString& text = QString());
// Also begins a benchmark: a shortfall after it is that benchmark's.
void heading(const QString& text);
// "  name: value" with the value already carrying its unit.
void figure(const QString& name, const QString& value);

// What the benchmark could not measure, or a task it sent that was not
// answered: a line of the output (indented by the caller), and on standard
// error with the benchmark's heading, as it makes the run fail.
void shortfall(const QString& text);
// The headings of the benchmarks with a shortfall, in their order.
QStringList headingsWithShortfalls();

QString milliseconds(double nanoseconds);
QString microseconds(double nanoseconds);
QString kibibytes(qint64 kibibytes);

} // namespace BenchOutput
