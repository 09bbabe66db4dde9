/*
 * Chooses a row in two ways. greatest scans record numbers directly and skips deleted rows;
 * leastVisible walks the cursor, so the filter applies. Both compare the raw stored bytes of the
 * field.
 */
#include "rows.h"

#include "dbf/table.h"

#include <string_view>

namespace rows {

uint32_t greatest(const dbf::Table& table, QStringView field) {
    const int index = table.schema().require(field);
    uint32_t best = 0;
    std::string_view bestValue;
    for (uint32_t r = 1; r <= table.recordCount(); ++r) {
        const dbf::RecordView rec = table.record(r);
        if (rec.deleted())
            continue;
        const std::string_view value = rec.raw(index);
        // best == 0 accepts the first live row even when its value is empty; `>=` lets later rows
        // win ties, so rows 2 and 5 both holding "2024.03" give 5.
        if (best == 0 || value >= bestValue) {
            best = r;
            bestValue = value;
        }
    }
    return best;
}

uint32_t leastVisible(dbf::Table& table, QStringView field) {
    const int index = table.schema().require(field);
    uint32_t best = 0;
    std::string bestValue;
    for (table.first(); !table.eof() && table.recNo() != 0; table.next()) {
        const uint32_t r = table.recNo();
        const std::string_view value = table.record(r).raw(index);
        // A strict `<` keeps the earlier row on equal values, and `r < best` keeps it when the
        // cursor does not visit rows in file order.
        if (best == 0 || value < bestValue || (value == bestValue && r < best)) {
            best = r;
            bestValue.assign(value);
        }
    }
    return best;
}

} // namespace rows
