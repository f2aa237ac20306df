#pragma once

#include <QString>

// Every figure goes to standard output line by line, flushed at once, so a
// run that hangs still shows what it had measured.
namespace BenchOutput {

void line(const QString& text = QString());
void heading(const QString& text);
// "  name: value" with the value already carrying its unit.
void figure(const QString& name, const QString& value);

QString milliseconds(double nanoseconds);
QString microseconds(double nanoseconds);
QString kibibytes(qint64 kibibytes);

} // namespace BenchOutput
