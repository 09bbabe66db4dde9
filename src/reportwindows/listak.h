#pragma once

#include "reports/tajlista.h"

#include <QString>

#include <functional>

class QWidget;
struct Context;

// The openers of the "Listák" menu's printed reports: each reads its data for the current period, says
// so when there is nothing to print, and shows the report in the print preview. Engine and SQL failures
// show "Hiba a lefutásban!".
namespace listak {

// Writes status panel 0 of the main window.
using Status = std::function<void(const QString&)>;

// "Havonkénti elszámolás": the accounted visits of the period at the fund's base fee.
void elszamolas(Context& ctx, QWidget* parent);

// "Dolgozók teljesített vizitei": the employees' frames against their visits.
void dolgozok(Context& ctx, QWidget* parent);

// "Adatrögzítési ellenőrzés": the sheets of the period without an order record.
void ellenorzes(Context& ctx, QWidget* parent, const Status& status);

// The TAJ check list of a choice: previews it, or says there is nothing to list. False when nothing was
// listed.
bool tajlista(Context& ctx, QWidget* parent, const tajlista::Szuro& szuro);

// "TAJ számos ellenőrző lista egy betegre" and "... összesítve": ask, then list.
void tajEgyBetegre(Context& ctx, QWidget* parent);
void tajOsszesitve(Context& ctx, QWidget* parent, const Status& status);

// The "Törzslisták" items.
enum class Torzs { Orvosok, Betegek, Szakapolok, TeljesBno, BetegsegCsoport };
void torzslista(Context& ctx, QWidget* parent, Torzs lista, const Status& status);

} // namespace listak
