#pragma once

#include "exchange/kuldadat.h"
#include "exchange/kuldformak.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace sql {
class Database;
}

// The dispatch files in KULD: written from their templates, read back as another program would and
// compared with the marked sheets, copied to the user's directory; and the emptying of KULD.
namespace kuldiras {

struct Allomanyok {
    QString fej, vizit, diag; // full paths
};

// "Szka"/"Szkb"/"Szkc" + `intkod` + ".Dbf" in `kuld`.
Allomanyok nevek(const QString& kuld, const QString& intkod);

enum class Iras {
    Rendben,
    SablonHiba,   // the template could not be written
    KeszitesHiba, // the file could not be opened or its records written
};

// Writes `path` from the layout's template (or, for the older layouts, from its field definitions) and
// appends `rekordok`.
Iras ir(const kuldformak::Forma& forma, const QString& path, const std::vector<kuldadat::Rekord>& rekordok);

// What the three files must hold, each as record counts by sheet key, taken from the tables themselves:
// the LAP rows marked "*", the LAPB rows of each and the diagnosis fields filled in.
struct Elvart {
    std::map<QString, int> fej, vizit, diag;
};
Elvart elvart(sql::Database& db, const kuldformak::Formak& formak);

// Opens the written files and compares their record counts and sheet keys with `elvart`; one line per
// difference, empty when the files are right (an unreadable file is a difference too).
QStringList ellenoriz(const Allomanyok& allomanyok, const Elvart& elvart);

// Empties `directory` of the entries matching `mask` ("*.*": every file) whose names are longer than
// three characters; PDF files are first copied to `lista` (one whose copy fails stays).
void filetorol(const QString& directory, const QString& mask, const QString& lista);

// Copies the three files into `cel` as "szka"/"szkb"/"szkc" + `intkod` + ".dbf", replacing existing
// ones; the names of the files that could not be copied.
QStringList masol(const Allomanyok& allomanyok, const QString& intkod, const QString& cel);

} // namespace kuldiras
