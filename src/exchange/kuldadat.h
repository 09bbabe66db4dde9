#pragma once

#include "exchange/kuldformak.h"
#include "sheetregister/lapkulcs.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <string_view>
#include <vector>

namespace sql {
class Database;
}

// The sheets marked for dispatch, read with their order data, patient and visit rows and converted into
// the records of the dispatch files. A sheet that cannot be sent (no order data or patient, a doctor code
// the layout cannot hold, a value that does not fit) is reported, never left out quietly.
namespace kuldadat {

using Rekord = std::vector<QVariant>; // values in the layout's field order

struct Lap {
    LapKulcs kulcs;
    Rekord fej;
    std::vector<Rekord> diagnozisok; // kinds 3, 5, 1, 4, 6 as far as filled
};

struct Kuldemeny {
    std::vector<Lap> lapok;      // ordered by period, serial number and part letter
    std::vector<Rekord> vizitek; // ordered by sheet and visit day
    QStringList hibak;           // "2024.03 00012A: reason", one line per problem
};

// Reads every LAP row marked "*" and builds its records for `formak`; `idoszak` is the current period.
// Throws sql::Error or dbf::Error when a query fails.
Kuldemeny gyujt(sql::Database& db, const kuldformak::Formak& formak, const QString& idoszak);

// The bytes of a LAP row's JELOLES field mark the sheet for dispatch.
bool jelolt(std::string_view jeloles);

// "2024.03 00012A": how a sheet is named in messages.
QString nev(const LapKulcs& kulcs);

} // namespace kuldadat
