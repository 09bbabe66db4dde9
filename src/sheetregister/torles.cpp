/*
 * Trls reads the sheet's dispatch state, then either deletes the sheet (torol) or marks it as a
 * storno (sztornoz), asking first in both cases. A sheet never sent, or one within the turelem
 * grace, is deleted; a sent one within the correction limit is cancelled; older sent sheets are
 * refused. torol removes the sheet's rows from LAP, ELREND and LAPB and packs the three tables.
 */
#include "sheetregister/torles.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "sheetlogic/lapment.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetregister/lapiras.h"
#include "sheetregister/modositas.h"
#include "sql/database.h"

namespace torles {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

dbf::Table& tabla(sql::Database& db, const char* name) {
    return db.table(QString::fromLatin1(name));
}

} // namespace

bool turelem(const std::optional<UtolsoZaras>& last, const QString& idoszak, const QDate& today) {
    // Example: a last close of "2005.03" made on 2005-04-05 allows removal on 2005-04-10, but not
    // on 2005-04-11 or in May.
    return last && last->idoszak == idoszak && last->zaras.isValid() && last->zaras.year() == today.year() &&
           last->zaras.month() == today.month() && today.day() <= 10;
}

void torol(sql::Database& db, const LapKulcs& key) {
    dbf::Table& lap = tabla(db, "LAP");
    dbf::Table& elrend = tabla(db, "ELREND");
    dbf::Table& lapb = tabla(db, "LAPB");
    // The tables are packed in the order LAP, LAPB, ELREND in both branches below.
    dbf::Table* const packOrder[] = {&lap, &lapb, &elrend};
    bool inPlace = false;
    {
        dbf::Transaction tx({&lap, &elrend, &lapb});
        // The three tables' writes go out together at the end: the journal is flushed once before them.
        dbf::WriteBatch elrendWrites(elrend);
        dbf::WriteBatch lapbWrites(lapb);
        dbf::WriteBatch lapWrites(lap);
        for (const uint32_t r : lapiras::sorok(db, "elrend", key))
            elrend.deleteRecord(r);
        for (const uint32_t r : lapiras::sorok(db, "lapb", key))
            lapb.deleteRecord(r);
        for (const uint32_t r : lapiras::sorok(db, "lap", key))
            lap.deleteRecord(r);
        lapment::telenez(db, key.sorsz, key.idoszak, QString());
        // A sheet of the recent months lies near the end of its tables: the packs move only the rows after
        // it and go with the delete in one journal cycle.
        inPlace = lap.packsInPlace() && lapb.packsInPlace() && elrend.packsInPlace();
        if (inPlace) {
            for (dbf::Table* t : packOrder)
                t->pack();
        }
        // The batches are finished in the order LAP, LAPB, ELREND before the commit, the reverse
        // of the order they were created in.
        lapWrites.done();
        lapbWrites.done();
        elrendWrites.done();
        tx.commit();
    }
    // These packs run after the commit, one table at a time.
    if (!inPlace) {
        for (dbf::Table* t : packOrder)
            t->pack();
    }
}

void sztornoz(sql::Database& db, const LapKulcs& key) {
    dbf::Table& lap = tabla(db, "LAP");
    const int elkuldve = lap.requireField(u"ELKULDVE");
    const int modtipus = lap.requireField(u"MODTIPUS");
    dbf::Transaction tx({&lap});
    for (const uint32_t r : lapiras::sorok(db, "lap", key))
        lap.updateRecord(r, {{elkuldve, QStringLiteral("YY")}, {modtipus, QStringLiteral("S")}});
    lapment::telenez(db, key.sorsz, key.idoszak, QStringLiteral("S"));
    tx.commit();
}

Eredmeny Trls(sql::Database& db, const LapKulcs& key, const QDate& today) {
    return sqlhelp::guarded(Eredmeny::Semmi, [&] {
        sql::Query q(db, QStringLiteral("select elkuldve from lap where idoszak=?1 and sorsz=?2 and resz is ?3"));
        q.bind(1, key.idoszak).bind(2, key.sorsz).bind(3, sqlhelp::text(key.resz));
        // With no LAP row for the key there is nothing to do, and no question is asked.
        if (!q.next())
            return Eredmeny::Semmi;
        // Only the first matching row's state is read.
        const QString elkuldve = q.value(0).toString();
        if (kozos::ures(elkuldve) || turelem(utolsoZaras(db), key.idoszak, today)) {
            if (!ui::confirm(s("Biztosan törli a beteg adatait ?")))
                return Eredmeny::Semmi;
            try {
                torol(db, key);
            } catch (const std::exception&) {
                // Committed but not packed: the sheet is gone all the same.
                if (!lapiras::sorok(db, "lap", key).empty())
                    throw;
                sqlhelp::hibaUzenet();
            }
            return Eredmeny::Torolve;
        }
        // The period is compared as text against the limit: with today 2011-03-15, a sheet of
        // "2010.09" is refused, and one of "2010.10" may be cancelled.
        if (key.idoszak < modositas::korrekciosHatar(today)) {
            ui::warning(s("Már elküldött lap és korrekciós időn kívüli, nem törölhető!"));
            return Eredmeny::Semmi;
        }
        if (!ui::confirm(s("Valóban sztornózni akarja a lapot?")))
            return Eredmeny::Semmi;
        sztornoz(db, key);
        ui::information(s("A sztornózás megtörtént! Az adatküldésnél kiválasztható elküldésre!"));
        return Eredmeny::Sztornozva;
    });
}

} // namespace torles
