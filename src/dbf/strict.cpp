/*
 * Checks a field's raw bytes against what dBase writes for its type and turns the first bad value
 * into an error. valueProblem lets blank values through, then picks a check by field type; the
 * number and date checks return a Hungarian message, empty when the bytes pass. checkRow puts that
 * message into a dbf::Error naming the file, row, field and the bytes as shown; checkValues runs
 * checkRow over rows 1 to recordCount, skipping deleted ones.
 */
#include "strict.h"

#include "codepage852.h"
#include "error.h"
#include "table.h"

#include <QDate>
#include <algorithm>

namespace dbf {

namespace {

bool isPad(char c) {
    return c == ' ' || c == '\0';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading zeros are not significant: with width 5 and 2 decimals, "-1.50" needs 1+1+3 = 5 and
// fits, while "12.5" in width 4 with 2 decimals needs 2+3 = 5 and does not fit.
QString numberProblem(std::string_view raw, const FieldDef& f) {
    size_t i = 0;
    while (i < raw.size() && raw[i] == ' ')
        ++i;
    const bool negative = i < raw.size() && raw[i] == '-';
    if (negative)
        ++i;
    int intDigits = 0, significant = 0, fracDigits = 0;
    for (; i < raw.size() && isDigit(raw[i]); ++i) {
        ++intDigits;
        if (significant > 0 || raw[i] != '0')
            ++significant;
    }
    // Some writers put a comma as the decimal separator; the lenient reader takes it too.
    if (i < raw.size() && (raw[i] == '.' || raw[i] == ',')) {
        for (++i; i < raw.size() && isDigit(raw[i]); ++i)
            ++fracDigits;
    }
    while (i < raw.size() && raw[i] == ' ')
        ++i;
    // Trailing bytes that are not blanks, or no digit on either side of the separator (a lone "-"
    // or "."), make the value no number.
    if (i != raw.size() || intDigits + fracDigits == 0)
        return QStringLiteral("nem szám");
    // The value as dBase writes it in this field: sign, the whole digits (at least one) and the decimals.
    const int needed = (negative ? 1 : 0) + std::max(significant, 1) + (f.decimals > 0 ? f.decimals + 1 : 0);
    if (fracDigits > f.decimals || needed > f.width)
        return QStringLiteral("nem fér a mezőbe (szélessége %1, tizedesei %2)").arg(f.width).arg(f.decimals);
    return {};
}

QString dateProblem(std::string_view raw) {
    if (raw.size() != 8 || !std::all_of(raw.begin(), raw.end(), isDigit))
        return QStringLiteral("nem dátum (ÉÉÉÉHHNN)");
    const auto part = [&](size_t from, size_t length) {
        int v = 0;
        for (size_t k = from; k < from + length; ++k)
            v = v * 10 + (raw[k] - '0');
        return v;
    };
    // QDate rejects an impossible month or day, such as month 13 or day 31 of a 30-day month.
    if (!QDate(part(0, 4), part(4, 2), part(6, 2)).isValid())
        return QStringLiteral("nem létező dátum");
    return {};
}

// The bytes as a clerk can read them in a message: control bytes shown as '?'.
QString shown(std::string_view raw) {
    QString text = cp852::decode(raw);
    for (QChar& c : text) {
        if (c.unicode() < 0x20)
            c = u'?';
    }
    return text;
}

} // namespace

QString valueProblem(std::string_view raw, const FieldDef& field) {
    // Blanks or NULs only, the empty view included, mean an empty value for every type.
    if (std::all_of(raw.begin(), raw.end(), isPad))
        return {};
    switch (field.type) {
    case FieldType::Numeric:
    case FieldType::Float:
        return numberProblem(raw, field);
    case FieldType::Date:
        return dateProblem(raw);
    case FieldType::Logical:
        // Only a single byte passes, and '?' is accepted as well as the letters.
        if (raw.size() == 1 && std::string_view("TtFfYyNn?").find(raw[0]) != std::string_view::npos)
            return {};
        return QStringLiteral("nem logikai érték");
    case FieldType::Character:
    case FieldType::Memo:
        break;
    }
    return {};
}

void checkRow(const RecordView& row, uint32_t recno, const QString& fileName, const std::vector<int>& fields) {
    const Schema& schema = row.schema();
    const auto check = [&](int i) {
        const FieldDef& f = schema.at(i);
        const std::string_view raw = row.raw(i);
        const QString problem = valueProblem(raw, f);
        if (!problem.isEmpty())
            throw Error(QStringLiteral("A(z) %1 állomány %2. sorában a(z) %3 mező értéke („%4”) %5")
                            .arg(fileName)
                            .arg(recno)
                            .arg(f.name, shown(raw), problem));
    };
    if (fields.empty()) {
        for (int i = 0; i < schema.count(); ++i)
            check(i);
    } else {
        for (const int i : fields)
            check(i);
    }
}

void checkValues(const Table& table, const QString& fileName, const std::vector<int>& fields) {
    const uint32_t count = table.recordCount();
    // Record numbers are 1-based, so the loop runs through count inclusive.
    for (uint32_t r = 1; r <= count; ++r) {
        const RecordView row = table.record(r);
        if (!row.deleted())
            checkRow(row, r, fileName, fields);
    }
}

} // namespace dbf
