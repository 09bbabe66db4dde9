/*
 * Turns values into report texts with fixed separators. roundedDigits() is the common core: it
 * rounds a number once and splits it into whole and fraction digits, which grouped() and
 * signedText() then shape. delphi() parses a single Format specifier and hands it to formatted();
 * mask() reads a FormatFloat mask into counts of forced and optional places before using the same
 * digits.
 */
#include "format.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace band::format {

namespace {

// A non-negative number rounded half away from zero to `decimals` places, as its digits.
struct Digits {
    bool negative = false;
    QString whole;    // at least one digit
    QString fraction; // exactly `decimals` digits
    bool isZero() const {
        for (QChar c : whole + fraction)
            if (c != QLatin1Char('0'))
                return false;
        return true;
    }
};

// Example: 1.25 at one decimal scales to 12.5, llroundl rounds it to 13, giving whole "1" and
// fraction "3". Below 9e18 the scaled value fits llroundl's result; beyond that, and for infinity
// or NaN, Qt's fixed formatting supplies the digits instead.
Digits roundedDigits(double value, int decimals) {
    Digits d;
    d.negative = std::signbit(value);
    const long double scaled = std::fabs(static_cast<long double>(value)) * std::pow(10.0L, decimals);
    QString all;
    if (std::isfinite(value) && scaled < 9.0e18L) {
        all = QString::number(static_cast<qulonglong>(std::llroundl(scaled)));
    } else {
        all = QString::number(std::fabs(value), 'f', decimals);
        all.remove(QLatin1Char('.'));
    }
    // Too few digits are zero-padded so the whole part keeps one digit: 0.5 at two decimals gives
    // "50", padded to "050", whole "0", fraction "50".
    if (all.size() <= decimals)
        all = all.rightJustified(decimals + 1, QLatin1Char('0'));
    d.whole = all.left(all.size() - decimals);
    d.fraction = all.right(decimals);
    return d;
}

QString grouped(const QString& whole) {
    QString out;
    out.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three:
        // "1234567" becomes "1 234 567", with no-break spaces.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += kGroupSeparator;
        out += whole[i];
    }
    return out;
}

QString signedText(const Digits& d, const QString& body) {
    // signbit also marks -0.0, so a minus shows only when some digit is non-zero; -0.004 at two
    // decimals prints "0,00".
    return d.negative && !d.isZero() ? QLatin1Char('-') + body : body;
}

QString formatted(QChar type, bool hasPrecision, int precision, double value) {
    switch (type.toLower().unicode()) {
    case 'n':
    case 'f': {
        const int decimals = hasPrecision ? precision : 2;
        const Digits d = roundedDigits(value, decimals);
        QString body = type.toLower() == QLatin1Char('n') ? grouped(d.whole) : d.whole;
        if (decimals > 0)
            body += QLatin1Char(',') + d.fraction;
        return signedText(d, body);
    }
    case 'd': {
        const Digits d = roundedDigits(value, 0);
        // The zero padding goes inside the sign: "%.3d" gives "-007" for -7.
        return signedText(d, d.whole.rightJustified(hasPrecision ? precision : 0, QLatin1Char('0')));
    }
    }
    throw std::invalid_argument("unknown number format type");
}

} // namespace

QString text(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // At most 15 significant digits, then the point turned into a comma: 0.1 prints "0,1".
        return QString::number(value.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    case QMetaType::QDate:
        return date(value.toDate());
    case QMetaType::QDateTime:
        return dateTime(value.toDateTime());
    default:
        return value.toString();
    }
}

QString delphi(const QString& def, double value) {
    // Groups: 1 the "-" flag, 2 the width, 3 the precision, 4 the type.
    static const QRegularExpression specifier(QStringLiteral("%(-)?([0-9]+)?(?:\\.([0-9]+))?([ndfNDF])"));
    QString out;
    bool done = false;
    for (qsizetype i = 0; i < def.size(); ++i) {
        if (def[i] != QLatin1Char('%')) {
            out += def[i];
            continue;
        }
        if (i + 1 < def.size() && def[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        const QRegularExpressionMatch m =
            specifier.match(def, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        // Only one specifier per pattern; a second one, or a "%" that does not start a valid one,
        // throws.
        if (!m.hasMatch() || done)
            throw std::invalid_argument("unsupported format pattern: " + def.toStdString());
        const int width = m.captured(2).toInt();
        // Example "%8.1n Ft" with 1234.56: rounded to 12346, grouped into "1 234,6", padded to
        // eight as " 1 234,6", then " Ft" is copied after it.
        const QString number = formatted(m.captured(4)[0], m.hasCaptured(3), m.captured(3).toInt(), value);
        out += m.hasCaptured(1) ? number.leftJustified(width, QLatin1Char(' '))
                                : number.rightJustified(width, QLatin1Char(' '));
        // capturedEnd is one past the specifier; the loop's ++i steps onto it.
        i = m.capturedEnd() - 1;
        done = true;
    }
    if (!done)
        throw std::invalid_argument("format pattern without a number: " + def.toStdString());
    return out;
}

QString mask(const QString& mask, const double value) {
    const auto isPlace = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < mask.size(); ++i)
        if (isPlace(mask[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return mask;

    // Forced whole digits count from the first "0"; forced decimals up to the last "0".
    int wholeForced = 0, fractionPlaces = 0, fractionForced = 0;
    bool grouping = false, inFraction = false, forcedSeen = false;
    // Example "# ##0.00": the "#"s before the first "0" are optional, so wholeForced is 1, the
    // blank turns grouping on, and fractionPlaces and fractionForced are both 2; 1234.5 then
    // prints "1 234,50".
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('.') && !inFraction) {
            inFraction = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
            grouping = grouping || !inFraction;
        } else if (isPlace(c) && !inFraction) {
            forcedSeen = forcedSeen || c == QLatin1Char('0');
            if (forcedSeen)
                ++wholeForced;
        } else if (isPlace(c)) {
            ++fractionPlaces;
            if (c == QLatin1Char('0'))
                fractionForced = fractionPlaces;
        }
    }

    const Digits d = roundedDigits(value, fractionPlaces);
    QString whole = d.whole;
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // A zero whole part is emptied so "#" places print nothing; forced "0" places refill it with
    // zeros next.
    if (whole == QLatin1String("0"))
        whole.clear();
    whole = whole.rightJustified(wholeForced, QLatin1Char('0'));
    QString fraction = d.fraction;
    // Zeros beyond the last forced decimal are dropped: "0.0#" prints 2.5 as "2,5".
    while (fraction.size() > fractionForced && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString body = grouping ? grouped(whole) : whole;
    if (!fraction.isEmpty())
        body += QLatin1Char(',') + fraction;
    // A value that prints nothing gets no sign either.
    if (!body.isEmpty())
        body = signedText(d, body);
    return mask.left(first) + body + mask.mid(last + 1);
}

QString date(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

QString time(const QTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString dateTime(const QDateTime& dateTime) {
    return dateTime.isValid() ? date(dateTime.date()) + QLatin1Char(' ') + time(dateTime.time()) : QString();
}

} // namespace band::format
