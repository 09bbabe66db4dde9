/*
 * Builds the text filters of the contract window and applies them: Szerz limited to periods
 * starting from a fixed date, and a target table limited to rows valid across the current period.
 */
#include "szerzszuro.h"

#include "dbf/table.h"
#include "sql/database.h"

namespace szerzszuro {

namespace {

QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

} // namespace

QString szerzFilter() {
    return QStringLiteral("szkezd>='1999.06.01'");
}

QString fszov(const QDate& szkezd, const QDate& szveg) {
    const QString end = szveg.isValid() ? dateText(szveg) : QStringLiteral("2999.12.01");
    // Rows with veg=null, which have no end, always pass; an invalid start date leaves the first
    // bound empty.
    return QStringLiteral("kezd<='%1' and (veg >='%2' or veg=null)").arg(dateText(szkezd), end);
}

QString fszov(const dbf::Table& szerz) {
    // With no contract row, both dates are invalid, so the far-future end is used and the start
    // bound is empty.
    if (szerz.isEmpty())
        return fszov(QDate(), QDate());
    return fszov(szerz.date(u"SZKEZD"), szerz.date(u"SZVEG"));
}

void follow(const dbf::Table& szerz, dbf::Table& target) {
    target.setFiltered(false);
    target.setFilter(fszov(szerz));
    target.setFiltered(true);
    // The filter is turned off, replaced and turned back on, and the target is then moved to its
    // first matching row.
    target.first();
}

QString caption(const dbf::Table& part) {
    return part.text(u"INTKOD").trimmed() + QLatin1Char(' ') + part.text(u"INTE").trimmed() +
           QStringLiteral(" szerződéses adatai");
}

void open(dbf::Table& szerz) {
    szerz.setFilter(szerzFilter());
    szerz.setFiltered(true);
    szerz.last();
}

void close(sql::Database& db) {
    // Each filter the window may have turned on is switched off, Szerz included.
    for (const char* name : {"SZOLGSZ", "SZERZ", "THELY", "TERULET"})
        db.table(QString::fromLatin1(name)).setFiltered(false);
}

} // namespace szerzszuro
