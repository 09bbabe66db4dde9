/*
 * Implements the shared validators and text helpers. parseDate accepts only the strict
 * "YYYY.MM.DD" shape, and datumjo, honapnapja and checkDate build on it. Range checks compare the
 * fixed-width date texts directly. The validators that report call ui::error once for each check
 * that fails, so one entry can raise several messages. keres and dbffejjavit pass work to the dbf
 * engine, and keres turns its errors into false.
 */
#include "kozos.h"

#include "clock.h"
#include "messages.h"

#include "dbf/error.h"
#include "dbf/header.h"
#include "dbf/table.h"

#include <QDate>
#include <QDir>

#include <algorithm>

namespace kozos {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "YYYY.MM.DD" with every digit in place; anything else, or a day that does not exist, gives a null date.
QDate parseDate(const QString& text) {
    // The dots must sit at positions 4 and 7 and the text must be exactly ten characters long.
    if (text.size() != 10 || text[4] != u'.' || text[7] != u'.')
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isAsciiDigit(text[i]))
            return {};
    }
    // QDate turns a month outside 1..12, or a day such as the 31st of a 30-day month, into an
    // invalid date.
    return QDate(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
}

// The three checks shared by both date validators. All of them run, so a bad entry may show two messages.
bool checkDate(const QString& date, const QString& currentPeriod, const QString& lowerBound,
               const QString& lowerBoundMessage) {
    bool ok = true;
    if (!datumjo(date)) {
        ui::error(QStringLiteral("Érvénytelen dátum!!"));
        ok = false;
    }
    // Comparing texts works only because both sides share the fixed width; an invalid date is
    // still compared and can add a second message.
    if (date < lowerBound) {
        ui::error(lowerBoundMessage);
        ok = false;
    }
    const int days = honapnapja(currentPeriod);
    // Messages already shown stay, but the upper-bound check is skipped.
    if (days == 0)
        return false; // no current period to compare with; the caller's state is broken, not the entry
    // The bound is the last day of the period: a 30-day period P gives "P.30". QString::number
    // always gives two digits here, because days is at least 28.
    if (date > currentPeriod + u'.' + QString::number(days)) {
        ui::error(QStringLiteral("Nem adhat meg az elszámolási időszakot követő dátumot!"));
        ok = false;
    }
    return ok;
}

} // namespace

bool ures(const QString& text) {
    // A character counts as blank only when it is a space, NUL or U+00FF.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u' ' || c == QChar(0) || c == QChar(0x00FF); });
}

bool kotelezo(const QString& text) {
    if (!ures(text))
        return true;
    ui::error(QStringLiteral("A mező kitöltése kötelező!"));
    return false;
}

bool tajjo(const QString& text) {
    if (ures(text))
        return true;
    // The text needs at least nine characters, all of them digits; only the first nine take part,
    // so extra trailing digits are not checked.
    if (text.size() < 9 || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return false;
    int sum = 0;
    // Digits 12345678 give 3+14+9+28+15+42+21+56 = 188, and 188 % 10 = 8, so "123456788" passes.
    for (int i = 0; i < 8; ++i)
        sum += (text[i].unicode() - u'0') * (i % 2 == 0 ? 3 : 7);
    return text[8].unicode() - u'0' == sum % 10;
}

bool datumjo(const QString& text) {
    return parseDate(text).isValid();
}

bool idoszakjo(const QString& period) {
    // The ".01" is appended so that datumjo checks the month as a real date.
    const QString first = period + QStringLiteral(".01");
    bool ok = true;
    if (!datumjo(first)) {
        ui::error(QStringLiteral("Érvénytelen időszak!!"));
        ok = false;
    }
    // The comparison is strict, so 1999.05 fails and 1999.06 is the first period that passes.
    if (!(first > QStringLiteral("1999.05.01"))) {
        ui::error(QStringLiteral("Nem adhat meg 1999.06 előtti időszakot!"));
        ok = false;
    }
    // The current month passes, because its first day is never after today; a later month's first
    // day always is.
    if (first > appclock::today().toString(QStringLiteral("yyyy.MM.dd"))) {
        ui::error(QStringLiteral("Nem adhat meg előre időszakot!"));
        ok = false;
    }
    return ok;
}

bool datumell(const QString& date, const QString& currentPeriod) {
    return checkDate(date, currentPeriod, QStringLiteral("1895.01.01"),
                     QStringLiteral("Hibás dátum! 1895 előtti nem lehet!"));
}

bool datumell96(const QString& date, const QString& currentPeriod) {
    return checkDate(date, currentPeriod, QStringLiteral("1996.10.01"),
                     QStringLiteral("Hibás dátum! 1996.10.01 előtti nem lehet!"));
}

int honapnapja(const QString& period) {
    const QDate first = parseDate(period + QStringLiteral(".01"));
    return first.isValid() ? first.daysInMonth() : 0;
}

bool zkodell(const QString& code, int kind) {
    constexpr int careFactor = 6;
    const bool zCode = code.startsWith(u'Z');
    if (zCode && kind != careFactor) {
        ui::error(QStringLiteral("Nem lehet \"Z\"-s kódot beírni!"));
        return false;
    }
    if (!zCode && kind == careFactor) {
        ui::error(QStringLiteral("Csak \"Z\"-s kódot beírni!"));
        return false;
    }
    return true;
}

bool benne(const QString& character, const QString& set) {
    // Empty or multi-character text is false even when its characters are in the set.
    return character.size() == 1 && set.contains(character[0]);
}

QString ketjegyu(int number) {
    const QString digits = QString::number(number);
    return number < 10 ? u'0' + digits : digits;
}

QString jobbratolt(const QString& text, int width, const QString& filler) {
    if (width <= 0)
        return {};
    // A filler of several characters can overshoot, so the result is cut again: jobbratolt("ab",
    // 5, "xy") builds "abxyxy" and returns "abxyx".
    const QString fill = filler.isEmpty() ? QStringLiteral(" ") : filler;
    QString result = text.left(width);
    while (result.size() < width)
        result += fill;
    return result.left(width);
}

QString balratolt(const QString& text, int width, const QString& filler) {
    if (width <= 0)
        return {};
    const QString fill = filler.isEmpty() ? QStringLiteral(" ") : filler;
    // Only whole copies are added: balratolt("ab", 5, "xy") takes (5 - 2) / 2 = 1 copy and returns
    // "xyab", one character short of the width. A text longer than the width gets no copies and
    // keeps only its first width characters.
    const qsizetype copies = std::max<qsizetype>(0, (width - text.size()) / fill.size());
    return (fill.repeated(copies) + text.left(width)).left(width);
}

QString SureDir(const QString& directory) {
    // Qt accepts '/' on every platform, so a path already ending in it needs nothing more.
    if (directory.endsWith(QDir::separator()) || directory.endsWith(u'/'))
        return directory;
    return directory + QDir::separator();
}

bool keres(const QString& fieldNames, const QString& value, dbf::Table& table) {
    try {
        // The number of fields is the number of semicolons plus one.
        const qsizetype fields = fieldNames.count(QLatin1Char(';')) + 1;
        std::vector<QVariant> values;
        // With one field the whole value is searched for, even when it contains a semicolon.
        if (fields == 1) {
            values.emplace_back(value);
        } else {
            // Several fields take the value split the same way.
            for (const QString& part : value.split(QLatin1Char(';')))
                values.emplace_back(part);
        }
        return table.locate(fieldNames, values);
    } catch (const dbf::Error&) {
        return false;
    }
}

void dbffejjavit(const QString& path) {
    dbf::clearIndexFlag(path);
}

} // namespace kozos
