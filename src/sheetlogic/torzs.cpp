/*
 * Looks up single rows in the master tables by a trimmed key bound as parameter 1. A lookup gives
 * nothing when no row matches. The one-column lookups share a helper that returns the first column
 * of the first row.
 */
#include "torzs.h"

#include "sql/database.h"

namespace torzs {

namespace {

// Only the first matching row is read; any further matches are ignored.
std::optional<QString> first(sql::Database& db, const char* statement, const QString& key) {
    sql::Query q(db, QString::fromLatin1(statement));
    q.bind(1, key.trimmed());
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

} // namespace

std::optional<Beteg> beteg(sql::Database& db, const QString& taj) {
    sql::Query q(db, QStringLiteral("select nev,kozigkod,cime1,cime2,aztip,szulh,szuli,neme from beteg where taj=?1"));
    q.bind(1, taj.trimmed());
    if (!q.next())
        return std::nullopt;
    // The values are taken by position in the select list, nev first and neme last, which matches
    // the member order of Beteg.
    return Beteg{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                 q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
}

std::optional<QString> helynev(sql::Database& db, const QString& kozigkod) {
    return first(db, "select helynev from telepul where kozigkod=?1", kozigkod);
}

std::optional<QString> bnoNev(sql::Database& db, const QString& kod10) {
    return first(db, "select nev from bnotorzs where kod10=?1", kod10);
}

std::optional<QString> orvosNev(sql::Database& db, const QString& orvoskod) {
    return first(db, "select onev from orvos where orvoskod=?1", orvoskod);
}

bool apolo(sql::Database& db, const QString& aptaj) {
    // Only the existence of a matching APOL row counts; the value returned by the lookup is
    // dropped.
    return first(db, "select aptaj from apol where aptaj=?1", aptaj).has_value();
}

} // namespace torzs
