#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace dbf {

enum class FieldType : char {
    Character = 'C',
    Date = 'D',
    Numeric = 'N',
    Float = 'F',
    Logical = 'L',
    Memo = 'M',
};

struct FieldDef {
    QString name; // upper-case as stored, at most 10 characters
    FieldType type = FieldType::Character;
    int width = 0;
    int decimals = 0;
    int offset = 0;       // byte offset inside the record; the deletion flag is byte 0
    bool indexed = false; // descriptor byte 31 (production index tag flag)
};

// Field layout of a table; lookup by name ignores case.
class Schema {
public:
    Schema() = default;
    // Computes offsets and the record length from the widths (1 byte deletion flag first).
    explicit Schema(std::vector<FieldDef> fields);
    // Keeps the offsets given (as read from a file) and the record length given.
    Schema(std::vector<FieldDef> fields, int recordLength);

    const std::vector<FieldDef>& fields() const { return m_fields; }
    std::vector<FieldDef>& fields() { return m_fields; }
    int count() const { return int(m_fields.size()); }
    const FieldDef& at(int i) const { return m_fields[size_t(i)]; }
    int recordLength() const { return m_recordLength; }
    int indexOf(QStringView name) const; // -1 when absent
    int require(QStringView name) const; // throws dbf::Error when absent

private:
    std::vector<FieldDef> m_fields;
    int m_recordLength = 1;
};

// Short field definitions for layouts written in code: C(name, width), D(name), N(name, width, decimals).
namespace fields {
inline FieldDef C(const char* name, int width) {
    return {QString::fromLatin1(name), FieldType::Character, width, 0};
}
inline FieldDef D(const char* name) {
    return {QString::fromLatin1(name), FieldType::Date, 8, 0};
}
inline FieldDef N(const char* name, int width, int decimals = 0) {
    return {QString::fromLatin1(name), FieldType::Numeric, width, decimals};
}
} // namespace fields

} // namespace dbf
