#pragma once

#include <QDate>
#include <QString>

namespace dbf {
class Table;
}

namespace sql {
class Database;
}

// The contract window's filters: the contract periods it shows and, for the selected period, the staff
// (SZOLGSZ), areas (TERULET) and sites (THELY) valid for the whole of it.
namespace szerzszuro {

// The periods the window lists: those starting on or after 1999.06.01.
QString szerzFilter();

// Rows valid for the whole period from `szkezd` to `szveg`; an open-ended period (invalid `szveg`) counts
// as ending on 2999.12.01. The text is built from the dates alone, never from typed text.
QString fszov(const QDate& szkezd, const QDate& szveg);

// The filter for the contract row now current in `szerz`.
QString fszov(const dbf::Table& szerz);

// Makes `target` follow the contract period current in `szerz`: first row, the filter rebuilt and on.
void follow(const dbf::Table& szerz, dbf::Table& target);

// The window's caption from the provider row: INTKOD + " " + INTE + " szerződéses adatai".
QString caption(const dbf::Table& part);

// Opening: SZERZ filtered and at its last period. Closing: every filter of the window off.
void open(dbf::Table& szerz);
void close(sql::Database& db);

} // namespace szerzszuro
