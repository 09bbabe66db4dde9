/*
 * Lays out a table's fields and looks them up by name, either computing offsets from widths or
 * keeping the offsets and record length read from a file.
 */
#include "field.h"

#include "error.h"

namespace dbf {

Schema::Schema(std::vector<FieldDef> fields) : m_fields(std::move(fields)) {
    // Widths 10 and 8 give offsets 1 and 11 and a record length of 19.
    int offset = 1;
    for (auto& f : m_fields) {
        f.name = f.name.toUpper();
        f.offset = offset;
        offset += f.width;
    }
    m_recordLength = offset;
}

Schema::Schema(std::vector<FieldDef> fields, int recordLength)
    : m_fields(std::move(fields)), m_recordLength(recordLength) {}

int Schema::indexOf(QStringView name) const {
    const QStringView trimmed = name.trimmed();
    for (int i = 0; i < count(); ++i) {
        if (m_fields[size_t(i)].name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Schema::require(QStringView name) const {
    const int i = indexOf(name);
    if (i < 0)
        throw Error(QStringLiteral("Nincs %1 nevű mező").arg(name));
    return i;
}

} // namespace dbf
