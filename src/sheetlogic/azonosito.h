#pragma once

#include <QString>
#include <QtGlobal>

namespace sql {
class Database;
}

namespace azonosito {

// The identifier of a patient without TAJ number (identifier type "0"): `ellsz` plus the number of
// patients, moved on past any identifier a patient already has, so it never names an existing patient.
// Throws sql::Error or dbf::Error when the engine fails.
QString generalt(sql::Database& db, qint64 ellsz);

} // namespace azonosito
