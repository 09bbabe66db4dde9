/*
 * Reads and writes the [mentes] settings in an ini file through QSettings and decides whether the
 * reminder for an outside copy is due. read falls back to the Settings defaults for anything
 * unparsable or out of range. check works out the due state and the age in days; statusText and
 * question turn that into text, and askAtExit combines it with the day of the last question. The
 * record functions each write a single key.
 */
#include "reminder.h"

#include "data/context.h"

#include <QDir>
#include <QSettings>

namespace reminder {

namespace {

const QString kGenerations = QStringLiteral("mentes/generaciok");
const QString kDays = QStringLiteral("mentes/emlekezteto_napok");
const QString kExternal = QStringLiteral("mentes/kulso_mentes");
const QString kAsked = QStringLiteral("mentes/kerdezve");

int number(const QSettings& s, const QString& key, int fallback, int max) {
    bool ok = false;
    // The value is read as text and trimmed, so " 5 " counts as 5. A negative, too large or
    // non-numeric value yields the fallback.
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    return ok && v >= 0 && v <= max ? v : fallback;
}

QDate day(const QSettings& s, const QString& key) {
    return QDate::fromString(s.value(key).toString().trimmed(), Qt::ISODate);
}

void store(const QString& iniPath, const QString& key, const QDate& d) {
    // Each store opens the file afresh and syncs before returning, so the key is written out when
    // the call ends.
    QSettings s(iniPath, QSettings::IniFormat);
    s.setValue(key, d.toString(Qt::ISODate));
    s.sync();
}

} // namespace

QString iniPath(const Context& ctx) {
    // An empty ctx.gdir falls back to the current working directory.
    const QString base = ctx.gdir.isEmpty() ? QDir::currentPath() : ctx.gdir;
    return QDir(base).filePath(QStringLiteral("Velmora.ini"));
}

Settings read(const QString& iniPath) {
    const QSettings s(iniPath, QSettings::IniFormat);
    Settings out;
    out.generations = number(s, kGenerations, out.generations, 1000);
    out.days = number(s, kDays, out.days, 3650);
    out.lastExternal = day(s, kExternal);
    out.lastAsked = day(s, kAsked);
    return out;
}

void recordExternal(const QString& iniPath, const QDate& d) {
    store(iniPath, kExternal, d);
}

void recordAsked(const QString& iniPath, const QDate& d) {
    store(iniPath, kAsked, d);
}

Due check(const Settings& s, const QDate& today) {
    Due d;
    // A limit of 0 turns the reminder off and returns the default Due, which is not due.
    if (s.days <= 0)
        return d;
    d.last = s.lastExternal;
    if (!d.last.isValid()) {
        d.due = true;
        return d;
    }
    d.days = int(d.last.daysTo(today));
    // The limit must be strictly exceeded. With a limit of 7, a copy 8 days old is due and one 7
    // days old is not; a date later than today gives a negative count and is not due.
    d.due = d.days > s.days;
    return d;
}

QString statusText(const Due& d) {
    // Short: the status bar shares its row with the provider line and the date.
    if (!d.due)
        return {};
    if (!d.last.isValid())
        return QStringLiteral("Nincs külső mentés!");
    return QStringLiteral("Külső mentés: %1").arg(d.last.toString(QStringLiteral("yyyy.MM.dd")));
}

QString question(const Due& d) {
    if (!d.last.isValid())
        return QStringLiteral("Külső mentés még nem készült. Most menti?");
    return QStringLiteral("Az utolsó külső mentés %1 napja készült. Most menti?").arg(d.days);
}

bool askAtExit(const Settings& s, const QDate& today) {
    // A lastAsked equal to today suppresses a second question on the same day.
    return check(s, today).due && s.lastAsked != today;
}

} // namespace reminder
