#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace sql {
class Database;
}

// The last close record: the ZARAS row with the greatest IDOSZAK (not the last row of the file).
struct UtolsoZaras {
    QString idoszak; // the closed period "YYYY.MM"
    QDate zaras;     // the day it was closed; invalid when the row has none
};

// Nothing when ZARAS has no row. Throws dbf::Error when the table cannot be read.
std::optional<UtolsoZaras> utolsoZaras(sql::Database& db);

// The close record of `period`, if any.
std::optional<UtolsoZaras> zarasOf(sql::Database& db, const QString& period);
