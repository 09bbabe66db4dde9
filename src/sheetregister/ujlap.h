#pragma once

#include "sheetlogic/lapadat.h"

#include <QDate>
#include <QString>
#include <optional>

namespace sql {
class Database;
}

// Starting a new full invoice or first partial invoice: the admission rules, the serial number of the
// calendar year and the blank sheet handed to the entry form.
namespace ujlap {

enum class Fajta {
    Teljes, // full invoice ("T", RESZ blank)
    Elso,   // first partial invoice ("E", RESZ "A")
};

// The oldest period that may still get a new sheet on `today`: two months back before 2016.01, four from it.
QString potjelentesHatar(const QString& id, const QDate& today);

// The admission of a new sheet of period `id` today (appclock); the refusal is shown as an error.
bool felveheto(const QString& id);

// The next serial number of the year of `id`: the greatest SORSZ of the year's sheets plus one, five
// digits. Shows "Hiba a lefutásban!" and answers nothing when the query fails.
std::optional<QString> kovetkezoSorsz(sql::Database& db, const QString& id);

// laptolt: the blank sheet in new mode with its number; nothing when numbering failed.
std::optional<lapadat::Lap> laptolt(sql::Database& db, const QString& id, Fajta fajta);

} // namespace ujlap
