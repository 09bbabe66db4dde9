#pragma once

#include "reports/band/band.h"

#include <QString>

// The parts every printed report of the program shares, so that they look alike and are built once.
namespace pageparts {

// Height of the program line and of the page footer (mm).
inline constexpr double kProgramLineHeight = 5;
inline constexpr double kPageFooterHeight = 8;

// At the top of `band`: "Vozerur uvazivarar uzerirozuvirovavido" on the left, "Verzió:" with the label
// `vers` holding `version` on the right. `width` is the band's width.
void programLine(band::Band& band, double width, const QString& version);

// Makes `band` the page footer: a rule, the print date and time (label `ido`) on the left, "Oldal:" with
// the page number and the page count "n/m" (label `oldal`) on the right.
void pageFooter(band::Band& band, double width);

} // namespace pageparts
