/*
 * Sets up the nurse chooser on the Apol frame; a pick copies APTAJ and ANEV into akod and anev
 * (both blank for an empty table) and sets apolfel.
 */
#include "apolonez.h"

#include "dbf/table.h"
#include "masterdata/gridframe.h"

#include <QTableView>

TApolf::TApolf(sql::Database& db, QWidget* form)
    : TablaValaszto(masterdata::FrameKind::Apol, db, "Apolf", QStringLiteral("Szakápoló választás"), form) {
    frame()->setToolTip(QStringLiteral("Ápolói adatok"));
}

void TApolf::take(const dbf::Table& apol) {
    akod = apol.isEmpty() ? QString() : apol.text(u"APTAJ");
    anev = apol.isEmpty() ? QString() : apol.text(u"ANEV");
    apolfel = true;
}
