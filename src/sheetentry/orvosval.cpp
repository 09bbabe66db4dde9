/*
 * Torvval copies ORVOSKOD and ONEV from the current doctor row into okod and onev, or empties both
 * when the table is empty.
 */
#include "orvosval.h"

#include "dbf/table.h"

Torvval::Torvval(sql::Database& db, QWidget* form)
    : TablaValaszto(masterdata::FrameKind::Orvos, db, "orvval", QStringLiteral("Orvosok választása"), form) {}

void Torvval::take(const dbf::Table& orvos) {
    okod = orvos.isEmpty() ? QString() : orvos.text(u"ORVOSKOD");
    onev = orvos.isEmpty() ? QString() : orvos.text(u"ONEV");
}
