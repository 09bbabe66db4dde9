#pragma once

#include <QString>

#include <cstdint>

namespace dbf {
class RecordView;
class Table;
} // namespace dbf

// The key that ties a sheet's LAP row to its ELREND row and its LAPB day rows.
struct LapKulcs {
    QString idoszak; // "YYYY.MM"
    QString sorsz;   // "00013"
    QString resz;    // " " for a full invoice (stored blank), "A", "B", ... for partial invoices

    bool operator==(const LapKulcs&) const = default;
};

// The key of a LAP, ELREND or LAPB row; a blank RESZ reads as " ".
LapKulcs lapKulcs(const dbf::RecordView& row);
// The key of LAP row `recno` of `lap`.
LapKulcs lapKulcs(const dbf::Table& lap, uint32_t recno);
