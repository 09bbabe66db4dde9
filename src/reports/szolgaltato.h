#pragma once

#include <QString>
#include <QVariant>

namespace sql {
class Database;
}

// The provider as the printed lists show it: the first row of PART, its county's name, and the
// program's version text of the report headers.
namespace szolgaltato {

struct Adat {
    QString intkod;
    QString inte;
    QVariant megye;
};

// The first PART row; empty texts when the table has none. Engine and SQL failures are thrown.
Adat elso(sql::Database& db);

// County name of MEGYE 1..20 (a number or its text, leading zeros allowed) without its number, e.g. 7 ->
// "GYŐR-MOSON-SOPRON VÁRMEGYE"; empty for anything else.
QString megyeNev(const QVariant& megye);

// "v " followed by the program's version.
QString verzio();

} // namespace szolgaltato
