/*
 * Reads a sheet key from a row by field name, so the same code serves LAP, ELREND and LAPB rows.
 */
#include "sheetregister/lapkulcs.h"

#include "dbf/table.h"

LapKulcs lapKulcs(const dbf::RecordView& row) {
    const dbf::Schema& s = row.schema();
    LapKulcs k;
    k.idoszak = row.text(s.indexOf(u"IDOSZAK"));
    k.sorsz = row.text(s.indexOf(u"SORSZ"));
    k.resz = row.text(s.indexOf(u"RESZ"));
    // This makes a key read from a blank field equal to one built with " ".
    if (k.resz.isEmpty())
        k.resz = QStringLiteral(" ");
    return k;
}

LapKulcs lapKulcs(const dbf::Table& lap, uint32_t recno) {
    return lapKulcs(lap.record(recno));
}
