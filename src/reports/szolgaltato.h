#pragma once

#include <QString>
#include <QVariant>

namespace sql {
class Database;
}

// The provider as the printed lists show it: the first row of PART, its county (megye::nev gives its name), and the
// program's version text of the report headers.
namespace szolgaltato {

struct Adat {
    QString intkod;
    QString inte;
    QVariant megye;
};

// The first PART row; empty texts when the table has none. Engine and SQL failures are thrown.
Adat elso(sql::Database& db);

// "v " followed by the program's version.
QString verzio();

} // namespace szolgaltato
