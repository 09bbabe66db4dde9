/*
 * Returns the live record numbers of one sheet in a sheet table, by a seek on `tag` when the table
 * has it and by a full scan otherwise.
 */
#include "sheetrows.h"

#include "common/kozos.h"
#include "dbf/codepage852.h"
#include "dbf/table.h"

namespace beolv {

std::vector<uint32_t> sheetRows(const dbf::Table& table, const QString& tag, const QString& idoszak,
                                const QString& sorsz, const QString& resz) {
    const QString space = QStringLiteral(" ");
    if (table.tagExpression(tag)) {
        // Each part is brought to its width with spaces (7, 5 and 1), and the key is encoded to
        // code page 852 for the byte comparison with the tag's keys.
        const QString key = kozos::jobbratolt(idoszak, 7, space) + kozos::jobbratolt(sorsz, 5, space) +
                            kozos::jobbratolt(resz, 1, space);
        return table.seekAll(tag, dbf::cp852::encode(key));
    }
    const int fi = table.requireField(u"IDOSZAK");
    const int fs = table.requireField(u"SORSZ");
    const int fr = table.requireField(u"RESZ");
    std::vector<uint32_t> out;
    for (uint32_t r = 1; r <= table.recordCount(); ++r) {
        const dbf::RecordView row = table.record(r);
        // The scan compares the texts as read, so a row matches only when all three equal the
        // caller's values exactly.
        if (!row.deleted() && row.text(fi) == idoszak && row.text(fs) == sorsz && row.text(fr) == resz)
            out.push_back(r);
    }
    return out;
}

} // namespace beolv
