#pragma once

#include <QDate>

// The program's only source of "today", so that date-dependent rules can be tested and demonstrated on
// any day.
namespace appclock {

// In order of precedence: a date set with setToday, the environment variable VELMORA_TODAY (YYYY-MM-DD),
// the system date. Throws std::runtime_error when VELMORA_TODAY is set but not a valid date, rather than
// quietly running on the real date.
QDate today();

// Fixes today's date; an invalid (default) date removes the fixed date again.
void setToday(const QDate& date);

// Fixes today's date for the lifetime of the guard and restores the previous setting afterwards.
class FixedToday {
public:
    explicit FixedToday(const QDate& date);
    ~FixedToday();
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;

private:
    QDate m_previous;
};

} // namespace appclock
