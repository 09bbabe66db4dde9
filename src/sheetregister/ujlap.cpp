/*
 * Decides whether a sheet of a given period may still be started today, finds its next serial
 * number within the calendar year, and builds the blank sheet. laptolt numbers the sheet first and
 * answers nothing when numbering fails, so a caller never gets a sheet without a number.
 */
#include "sheetregister/ujlap.h"

#include "common/clock.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "sheetlogic/sqlhelp.h"
#include "sql/database.h"

namespace ujlap {

QString potjelentesHatar(const QString& id, const QDate& today) {
    // Periods are compared as "YYYY.MM" text, which sorts them in month order. Example: id
    // "2015.11" on 2016-06-15 goes back 2 months and gives "2016.04"; id "2016.03" on the same day
    // goes back 4 and gives "2016.02".
    const int honap = id < QLatin1String("2016.01") ? 2 : 4;
    return today.addMonths(-honap).toString(QStringLiteral("yyyy.MM"));
}

bool felveheto(const QString& id) {
    if (id < QLatin1String("2008.01")) {
        ui::error(QStringLiteral("Nem lehet új lapot rögzíteni 2008.01 hó előtt!"));
        return false;
    }
    // Any period older than the limit is refused. With the example above, "2015.11" is refused
    // against "2016.04", and "2016.03" is accepted against "2016.02".
    if (id < potjelentesHatar(id, appclock::today())) {
        ui::error(QStringLiteral("Nem lehet új lapot rögzíteni a pótjelentési időn kívül!"));
        return false;
    }
    return true;
}

std::optional<QString> kovetkezoSorsz(sql::Database& db, const QString& id) {
    return sqlhelp::guarded(std::optional<QString>(), [&]() -> std::optional<QString> {
        sql::Query q(db, QStringLiteral("select max(sorsz) as sorsz from lap where idoszak>=?1 and idoszak<=?2"));
        // Text bounds ".01" to ".12" take in every month of the year of `id`, so each year has its
        // own numbering.
        q.bind(1, id.left(4) + QStringLiteral(".01"));
        q.bind(2, id.left(4) + QStringLiteral(".12"));
        // With no sheets in the year, or only null SORSZ values, n stays 0 and the first number is
        // 1 in its five-digit form.
        int n = 0;
        if (q.next() && !q.isNull(QStringLiteral("sorsz")))
            n = q.value(QStringLiteral("sorsz")).toString().trimmed().toInt();
        return kozos::balratolt(QString::number(n + 1), 5, QStringLiteral("0"));
    });
}

std::optional<lapadat::Lap> laptolt(sql::Database& db, const QString& id, Fajta fajta) {
    const std::optional<QString> sorsz = kovetkezoSorsz(db, id);
    if (!sorsz)
        return std::nullopt;
    // Fajta::Elso sets RESZ to "A"; a full invoice gets a blank RESZ.
    return lapadat::ujLap(id, *sorsz, fajta == Fajta::Teljes ? QString() : QStringLiteral("A"));
}

} // namespace ujlap
