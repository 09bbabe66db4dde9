/*
 * Sets up the widened BNO chooser; a pick copies KOD10 and NEV into bnkod and bnnev, both blank
 * for an empty table.
 */
#include "bnomut.h"

#include "dbf/table.h"

Tbnoval::Tbnoval(sql::Database& db, QWidget* form)
    : TablaValaszto(masterdata::FrameKind::Bno, db, "bnoval", QStringLiteral("BNO kódok keresése"), form) {
    setWidenable(); // the names are long
}

void Tbnoval::take(const dbf::Table& bno) {
    bnkod = bno.isEmpty() ? QString() : bno.text(u"KOD10");
    bnnev = bno.isEmpty() ? QString() : bno.text(u"NEV");
}
