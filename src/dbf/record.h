#pragma once

#include "field.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <string>
#include <string_view>

namespace dbf {

// Conversions between field bytes and values. Dates are YYYYMMDD, blank when empty; numbers are
// right-aligned with the field's decimals.
namespace codec {

// Field bytes without trailing (character) or surrounding (numeric, date) blanks and NULs.
std::string_view trimmed(std::string_view raw, FieldType type);
bool isBlank(std::string_view raw);
// Tolerant numeric parse: blanks, NULs and '*' (overflow marks) read as 0 with ok = false.
double parseNumber(std::string_view raw, bool* ok = nullptr);
QDate parseDate(std::string_view raw); // invalid QDate for blank or unreadable dates

// Writers fill exactly `width` bytes of `out`; they throw dbf::Error when the value does not fit.
void writeText(char* out, const FieldDef& f, QStringView text);
void writeNumber(char* out, const FieldDef& f, double value);
void writeDate(char* out, const FieldDef& f, const QDate& date);
void writeBlank(char* out, const FieldDef& f);
// QVariant: null/empty clears; QDate for dates; text "YYYY.MM.DD" or "YYYYMMDD" for dates; numbers
// from int/double or text.
void writeValue(char* out, const FieldDef& f, const QVariant& value);

} // namespace codec

// A read-only view of one record's bytes.
class RecordView {
public:
    RecordView(const Schema& schema, const char* data) : m_schema(&schema), m_data(data) {}

    const Schema& schema() const { return *m_schema; }
    const char* data() const { return m_data; }
    bool deleted() const { return m_data[0] == '*'; }

    std::string_view raw(int field) const;
    bool isBlank(int field) const { return codec::isBlank(raw(field)); }
    QString text(int field) const;            // character fields without trailing blanks; others as trimmed text
    void text(int field, QString& out) const; // the same into a buffer the caller reuses
    double number(int field) const;
    QDate date(int field) const;
    // Null for a blank field; QString, qlonglong (no decimals), double or QDate otherwise.
    QVariant value(int field) const;

private:
    const Schema* m_schema;
    const char* m_data;
};

} // namespace dbf
