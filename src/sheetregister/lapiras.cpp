/*
 * Finds a sheet's rows by its full key (IDOSZAK, SORSZ, RESZ) with SQL, returning rowids as record
 * numbers, and counts the later partial invoices of its serial number within its year.
 */
#include "sheetregister/lapiras.h"

#include "sheetlogic/sqlhelp.h"
#include "sql/database.h"

namespace lapiras {

std::vector<uint32_t> sorok(sql::Database& db, const char* table, const LapKulcs& key) {
    sql::Query q(db, QStringLiteral("select rowid from %1 where idoszak=?1 and sorsz=?2 and resz is ?3")
                         .arg(QString::fromLatin1(table)));
    q.bind(1, key.idoszak).bind(2, key.sorsz).bind(3, sqlhelp::text(key.resz));
    std::vector<uint32_t> out;
    while (q.next())
        out.push_back(uint32_t(q.value(0).toLongLong()));
    return out;
}

bool vanKesobbiResz(sql::Database& db, const LapKulcs& key) {
    sql::Query q(db, QStringLiteral("select count(*) from lap where sorsz=?1 and resz>?2 and idoszak>=?3 and "
                                    "idoszak<=?4"));
    // A period "2005.03" searches "2005.01" to "2005.12"; the RESZ is bound trimmed.
    q.bind(1, key.sorsz)
        .bind(2, key.resz.trimmed())
        .bind(3, key.idoszak.left(4) + QStringLiteral(".01"))
        .bind(4, key.idoszak.left(4) + QStringLiteral(".12"));
    return q.next() && q.value(0).toLongLong() > 0;
}

} // namespace lapiras
