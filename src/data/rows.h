#pragma once

#include <QStringView>
#include <cstdint>

namespace dbf {
class Table;
}

// Row choices that must not depend on the active tag, the filter or the state of an index file.
namespace rows {

// The live row whose `field` holds the greatest stored value (character and date fields compare as
// their bytes, so "YYYY.MM" periods and dates in time order, an empty value first); among equal values
// the later in the file. 0 when the table has no live row. Throws dbf::Error for an unknown field.
uint32_t greatest(const dbf::Table& table, QStringView field);

// The visible row (filter applied) with the least stored value of `field`; among equal values the
// earlier in the file. 0 when no row is visible. Moves the cursor.
uint32_t leastVisible(dbf::Table& table, QStringView field);

} // namespace rows
