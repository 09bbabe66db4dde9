/*
 * Lists first partial invoices; its choice command clears the full mark of the current sheet and
 * records that a mark was cleared.
 */
#include "sheetwindows/javit.h"

#include "data/context.h"
#include "dbf/table.h"
#include "masterdata/gridframe.h"
#include "sheetregister/reszszamla.h"

#include <QHeaderView>
#include <QTableView>

Tjavit::Tjavit(Context& ctx, QWidget* lapok)
    : ReszLista(ctx, lapok, "javit", QStringLiteral("Első részszámla választhatóvá tétele"), {},
                QStringLiteral("Javítás")) {
    frame()->grid()->horizontalHeader()->setSectionsClickable(false); // no ordering by title here
}

void Tjavit::valasztClick() {
    dbf::Table& lap = frame()->table();
    // With no current row the command does nothing.
    if (lap.isEmpty() || lap.recNo() == 0)
        return;
    if (reszszamla::felold(*m_ctx.db, lapKulcs(lap, lap.recNo()))) {
        // This flag lets the opener reload its grid once the list closes; it is never reset while
        // the window is open.
        m_javitva = true;
        frame()->refresh();
    }
}
