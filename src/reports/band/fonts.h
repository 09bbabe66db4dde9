#pragma once

#include "band.h"

#include <QString>
#include <QStringList>

// The font every report prints in. Its files are loaded by the program itself, so that a printout does
// not depend on what a machine's fontconfig hands over for a family name: Liberation Sans, which has
// Arial's widths (the reports were designed for Arial). Measures are millimetres on the paper.
//
// Everything here needs a QGuiApplication.
namespace band::fonts {

// The family name that Liberation Sans was loaded under. Loaded the first time it is asked for; when its
// files cannot be found or loaded, the user is told once (through the message interface) and "Arial" is
// returned, which fontconfig resolves to the nearest font of the machine.
QString family();

// Loads the font files `paths` and gives the family they hold; when none loads, tells the user
// missingMessage() and gives "Arial". family() does this once, with files().
QString load(const QStringList& paths);

// The message shown when the font is missing.
QString missingMessage();

// The files of the report font on this machine (regular, bold, italic, bold italic; whichever exist):
// the folders the Debian packages install them into first, then whatever fontconfig's `fc-list` knows.
QStringList files();

// Width of one line of `text` in `font` at `pointSize`, trailing blanks included.
double width(const Font& font, double pointSize, const QString& text);
// From a line's top to its baseline at `pointSize`.
double ascent(const Font& font, double pointSize);
// Height of one line (ascent plus descent) at `pointSize`.
double lineHeight(const Font& font, double pointSize);

} // namespace band::fonts
