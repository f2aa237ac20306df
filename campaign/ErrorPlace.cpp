/*
 * Keeps the first line and, from the second, the first and last fields; a second line without ", "
 * stays whole.
 */
#include "ErrorPlace.h"

#include <QStringList>

QString errorPlace(const QString& errorString)
{
    const QString title = errorString.section(QLatin1Char('\n'), 0, 0);
    const QStringList fields = errorString.section(QLatin1Char('\n'), 1, 1).split(QStringLiteral(", "));
    if (fields.size() < 2)
        return title + QLatin1Char('\n') + fields.value(0);
    return title + QLatin1Char('\n') + fields.first() + QStringLiteral(", ") + fields.last();
}
