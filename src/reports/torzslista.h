#pragma once

#include "reports/band/report.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace sql {
class Database;
}

// The master-data lists of the "Törzslisták" menu: nurses (Taplis), patients (Tbetlis), BNO codes, all
// or of one disease group (Tbnolis), and doctors (Torvlis). Each list's rows are read by a plain function
// and printed by one shared layout: the program line with the version, the title, an optional
// subtitle, the column captions, one line per row, and the print time with the page number.
namespace torzslista {

struct Column {
    QString caption;
    double width = 0; // mm
};

struct List {
    QString title;    // cim
    QString subtitle; // QRLalcim (the disease group); empty for the others
    std::vector<Column> columns;
    std::vector<QStringList> rows; // one text per column; NULL read as ""
};

// The rows, each read with one statement over the named table in its key order. Engine and SQL failures
// are thrown (sql::Error, dbf::Error) for the caller to report.
List apolok(sql::Database& db);
List betegek(sql::Database& db);
List orvosok(sql::Database& db);
// All codes, or with `from` and `to` given the codes between them inclusive, under the group's text.
List bnok(sql::Database& db);
List bnoCsoport(sql::Database& db, const QString& from, const QString& to, const QString& groupText);

// The printed list; `version` is the program's version text, shown as it is after "Verzió:".
band::Report report(const List& list, const QString& version);

} // namespace torzslista
