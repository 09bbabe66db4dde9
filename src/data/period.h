#pragma once

#include <QDate>
#include <QString>

struct Context;

namespace dbf {
class Table;
}

namespace sql {
class Database;
}

// The current accounting period, its boundaries, the choice of a period (with the closed-period warning)
// and the start-up check that brings the close records in ZARAS in line with the sheets actually sent.
namespace period {

struct Bounds {
    QString IDOSZAK1; // first day "YYYY.MM.DD"
    QString IDOSZAK2; // last day "YYYY.MM.DD"
    QString IDOSZL1;  // first day "DD.MM.YYYY"
    QString IDOSZL2;  // last day "DD.MM.YYYY"
    bool operator==(const Bounds&) const = default;
};

// The boundaries of a valid period "YYYY.MM"; empty texts for anything else.
Bounds bounds(const QString& period);

// Makes `period` the current period with its boundaries and the closed-period flag.
void setCurrent(Context& ctx, const QString& period, bool closed);

enum class Choice {
    Invalid,  // refused by idoszakjo (its messages shown) or ZARAS unreadable; nothing changed
    Open,     // an open period, now current, zarnez cleared
    Closed,   // a closed period accepted with Igen, now current, zarnez set
    Declined, // a closed period refused with Nem; nothing changed
};

// The period dialog's OK: checks the typed period, looks up its close record in ZARAS (ctx.db) and asks
// before a closed period is taken.
Choice choose(Context& ctx, const QString& typed);

// "The last close record": the ZARAS row with the greatest IDOSZAK, not the last in the file (the
// start-up check appends rows for older periods). Moves the cursor of `zaras` onto it; false when the
// table has no row the cursor can reach.
bool gotoLastClose(dbf::Table& zaras);

// Start-up close-record check over the six months before `today`'s month: every period with sent sheets
// gets a close record on the 5th of the following month (a later one is moved back to that day), and the
// record of the month after the last sent period is removed so that it is open again. Shows "Hiba a
// lefutásban!" and answers false when the query or a write fails.
bool zarasell(sql::Database& db, const QDate& today);

} // namespace period
