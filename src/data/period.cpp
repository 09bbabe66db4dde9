/*
 * Picks the working period, a "yyyy.MM" month, and keeps the ZARAS close records in line with the
 * sheets sent. choose checks the typed period and looks it up in ZARAS. It asks the clerk to
 * confirm a closed period, then stores the period, its closed flag and its first and last day in
 * the Context through setCurrent. zarasell counts the sent sheets of each of the six months before
 * today and dates each month's close on the fifth of the following month. It then reopens the
 * month after the last sent one.
 */
#include "period.h"

#include "context.h"
#include "damaged.h"
#include "rows.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "sql/database.h"

#include <vector>

namespace period {

namespace {

const QString monthFormat = QStringLiteral("yyyy.MM");
const QString dateFormat = QStringLiteral("yyyy.MM.dd");
const QString dayFirstFormat = QStringLiteral("dd.MM.yyyy");

QDate firstDay(const QString& period) {
    // A period that makes no valid date with ".01" gives an invalid QDate, so monthAfter then
    // yields an empty string and bounds yields empty Bounds.
    if (!kozos::datumjo(period + QStringLiteral(".01")))
        return {};
    return QDate::fromString(period + QStringLiteral(".01"), dateFormat);
}

QString monthAfter(const QString& period) {
    return firstDay(period).addMonths(1).toString(monthFormat);
}

QDate fifthOfMonthAfter(const QString& period) {
    // Example: "2024.01" gives 2024-01-01, plus four days 2024-01-05, plus one month 2024-02-05.
    return firstDay(period).addDays(4).addMonths(1);
}

dbf::Table& zaras(sql::Database& db) {
    return db.table(QStringLiteral("Zaras"));
}

// An empty period would find the rows with a blank IDOSZAK.
bool locatePeriod(dbf::Table& table, const QString& period) {
    return !period.isEmpty() && table.locate(QStringLiteral("IDOSZAK"), {period});
}

struct Sent {
    QString period;
    int sheets = 0;
};

std::vector<Sent> sentPeriods(sql::Database& db, const QDate& today) {
    sql::Query query(db, QStringLiteral("select idoszak,count(sorsz) as szam from lap "
                                        "where elkuldve<>'' and elkuldve<>'YY' and idoszak>=? and idoszak<=? "
                                        "group by idoszak "
                                        "order by idoszak"));
    // Example: today 2024-07-15 binds "2024.01" to "2024.06". The zero-padded yyyy.MM text sorts
    // like the months it names.
    query.bind(1, today.addMonths(-6).toString(monthFormat));
    query.bind(2, today.addMonths(-1).toString(monthFormat));
    std::vector<Sent> rows;
    while (query.next())
        rows.push_back(
            {query.value(QStringLiteral("idoszak")).toString(), query.value(QStringLiteral("szam")).toInt()});
    return rows;
}

// Whatever was posted stays; a half-made row is dropped.
bool failed(sql::Database& db) {
    // A row left in edit or append is cancelled only when ZARAS is open.
    if (db.isOpen(QStringLiteral("Zaras")) && zaras(db).state() != dbf::Table::State::Browse)
        zaras(db).cancel();
    ui::error(QStringLiteral("Hiba a lefutásban!"));
    return false;
}

} // namespace

Bounds bounds(const QString& period) {
    const QDate first = firstDay(period);
    if (!first.isValid())
        return {};
    // Example: "2024.02" gives 2024.02.01 to 2024.02.29, and also 01.02.2024 to 29.02.2024.
    const QDate last = first.addMonths(1).addDays(-1);
    return {first.toString(dateFormat), last.toString(dateFormat), first.toString(dayFirstFormat),
            last.toString(dayFirstFormat)};
}

void setCurrent(Context& ctx, const QString& period, bool closed) {
    const Bounds b = bounds(period);
    ctx.mIdoszak = period;
    ctx.zarnez = closed;
    ctx.IDOSZAK1 = b.IDOSZAK1;
    ctx.IDOSZAK2 = b.IDOSZAK2;
    ctx.IDOSZL1 = b.IDOSZL1;
    ctx.IDOSZL2 = b.IDOSZL2;
}

Choice choose(Context& ctx, const QString& typed) {
    if (!kozos::idoszakjo(typed))
        return Choice::Invalid;
    bool closed = false;
    QString period = typed;
    try {
        // Without sound close records no period counts as closed: the clerk still reaches the main window
        // and can restore the data from a backup (the start-up has named the damaged table).
        if (damaged::isDamaged(*ctx.db, QStringLiteral("ZARAS"))) {
            setCurrent(ctx, period, false);
            return Choice::Open;
        }
        dbf::Table& table = zaras(*ctx.db);
        // A period counts as closed only when its row exists and ZARAS holds a date. The stored
        // IDOSZAK text then becomes the period.
        if (locatePeriod(table, typed) && !table.isBlank(u"ZARAS")) {
            closed = true;
            period = table.text(u"IDOSZAK");
        }
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        return Choice::Invalid;
    }
    // Declined leaves the Context unchanged.
    if (closed && !ui::confirmWarning(QStringLiteral("Lezárt időszak! Mégis ezzel akar foglalkozni?")))
        return Choice::Declined;
    setCurrent(ctx, period, closed);
    return closed ? Choice::Closed : Choice::Open;
}

bool gotoLastClose(dbf::Table& zaras) {
    const uint32_t recno = rows::greatest(zaras, u"IDOSZAK");
    // A record number of 0 is taken as no row.
    return recno != 0 && zaras.gotoBookmark(recno);
}

bool zarasell(sql::Database& db, const QDate& today) {
    try {
        const std::vector<Sent> rows = sentPeriods(db, today);
        dbf::Table& table = zaras(db);
        for (const Sent& row : rows) {
            if (kozos::ures(row.period))
                continue;
            if (locatePeriod(table, row.period)) {
                const QString closedMonth =
                    table.isBlank(u"ZARAS") ? QString() : table.date(u"ZARAS").toString(monthFormat);
                // Text comparison of months. Example: a row for "2024.03" with a close of
                // 2024.06.10 compares "2024.04" < "2024.06", so the close becomes 2024.04.05. A
                // blank ZARAS gives an empty closedMonth, which is never greater, so it stays
                // blank.
                if (monthAfter(row.period) < closedMonth) {
                    table.setValue(u"ZARAS", fifthOfMonthAfter(row.period));
                    table.post();
                }
            } else {
                table.append();
                table.setValue(u"IDOSZAK", row.period);
                table.setValue(u"LAPOKSZ", row.sheets);
                table.setValue(u"ZARAS", fifthOfMonthAfter(row.period));
                table.post();
            }
        }
        // The month after the last sent period is open again, whatever an earlier run wrote.
        if (!rows.empty() && locatePeriod(table, monthAfter(rows.back().period))) {
            table.remove();
            table.pack();
        }
        return true;
    } catch (const dbf::Error&) {
        return failed(db);
    } catch (const sql::Error&) {
        return failed(db);
    }
}

} // namespace period
