/*
 * Reads ZARAS close records into UtolsoZaras, either the row with the greatest IDOSZAK or the row
 * of one named period. Both paths build the result with the same row reader.
 */
#include "sheetregister/zarasadat.h"

#include "data/rows.h"
#include "dbf/table.h"
#include "sql/database.h"

namespace {

UtolsoZaras fromRow(const dbf::Table& zaras, uint32_t recno) {
    const dbf::RecordView row = zaras.record(recno);
    const int date = zaras.requireField(u"ZARAS");
    // IDOSZAK is trimmed. A blank ZARAS date gives an invalid QDate rather than a read error.
    return {row.text(zaras.requireField(u"IDOSZAK")).trimmed(), row.isBlank(date) ? QDate() : row.date(date)};
}

} // namespace

std::optional<UtolsoZaras> utolsoZaras(sql::Database& db) {
    const dbf::Table& zaras = db.table(QStringLiteral("ZARAS"));
    const uint32_t recno = rows::greatest(zaras, u"IDOSZAK");
    // Record number 0 stands for no row found.
    if (recno == 0)
        return std::nullopt;
    return fromRow(zaras, recno);
}

std::optional<UtolsoZaras> zarasOf(sql::Database& db, const QString& period) {
    sql::Query q(db, QStringLiteral("select rowid from zaras where idoszak=?1"));
    q.bind(1, period);
    if (!q.next())
        return std::nullopt;
    // The SQL rowid is used directly as the DBF record number of the same row.
    return fromRow(db.table(QStringLiteral("ZARAS")), uint32_t(q.value(0).toLongLong()));
}
