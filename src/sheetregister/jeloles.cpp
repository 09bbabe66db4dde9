/*
 * Writes or clears the "*" mark in the JELOLES field of LAP rows, for one row, for the visible
 * rows, or for the rows of the current month's filter. Bulk markings alternate between writing and
 * clearing through one file-wide toggle, which tomegesAlaphelyzet resets to writing. Each marking
 * writes its rows in one transaction and one write batch. Afterwards the table returns to the
 * given record, or to the bookmark held before, or else to its first row.
 */
#include "sheetregister/jeloles.h"

#include "common/kozos.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "sheetregister/laplista.h"

#include <vector>

namespace jeloles {

namespace {

// False means the next bulk marking writes "*"; true means it clears the mark.
bool g_torol = false;

// The toggle flips before each bulk marking and gives the mark it writes.
QVariant kovetkezoTomeges() {
    const bool torol = g_torol;
    g_torol = !g_torol;
    return torol ? QVariant() : QVariant(QStringLiteral("*"));
}

// All rows are written in one batch inside one transaction, which is committed only after the
// batch is done.
void beir(dbf::Table& lap, const std::vector<uint32_t>& sorok, const QVariant& jel) {
    const int mezo = lap.schema().require(QStringLiteral("JELOLES"));
    dbf::Transaction tx({&lap});
    dbf::WriteBatch batch(lap);
    for (const uint32_t r : sorok)
        lap.updateRecord(r, {{mezo, jel}});
    batch.done();
    tx.commit();
}

} // namespace

bool tomegesTorol() {
    return g_torol;
}

void tomegesAlaphelyzet() {
    g_torol = false;
}

void jelol(dbf::Table& lap, Valasztas valasztas, uint32_t recno, const QString& id, bool zarnez) {
    // The position to come back to is the given record, or else the current bookmark; if both are
    // 0, the table ends on its first row.
    const uint32_t vissza = recno != 0 ? recno : lap.bookmark();
    switch (valasztas) {
    case Valasztas::EgyLap: {
        // Without a record nothing is marked, and the position is left as it was.
        if (recno == 0)
            return;
        const int mezo = lap.schema().require(QStringLiteral("JELOLES"));
        const bool ures = kozos::ures(lap.record(recno).text(mezo));
        // A single row toggles by its own content: a blank field gets "*", and any existing mark
        // is cleared.
        beir(lap, {recno}, ures ? QVariant(QStringLiteral("*")) : QVariant());
        break;
    }
    case Valasztas::Ev: {
        // The toggle flips even when the table has no visible rows.
        const QVariant jel = kovetkezoTomeges();
        beir(lap, lap.visibleRows(), jel);
        break;
    }
    case Valasztas::Honap: {
        const QVariant jel = kovetkezoTomeges();
        // The user's filter text, its parameters and its on/off state are saved, so the month
        // filter is used only to collect row numbers.
        const QString szoveg = lap.filter();
        const std::vector<QVariant> ertekek = lap.filterParams();
        const bool szurt = lap.filtered();
        const laplista::Szuro honap = laplista::honapSzuro(id, zarnez);
        std::vector<uint32_t> sorok;
        try {
            lap.setFilter(honap.szoveg, honap.ertekek);
            lap.setFiltered(true);
            sorok = lap.visibleRows();
        } catch (...) {
            lap.setFilter(szoveg, ertekek);
            lap.setFiltered(szurt);
            throw;
        }
        lap.setFilter(szoveg, ertekek);
        lap.setFiltered(szurt);
        beir(lap, sorok, jel);
        break;
    }
    }
    // If the bookmark cannot be reached, the table goes to its first row.
    if (vissza == 0 || !lap.gotoBookmark(vissza))
        lap.first();
}

} // namespace jeloles
