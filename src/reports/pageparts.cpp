/*
 * Builds the program line and the page footer that reports share, in 8-point text at fixed
 * millimetre positions measured from the band's edges.
 */
#include "pageparts.h"

namespace pageparts {

namespace {

band::Font small() {
    band::Font f;
    f.pointSize = 8;
    return f;
}

} // namespace

// Fills only the top 5 mm of the band and sets no height; the caller sizes the band.
void programLine(band::Band& band, double width, const QString& version) {
    band.caption({0, 0, 120, kProgramLineHeight}, QStringLiteral("Vozerur uvazivarar uzerirozuvirovavido"),
                 band::Align::Left, small());
    band.caption({width - 45, 0, 15, kProgramLineHeight}, QStringLiteral("Verzió:"), band::Align::Left, small());
    band.field(QStringLiteral("vers"), {width - 30, 0, 30, kProgramLineHeight}, band::Align::Left, small()).text =
        version;
}

void pageFooter(band::Band& band, double width) {
    band.setHeight(kPageFooterHeight);
    band.line({0, 1, width, 1});
    // The date, time and page labels take their text from the band's sources at print time, not
    // from the caller.
    band.field(QStringLiteral("ido"), {0, 2, 60, 5}, band::Align::Left, small()).source = band::Source::PrintDateTime;
    band.caption({width - 30, 2, 15, 5}, QStringLiteral("Oldal:"), band::Align::Left, small());
    band.field(QStringLiteral("oldal"), {width - 15, 2, 15, 5}, band::Align::Right, small()).source =
        band::Source::PageOfPages;
}

} // namespace pageparts
