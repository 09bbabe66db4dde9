/*
 * Carries out "Választás" in the first-partial-invoice list. From the current row's key,
 * reszszamla::kovetkezo builds the next partial invoice of the current period. That invoice opens
 * in Tlapuj, and the code records whether it was saved and what its key is. The list then closes
 * with accept.
 */
#include "sheetwindows/reszlap.h"

#include "data/context.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "masterdata/gridframe.h"
#include "sheetentry/lapfeluj.h"
#include "sheetregister/reszszamla.h"
#include "sql/database.h"

#include "common/messages.h"

Treszlap::Treszlap(Context& ctx, QWidget* lapok)
    : ReszLista(ctx, lapok, "reszlap", QStringLiteral("Első részszámlák"),
                QStringLiteral("Elszámolási lapok kiválasztása a következő részszámlához"),
                QStringLiteral("Választás")) {}

void Treszlap::valasztClick() {
    dbf::Table& lap = frame()->table();
    // With no current row nothing happens and the list stays open.
    if (lap.isEmpty() || lap.recNo() == 0)
        return;
    const LapKulcs first = lapKulcs(lap, lap.recNo());
    std::optional<lapadat::Lap> next;
    try {
        next = reszszamla::kovetkezo(*m_ctx.db, first, m_ctx.mIdoszak);
    } catch (const std::exception&) {
        ui::error(QStringLiteral("Hiba a lefutásban"));
        return;
    }
    // When there is no next invoice, nothing is shown and the list stays open.
    if (!next)
        return;
    Tlapuj form(m_ctx, this);
    form.betolt(*next);
    form.exec();
    m_mentve = form.mentve();
    // The key is recorded and the list accepted whether or not the form saved.
    m_mentett = {next->m_idosz, next->usorsz, next->uresz};
    accept();
}
