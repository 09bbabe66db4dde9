/*
 * Marks the dispatched sheets as sent across LAP, ELREND and LAPB and writes the period's ZARAS
 * record. All row numbers are gathered first. These are the LAP rows marked for dispatch, those of
 * them from an earlier period still without a change type, and the ELREND and LAPB rows of each
 * sheet key found through `lapiras::sorok`. The period's existing ZARAS row, if there is one, is
 * also found at this stage. Only then is a transaction over the four tables opened, with one write
 * batch per table. The updates are applied, the batches finished and the transaction committed, in
 * that order.
 */
#include "exchange/kuldjeloles.h"

#include "exchange/kuldadat.h"

#include "dbf/record.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "sheetregister/lapiras.h"
#include "sheetregister/lapkulcs.h"
#include "sql/database.h"

#include <memory>
#include <vector>

namespace kuldjeloles {

void jelol(sql::Database& db, const QString& idoszak, int lapokszama, const QDate& nap) {
    dbf::Table& lap = db.table(QStringLiteral("LAP"));
    dbf::Table& elrend = db.table(QStringLiteral("ELREND"));
    dbf::Table& lapb = db.table(QStringLiteral("LAPB"));
    dbf::Table& zaras = db.table(QStringLiteral("ZARAS"));

    // Everything is looked up before the first write.
    const int jeloles = lap.schema().require(u"JELOLES");
    const int modtipus = lap.schema().require(u"MODTIPUS");
    std::vector<uint32_t> lapSorok, modSorok, rendSorok, vizitSorok;
    for (uint32_t r = 1; r <= lap.recordCount(); ++r) {
        const dbf::RecordView rec = lap.record(r);
        if (rec.deleted() || !kuldadat::jelolt(rec.raw(jeloles)))
            continue;
        lapSorok.push_back(r);
        const LapKulcs k = lapKulcs(rec);
        // A sheet of an earlier period sent now gets the change type of a late dispatch.
        if (k.idoszak != idoszak && rec.isBlank(modtipus))
            modSorok.push_back(r);
        // The same sheet key finds every ELREND and LAPB row of the sheet, so a sheet with several
        // orders or visits marks all of them.
        for (const uint32_t e : lapiras::sorok(db, "elrend", k))
            rendSorok.push_back(e);
        for (const uint32_t v : lapiras::sorok(db, "lapb", k))
            vizitSorok.push_back(v);
    }
    uint32_t zarasSor = 0;
    {
        // The query's rowid is used directly as the ZARAS record number. When no row is found, it
        // stays 0, which means a new close record.
        sql::Query q(db, QStringLiteral("select rowid from zaras where idoszak=?1"));
        q.bind(1, idoszak);
        if (q.next())
            zarasSor = uint32_t(q.value(0).toLongLong());
    }

    dbf::Transaction tx({&lap, &elrend, &lapb, &zaras});
    {
        // Written at once at the end, so that the journal is flushed once for all tables.
        std::vector<std::unique_ptr<dbf::WriteBatch>> batches;
        for (dbf::Table* t : {&lap, &elrend, &lapb, &zaras})
            batches.push_back(std::make_unique<dbf::WriteBatch>(*t));
        const int lapKuldve = lap.schema().require(u"ELKULDVE");
        // Clearing JELOLES removes the dispatch mark and setting ELKULDVE records the sending
        // period, so a repeated call finds no marked sheets.
        for (const uint32_t r : lapSorok)
            lap.updateRecord(r, {{jeloles, QVariant()}, {lapKuldve, idoszak}});
        for (const uint32_t r : modSorok)
            lap.updateRecord(r, {{modtipus, QStringLiteral("P")}});
        const int rendKuldve = elrend.schema().require(u"ELKULDVE");
        for (const uint32_t r : rendSorok)
            elrend.updateRecord(r, {{rendKuldve, idoszak}});
        const int vizitKuldve = lapb.schema().require(u"ELKULDVE");
        for (const uint32_t r : vizitSorok)
            lapb.updateRecord(r, {{vizitKuldve, idoszak}});

        const int zIdoszak = zaras.schema().require(u"IDOSZAK");
        const int zLapoksz = zaras.schema().require(u"LAPOKSZ");
        const int zZaras = zaras.schema().require(u"ZARAS");
        // An existing close record of the period is overwritten. Otherwise a new row is inserted
        // with every other field left empty.
        if (zarasSor != 0) {
            zaras.updateRecord(zarasSor, {{zIdoszak, idoszak}, {zLapoksz, lapokszama}, {zZaras, nap}});
        } else {
            std::vector<QVariant> row(size_t(zaras.schema().count()));
            row[size_t(zIdoszak)] = idoszak;
            row[size_t(zLapoksz)] = lapokszama;
            row[size_t(zZaras)] = nap;
            zaras.insertRecord(row);
        }
        for (auto& b : batches)
            b->done();
    }
    tx.commit();
}

} // namespace kuldjeloles
