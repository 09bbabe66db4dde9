#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The fixed code lists of the entry form and its helpers: the activity codes (one list for periods before
// 2009.09, one from then on) and the care types. Periods are "YYYY.MM" texts.
namespace kodlistak {

struct Activity {
    QString code; // "1", "3a", "11"
    QString name;
};

// The 20 activities valid before 2009.09 and the 18 valid from then on, in list order.
const std::vector<Activity>& activitiesBefore2009();
const std::vector<Activity>& activitiesFrom2009();

// True when the period uses the list from 2009.09.
bool from2009(const QString& period);
// True when `code` is on the period's activity list (a whole code: "1" is not "11").
bool listan(const QString& code, const QString& period);

// --- the code chooser (main activity "T" or care type "E")

// The chooser's lines for `thol` in `period`: main activities as code + two spaces + name, care types as
// the code followed by the name. Empty for any other `thol`.
QStringList valaszLines(const QString& thol, const QString& period);
// The code a chosen line hands back: for "T" its first two characters trimmed, for "E" its first
// character; empty when no line was chosen.
QString valaszCode(const QString& thol, const QString& line);

// --- the activities dialog

// Its lines: from 2009.09 the 18 activities as code + two spaces + name; before, the activities 1 to 11
// (19 lines) as the code padded to four characters + name.
QStringList tevkiLines(const QString& period);
// The fixed-position code string of the chosen lines (`selected` indexed like tevkiLines): a chosen
// line adds its code, an unchosen one as many spaces as its code has characters, so every code keeps
// its place (30 characters from 2009.09, 32 before).
QString tevszov(const QString& period, const std::vector<bool>& selected);

} // namespace kodlistak
