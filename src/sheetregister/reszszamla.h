#pragma once

#include "sheetlogic/lapadat.h"
#include "sheetregister/lapkulcs.h"
#include "sheetregister/zarasadat.h"

#include <QString>
#include <optional>
#include <vector>

namespace sql {
class Database;
}

// Partial invoices: an episode of care accounted in several months as the sheets "A", "B", ... of one
// serial number, full once they hold 14 visits together.
namespace reszszamla {

// The admission of a following partial invoice in the current period `id`; shows the refusal.
bool kovetkezoEngedett(const QString& id);

// The LAP filter of the first partial invoices that may be continued in period `id`: the kept filter
// narrowed to "A" sheets not yet full and not of a later period. The period goes in as a parameter
// after the kept filter's own.
struct Szuro {
    QString text;
    std::vector<QVariant> params;
};
Szuro folytathatok(const QString& kept, const std::vector<QVariant>& keptParams, const QString& id);
// The kept filter narrowed to the full first partial invoices, for the release.
Szuro feloldhatok(const QString& kept, const std::vector<QVariant>& keptParams);

// The episode of first partial invoice `first`: its sheets with the serial number from its period to
// the end of its year.
struct Epizod {
    int osszes = 0; // visits of its sheets, cancelled ("S") ones left out
    QString utolso; // letter of the last one
};
Epizod epizod(sql::Database& db, const LapKulcs& first);

// The next partial invoice of the current period `id` continuing `first`: the next letter, the patient,
// diagnoses, doctors and order of `first`, the visits of the episode so far (in February with those
// `first` carried from the year before) and blank days of `id`. Nothing when `first` is gone. Throws on
// an engine failure.
std::optional<lapadat::Lap> kovetkezo(sql::Database& db, const LapKulcs& first, const QString& id);

// Release of a full first partial invoice (the window's opener): only in the year of the last close.
// Shows the refusal.
bool feloldasEngedett(const std::optional<UtolsoZaras>& last, const QString& id);

// The release of `first`: refused for an episode of exactly 14 visits, then the question and the write
// of an empty TELE. True when written. An engine failure shows "Hiba a lefutásban".
bool felold(sql::Database& db, const LapKulcs& first);

} // namespace reszszamla
