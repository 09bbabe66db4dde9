/*
 * Converts a recorded sheet between a full invoice (blank RESZ) and a first partial invoice ("A").
 * talakt reads the LAP row and refuses a sent sheet unless turelem allows it. It then asks the
 * user, checks that an ELREND row exists and that the target key is free, and calls atir. atir
 * rewrites RESZ in ELREND, LAPB and LAP inside one transaction. Any SQL or engine failure inside
 * talakt ends in the shared failure message and false.
 */
#include "sheetregister/atalakitas.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetregister/lapiras.h"
#include "sql/database.h"

namespace atalakitas {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const char* const kNemJavithato = "Nem teljes, vagy nem első részszámla! Nem javítható! ";

// Finds the sheet's rows in the named table through lapiras::sorok, using the table's SQL name,
// and writes `resz` into their RESZ field within one write batch.
void reszAtir(sql::Database& db, const char* name, const char* sql, const LapKulcs& key, const QVariant& resz) {
    dbf::Table& table = db.table(QString::fromLatin1(name));
    const int field = table.requireField(u"RESZ");
    const std::vector<uint32_t> rows = lapiras::sorok(db, sql, key);
    dbf::WriteBatch batch(table);
    for (const uint32_t r : rows)
        table.updateRecord(r, {{field, resz}});
    batch.done();
}

} // namespace

bool turelem(bool zarnez, const std::optional<UtolsoZaras>& idClose, const QString& elkuldve, const QString& id,
             const QDate& today) {
    // A close made in the current month passes only up to day 9: on day 10 the same close fails. A
    // close made in an earlier month never passes, and neither does an elkuldve that differs from
    // id.
    return zarnez && idClose && idClose->zaras.isValid() && elkuldve.trimmed() == id &&
           idClose->zaras.year() == today.year() && idClose->zaras.month() == today.month() && today.day() <= 9;
}

void atir(sql::Database& db, const LapKulcs& key, const QString& ujResz) {
    const QVariant resz = sqlhelp::text(ujResz);
    dbf::Table& lap = db.table(QStringLiteral("LAP"));
    dbf::Table& elrend = db.table(QStringLiteral("ELREND"));
    dbf::Table& lapb = db.table(QStringLiteral("LAPB"));
    // All three tables are enlisted in one transaction, so the three rewrites are committed
    // together.
    dbf::Transaction tx({&lap, &elrend, &lapb});
    reszAtir(db, "ELREND", "elrend", key, resz);
    reszAtir(db, "LAPB", "lapb", key, resz);
    reszAtir(db, "LAP", "lap", key, resz);
    tx.commit();
}

bool talakt(const Context& ctx, const LapKulcs& key, const QDate& today) {
    sql::Database& db = *ctx.db;
    return sqlhelp::guarded(false, [&] {
        sql::Query q(db, QStringLiteral("select elkuldve from lap where idoszak=?1 and sorsz=?2 and resz is ?3"));
        // `resz is ?3` with a null bound for a blank letter matches a stored null, which `=` would
        // not match, and it still matches the letter "A".
        q.bind(1, key.idoszak).bind(2, key.sorsz).bind(3, sqlhelp::text(key.resz));
        if (!q.next())
            return false;
        const QString elkuldve = q.value(0).toString();
        // A blank elkuldve counts as not yet sent; a sent sheet goes on only within the window
        // that turelem allows.
        if (!kozos::ures(elkuldve) && !turelem(ctx.zarnez, zarasOf(db, ctx.mIdoszak), elkuldve, ctx.mIdoszak, today)) {
            ui::warning(s("Már elküldött lap, nem javítható!"));
            return false;
        }
        const QString resz = key.resz.trimmed();
        QString uj;
        // A first partial invoice that later ones continue stays one: they would lose their first.
        if (resz == QLatin1String("A") && !lapiras::vanKesobbiResz(db, key)) {
            if (ui::confirm(s("Valóban teljes számlát akar a részszámlából?")))
                uj = QStringLiteral(" ");
        } else if (resz.isEmpty()) {
            if (ui::confirm(s("Valóban részszámlát akar a teljes számlából?")))
                uj = QStringLiteral("A");
        }
        // An empty uj covers a declined question, an "A" with later parts, and any letter other
        // than blank or "A".
        if (uj.isEmpty()) {
            ui::error(s(kNemJavithato));
            return false;
        }
        LapKulcs cel = key;
        cel.resz = uj;
        // A sheet with no order row is refused. So is a conversion when a LAP row already exists
        // under the target letter, since it would clash with the converted key.
        if (lapiras::sorok(db, "elrend", key).empty() || !lapiras::sorok(db, "lap", cel).empty()) {
            ui::error(s("Hibás adat! A javítás nem hajtható végre!"));
            return false;
        }
        // atir throws inside guarded, so a failed write shows the failure message and gives false.
        atir(db, key, uj);
        return true;
    });
}

} // namespace atalakitas
