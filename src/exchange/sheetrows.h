#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace dbf {
class Table;
}

namespace beolv {

// The live rows of a sheet (IDOSZAK, SORSZ, RESZ) in a sheet table, through the tag keyed
// "Idoszak+Sorsz+Resz" when the table has it, by a scan otherwise.
std::vector<uint32_t> sheetRows(const dbf::Table& table, const QString& tag, const QString& idoszak,
                                const QString& sorsz, const QString& resz);

} // namespace beolv
