/*
 * Gives the program its date: a fixed date set in this process first, then VELMORA_TODAY, then the
 * system clock. setToday and FixedToday both write the one shared variable that today() reads
 * first.
 */
#include "clock.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace appclock {

namespace {

QDate fixed; // invalid: not fixed

QDate fromEnvironment() {
    const QString value = qEnvironmentVariable("VELMORA_TODAY");
    if (value.isEmpty())
        return {};
    // Exactly YYYY-MM-DD; QDate's own parser would also take single-digit months and days.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // A month written with one digit fails the pattern; an impossible day, such as the 30th of
    // February, matches the pattern but not QDate. Both throw.
    const QDate date = shape.match(value).hasMatch() ? QDate::fromString(value, Qt::ISODate) : QDate();
    if (!date.isValid())
        throw std::runtime_error("VELMORA_TODAY must be a date written YYYY-MM-DD, not \"" + value.toStdString() +
                                 "\"");
    return date;
}

} // namespace

QDate today() {
    if (fixed.isValid())
        return fixed;
    // Unless a date is fixed, the environment variable is read again on every call.
    if (const QDate date = fromEnvironment(); date.isValid())
        return date;
    return QDate::currentDate();
}

void setToday(const QDate& date) {
    fixed = date;
}

// The guard keeps the earlier value, so nested guards unwind in reverse order back to the original
// setting.
FixedToday::FixedToday(const QDate& date) : m_previous(fixed) {
    fixed = date;
}

FixedToday::~FixedToday() {
    fixed = m_previous;
}

} // namespace appclock
