/*
 * Gives A4 paper size in millimetres, swapping width and height for landscape.
 */
#include "report.h"

namespace band {

QSizeF PageSetup::paper() const {
    return orientation == Orientation::Portrait ? QSizeF(210, 297) : QSizeF(297, 210);
}

} // namespace band
