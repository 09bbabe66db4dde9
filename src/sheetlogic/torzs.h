#pragma once

#include <QString>
#include <optional>

namespace sql {
class Database;
}

// Lookups of the entry form in the master tables, by their key, with the value bound. They throw
// sql::Error or dbf::Error when the engine fails.
namespace torzs {

struct Beteg {
    QString nev, kozigkod, cime1, cime2, aztip, szulh, szuli, neme;
};

std::optional<Beteg> beteg(sql::Database& db, const QString& taj);
std::optional<QString> helynev(sql::Database& db, const QString& kozigkod);  // TELEPUL
std::optional<QString> bnoNev(sql::Database& db, const QString& kod10);      // BNOTORZS
std::optional<QString> orvosNev(sql::Database& db, const QString& orvoskod); // ORVOS
bool apolo(sql::Database& db, const QString& aptaj);                         // APOL

} // namespace torzs
