#pragma once

#include "reports/band/report.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace sql {
class Database;
}

// The TAJ check lists (Ttajl): patient by patient, every sheet since 1999.04 with its order data,
// diagnoses, main activity codes and visits by care type and patient state.
namespace tajlista {

enum class Valasztas {
    Beteg,      // one patient by TAJ
    Teljes,     // every sheet of the provider
    Aktualis,   // the current period
    Valasztott, // from a chosen period to the current one
};

struct Szuro {
    Valasztas valasztas = Valasztas::Teljes;
    QString taj;    // Beteg
    QString intkod; // Teljes; also in the titles
    QString inte;   // the provider's name in the titles
    QString id;     // the current period (Aktualis, Valasztott)
    QString from;   // the chosen first period "YYYY.MM" (Valasztott)
};

// The report's title (cim) for a choice.
QString cim(const Szuro& szuro);

// The visit slots v21, v22, v23, v41, v42, v51, v52, v61, v62 in this order.
inline constexpr int kSlots = 9;
// Slot of a care type and patient state; none for the others (state 3 with the special care types).
std::optional<std::size_t> slot(int elltip, int onkep);

// Appends a main activity code to the codes column unless that whole code is already in it.
QString kodhozzaad(const QString& kodok, const QString& kod);

// One sheet of the list.
struct Lap {
    QString taj;
    QString nev;
    QString intkod;
    QString idoszak;
    QString lapsz; // sorsz followed by resz
    QString elszam;
    QString tvkod; // main activity codes, each once, in code order
    QString engszam;
    QString szakvet;
    QString lezdat;
    QString bnorov, bno1n;
    QString bnofo, bno2n;
    qint64 szviz = 0;
    std::array<qint64, kSlots> v{};
};

// The sheets after 1999.04 with an order record and a patient in BETEG that the choice selects, ordered by
// TAJ, period and sheet number. Engine and SQL failures are thrown.
std::vector<Lap> tajlis(sql::Database& db, const Szuro& szuro);

// The printed list (A4 landscape, printed also when empty); `version` is "v " with the program's version.
band::Report report(const std::vector<Lap>& rows, const QString& cim, const QString& version);

// The check of a typed first period "YYYYHH" (ID1): the first failing check's message, or the period
// "YYYY.MM".
struct Kezdet {
    QString hiba;
    QString from;
};
Kezdet kezdet(const QString& id1);

} // namespace tajlista
