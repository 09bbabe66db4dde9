#pragma once

#include <QDate>
#include <QString>

struct Context;

// The settings of the generations and of the reminder for the copy that leaves the PC, with what the
// reminder remembers, all in Velmora.ini, section [mentes]:
//   generaciok=10           generations kept at the least (0: none written)
//   emlekezteto_napok=7     days after which the last copy to a chosen folder is too old (0: no reminder)
//   kulso_mentes=YYYY-MM-DD the day of the last copy to a chosen folder
//   kerdezve=YYYY-MM-DD     the day the exit last asked for one
namespace reminder {

struct Settings {
    int generations = 10;
    int days = 7;
    QDate lastExternal; // invalid: never
    QDate lastAsked;
};

QString iniPath(const Context& ctx);
// Values that are not numbers within range, or not dates, count as not set.
Settings read(const QString& iniPath);
void recordExternal(const QString& iniPath, const QDate& day);
void recordAsked(const QString& iniPath, const QDate& day);

// The reminder on `today`: empty when none is due (switched off, or the last copy is recent enough).
struct Due {
    bool due = false;
    QDate last; // invalid: no copy was ever made
    int days = 0;
};
Due check(const Settings& s, const QDate& today);

// The red text of the main window's status bar, with the day of the last copy; empty when nothing is due.
QString statusText(const Due& d);
// The exit's question.
QString question(const Due& d);
// True when the exit asks today: due, and not yet asked today.
bool askAtExit(const Settings& s, const QDate& today);

} // namespace reminder
