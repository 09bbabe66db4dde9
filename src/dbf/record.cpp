/*
 * Converts between the fixed-width, code page 852 byte fields of a dBase record and Qt values.
 * Readers trim padding and parse the bytes tolerantly. Writers always fill the field's full width
 * and throw dbf::Error when a value will not fit. The writers call one another: a number or date
 * aimed at a character field is turned into text and goes through writeText, while text aimed at a
 * date or numeric field is parsed and then written by writeDate or writeNumber. RecordView reads
 * one record's fields through the schema's offsets and widths, using the same codec functions.
 */
#include "record.h"

#include "codepage852.h"
#include "decimal.h"
#include "error.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dbf {

namespace codec {

namespace {

bool isPad(char c) {
    return c == ' ' || c == '\0';
}

QDate dateFromText(QStringView text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    if (digits.size() != 8)
        return {};
    // Only the digits count, so "YYYY.MM.DD" and "YYYYMMDD" both give eight digits, split 4/2/2.
    // Any other digit count gives an invalid date, and QDate rejects an impossible month or day.
    return QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
}

[[noreturn]] void doesNotFit(const FieldDef& f, const QString& value) {
    throw Error(QStringLiteral("A(z) %1 érték nem fér a(z) %2 mezőbe (szélessége %3, tizedesei %4)")
                    .arg(value, f.name)
                    .arg(f.width)
                    .arg(f.decimals));
}

} // namespace

std::string_view trimmed(std::string_view raw, FieldType type) {
    size_t end = raw.size();
    // Trailing blanks and NULs are always dropped. Leading ones are dropped only for non-character
    // types, because a character field's leading spaces are part of its text.
    while (end > 0 && isPad(raw[end - 1]))
        --end;
    size_t begin = 0;
    if (type != FieldType::Character) {
        while (begin < end && isPad(raw[begin]))
            ++begin;
    }
    return raw.substr(begin, end - begin);
}

bool isBlank(std::string_view raw) {
    for (const char c : raw) {
        if (!isPad(c))
            return false;
    }
    return true;
}

double parseNumber(std::string_view raw, bool* ok) {
    // Whole numbers, the common case, without the general parser.
    {
        size_t i = 0;
        while (i < raw.size() && raw[i] == ' ')
            ++i;
        bool negative = false;
        if (i < raw.size() && raw[i] == '-') {
            negative = true;
            ++i;
        }
        const size_t digitsFrom = i;
        int64_t v = 0;
        // Fast path: leading spaces, an optional minus sign, then digits up to the end of the
        // field, at most 18 of them so v stays within int64. For example, "  -42" gives -42 here.
        // A decimal point, a trailing blank, a 19th digit or no digits at all leaves i short of
        // the end, and the general parse below handles it.
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && i - digitsFrom < 18)
            v = v * 10 + (raw[i++] - '0');
        if (i == raw.size() && i > digitsFrom) {
            if (ok)
                *ok = true;
            return negative ? -double(v) : double(v);
        }
    }
    const std::string_view t = trimmed(raw, FieldType::Numeric);
    double value = 0;
    bool good = false;
    if (!t.empty()) {
        const char* first = t.data();
        const char* last = t.data() + t.size();
        if (*first == '+')
            ++first;
        // Some writers put a comma as the decimal separator.
        char buffer[64];
        // The comma is replaced only in a copy, and only when the trimmed text fits the 64-byte
        // buffer. A longer text containing a comma reaches from_chars unchanged and fails there.
        if (t.size() < sizeof buffer && std::memchr(first, ',', size_t(last - first))) {
            const size_t n = size_t(last - first);
            std::memcpy(buffer, first, n);
            for (size_t i = 0; i < n; ++i) {
                if (buffer[i] == ',')
                    buffer[i] = '.';
            }
            first = buffer;
            last = buffer + n;
        }
        const auto result = std::from_chars(first, last, value);
        // The whole text must parse. A partial parse, or a field of '*' overflow marks, reads as 0
        // with ok false.
        good = result.ec == std::errc() && result.ptr == last;
        if (!good)
            value = 0;
    }
    if (ok)
        *ok = good;
    return value;
}

QDate parseDate(std::string_view raw) {
    // A field shorter than eight bytes, or one that is all blank, gives an invalid date. Otherwise
    // the first eight bytes must all be digits and are read as 4, 2 and 2 digits.
    if (raw.size() < 8 || isBlank(raw))
        return {};
    int parts[3] = {0, 0, 0};
    const int lengths[3] = {4, 2, 2};
    size_t pos = 0;
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i, ++pos) {
            const char c = raw[pos];
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

void writeBlank(char* out, const FieldDef& f) {
    std::memset(out, ' ', size_t(f.width));
}

void writeText(char* out, const FieldDef& f, QStringView text) {
    switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo:
    case FieldType::Logical: {
        std::string bytes;
        QChar bad;
        if (!cp852::encodeExact(text, bytes, &bad))
            throw Error(QStringLiteral("A(z) %1 mezőbe nem írható a(z) „%2” (U+%3) karakter: nincs a 852-es kódlapon")
                            .arg(f.name, QString(bad))
                            .arg(bad.unicode(), 4, 16, QLatin1Char('0')));
        // Character fields are cut to their width as every dBase tool does; trailing blanks do not count.
        std::string_view view(bytes);
        // Only trailing spaces beyond the width may be dropped. "AB  " fits a two-byte field,
        // while "ABC" throws.
        while (view.size() > size_t(f.width) && view.back() == ' ')
            view.remove_suffix(1);
        if (view.size() > size_t(f.width))
            doesNotFit(f, text.toString());
        std::memset(out, ' ', size_t(f.width));
        std::memcpy(out, view.data(), view.size());
        return;
    }
    case FieldType::Date:
        if (text.trimmed().isEmpty()) {
            writeBlank(out, f);
            return;
        }
        {
            const QDate d = dateFromText(text);
            if (!d.isValid())
                throw Error(QStringLiteral("A(z) %1 nem érvényes dátum a(z) %2 mezőbe").arg(text, f.name));
            writeDate(out, f, d);
        }
        return;
    case FieldType::Numeric:
    case FieldType::Float: {
        const QString t = text.trimmed().toString();
        if (t.isEmpty()) {
            writeBlank(out, f);
            return;
        }
        bool ok = false;
        // A comma decimal separator is accepted here too. The parsed value is then rounded and
        // laid out by writeNumber.
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("A(z) %1 nem szám a(z) %2 mezőbe").arg(t, f.name));
        writeNumber(out, f, v);
        return;
    }
    }
}

void writeNumber(char* out, const FieldDef& f, double value) {
    if (f.type == FieldType::Character) {
        // A number bound for a character field is written as its rounded decimal text,
        // left-aligned and padded like any other text.
        writeText(out, f, QString::fromLatin1(roundDecimal(value, f.decimals)));
        return;
    }
    const std::string text = roundDecimal(value, f.decimals);
    // The rounded text must fit the width whole. It is then right-aligned: a three-character text
    // in a five-byte field gets two leading spaces.
    if (text.empty() || text.size() > size_t(f.width))
        doesNotFit(f, text.empty() ? QString::number(value) : QString::fromLatin1(text));
    std::memset(out, ' ', size_t(f.width) - text.size());
    std::memcpy(out + f.width - int(text.size()), text.data(), text.size());
}

void writeDate(char* out, const FieldDef& f, const QDate& date) {
    if (f.type != FieldType::Date) {
        // A date bound for a non-date field becomes dotted text, which writeText then encodes and
        // fits to the width.
        writeText(out, f, date.toString(QStringLiteral("yyyy.MM.dd")));
        return;
    }
    if (!date.isValid()) {
        writeBlank(out, f);
        return;
    }
    if (date.year() < 1 || date.year() > 9999)
        doesNotFit(f, date.toString(Qt::ISODate));
    char buffer[16];
    // Only eight bytes are copied. The year check keeps %04d at four digits, so the buffer holds
    // exactly YYYYMMDD plus its terminator.
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", date.year(), date.month(), date.day());
    std::memcpy(out, buffer, 8);
}

void writeValue(char* out, const FieldDef& f, const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        writeBlank(out, f);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        writeDate(out, f, value.toDate());
        return;
    case QMetaType::QDateTime:
        writeDate(out, f, value.toDateTime().date());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // A character field takes QVariant's own text of the number rather than roundDecimal's
        // rounding.
        if (f.type == FieldType::Character) {
            writeText(out, f, value.toString());
            return;
        }
        writeNumber(out, f, value.toDouble());
        return;
    default:
        writeText(out, f, value.toString());
        return;
    }
}

} // namespace codec

std::string_view RecordView::raw(int field) const {
    const FieldDef& f = m_schema->at(field);
    return std::string_view(m_data + f.offset, size_t(f.width));
}

QString RecordView::text(int field) const {
    const FieldDef& f = m_schema->at(field);
    if (f.type == FieldType::Date) {
        const QDate d = date(field);
        return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString();
    }
    return cp852::decode(codec::trimmed(raw(field), f.type));
}

void RecordView::text(int field, QString& out) const {
    const FieldDef& f = m_schema->at(field);
    if (f.type == FieldType::Date) {
        out = text(field);
        return;
    }
    const std::string_view t = codec::trimmed(raw(field), f.type);
    // The buffer is resized in place and filled byte by byte, so a buffer reused across records
    // avoids a fresh allocation each time.
    out.resize(qsizetype(t.size()));
    QChar* dst = out.data();
    for (const char c : t)
        *dst++ = cp852::toUnicode(static_cast<unsigned char>(c));
}

double RecordView::number(int field) const {
    return codec::parseNumber(raw(field));
}

QDate RecordView::date(int field) const {
    return codec::parseDate(raw(field));
}

QVariant RecordView::value(int field) const {
    const FieldDef& f = m_schema->at(field);
    const std::string_view r = raw(field);
    if (codec::isBlank(r))
        return {};
    switch (f.type) {
    case FieldType::Date: {
        const QDate d = codec::parseDate(r);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        bool ok = false;
        const double v = codec::parseNumber(r, &ok);
        if (!ok)
            return {};
        // With no decimals, a magnitude below 9e15 is held exactly by a double and is returned as
        // qlonglong. Larger values stay double.
        if (f.decimals == 0 && std::abs(v) < 9.0e15)
            return QVariant(qlonglong(std::llround(v)));
        return QVariant(v);
    }
    default:
        return QVariant(cp852::decode(codec::trimmed(r, f.type)));
    }
}

} // namespace dbf
