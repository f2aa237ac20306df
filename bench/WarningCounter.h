#pragma once

#include <QString>

// While it lives, counts the warnings the server writes instead of letting
// them through: a flood of the same warning would bury the figures. Keeps
// the first and the last text so that the output still says what they were.
class WarningCounter
{
public:
    WarningCounter();
    ~WarningCounter();

    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;

    int count() const;
    QString first() const;
    QString last() const;
};
