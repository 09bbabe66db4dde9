#include "backup.h"

#include "archiver.h"
#include "filecopy.h"
#include "generations.h"
#include "reminder.h"
#include "restoreset.h"
#include "tablefiles.h"

#include "common/clock.h"
#include "common/desktop.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/period.h"
#include "data/reindex.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "reports/figures.h"
#include "sql/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>

namespace backup {

namespace {

const QString kStagingSuffix = QStringLiteral(".uj");

QString display(const QString& dir) {
    return QDir::toNativeSeparators(kozos::SureDir(dir));
}

void letPaint() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Puts the directory `fresh` in the place of `target` in one step where the system can (the two are
// exchanged, then the old one removed); otherwise by two renames.
void swapDirectory(const QString& fresh, const QString& target) {
    const QByteArray a = QFile::encodeName(fresh);
    const QByteArray b = QFile::encodeName(target);
    if (!QFileInfo(target).isDir()) {
        if (::rename(a.constData(), b.constData()) != 0)
            throw dbf::Error(QStringLiteral("Nem nevezhető át a(z) %1 könyvtár").arg(fresh));
    } else if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0) {
        const QString aside = target + QStringLiteral(".regi");
        QDir(aside).removeRecursively();
        if (::rename(b.constData(), QFile::encodeName(aside).constData()) != 0)
            throw dbf::Error(QStringLiteral("Nem nevezhető át a(z) %1 könyvtár").arg(target));
        if (::rename(a.constData(), b.constData()) != 0) {
            ::rename(QFile::encodeName(aside).constData(), b.constData());
            throw dbf::Error(QStringLiteral("Nem nevezhető át a(z) %1 könyvtár").arg(fresh));
        }
        QDir(aside).removeRecursively();
    }
    dbf::durable::syncDirectory(QFileInfo(target).absolutePath());
    // After an exchange `fresh` holds the old MENT.
    QDir(fresh).removeRecursively();
}

bool sameDirectory(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies MENT's archive into the chosen directory under the one fixed name (replacing one spelt
// otherwise); nothing to do when the chosen directory is MENT itself.
void copyArchive(const QString& mentdir, const QString& chosen) {
    if (sameDirectory(mentdir, chosen))
        return;
    QString target = findNoCase(chosen, QLatin1String(kArchive));
    if (target.isEmpty())
        target = QDir(chosen).filePath(QLatin1String(kArchive));
    copyFileOver(QDir(mentdir).filePath(QLatin1String(kArchive)), target);
}

// The open tables' closed period flag and the base fee follow the restored data.
void recomputePeriod(Context& ctx) {
    bool closed = false;
    dbf::Table& zaras = ctx.db->table(QStringLiteral("ZARAS"));
    if (!ctx.mIdoszak.isEmpty() && zaras.locate(QStringLiteral("IDOSZAK"), {ctx.mIdoszak}))
        closed = !zaras.isBlank(u"ZARAS");
    period::setCurrent(ctx, ctx.mIdoszak, closed);
    figures::ertad(ctx);
}

// Unpacks the chosen directory's archive into a fresh directory below `work`; the directory unpacked
// into, or empty after the message.
QString unpack(const QString& chosenArchive, const QString& work, const QString& gdir) {
    const QString archive = QDir(work).filePath(QLatin1String(kArchive));
    try {
        copyFile(chosenArchive, archive);
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a zaras.arj mentésében"));
        return {};
    }
    // Only plain file names are taken: nothing may land outside the directory unpacked into.
    const auto entries = archiver::list(archive, gdir);
    bool plain = entries && !entries->empty();
    if (entries) {
        for (const archiver::Entry& e : *entries)
            plain = plain && archiver::plainName(e.name);
    }
    const QString out = QDir(work).filePath(QStringLiteral("ki"));
    if (!plain || !QDir().mkpath(out) || !archiver::extract(archive, out, gdir)) {
        ui::error(QStringLiteral("Hiba a kicsomagolásban!"));
        return {};
    }
    return out;
}

// Unpacks a generation into a fresh directory below `work`, each table checked against the generation's
// list; the directory unpacked into, or empty after the message.
QString unpackGeneration(const QString& path, const QString& work) {
    const QString out = QDir(work).filePath(QStringLiteral("ki"));
    try {
        const auto g = generations::read(path);
        if (!g || !QDir().mkpath(out))
            throw dbf::Error(QStringLiteral("Nem olvasható a(z) %1 mentés").arg(path));
        generations::unpack(*g, out);
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a kicsomagolásban!"));
        return {};
    }
    return out;
}

// "2026.12.13 17:35", the time a generation was made.
QString generationLabel(const QString& path) {
    const auto g = generations::read(path);
    return g ? g->when.toString(QStringLiteral("yyyy.MM.dd HH:mm")) : QFileInfo(path).fileName();
}

void reopen(sql::Database& db) {
    try {
        reindex::mindnyit(db);
    } catch (const dbf::Error& e) {
        ui::error(e.message());
    }
}

} // namespace

void copyToMent(const QString& dataDir, const QString& mentdir, Host* host) {
    const QString staging = mentdir + kStagingSuffix;
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        throw dbf::Error(QStringLiteral("Nem hozható létre a(z) %1 könyvtár").arg(staging));
    try {
        const QStringList& files = tableFiles();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString source = findNoCase(dataDir, files[i]);
            if (source.isEmpty())
                throw dbf::Error(QStringLiteral("Nincs meg a(z) %1 állomány").arg(files[i]));
            copyFile(source, QDir(staging).filePath(files[i]));
            if (host)
                host->progress(int(i + 1), int(files.size()));
        }
        dbf::durable::syncDirectory(staging);
        swapDirectory(staging, mentdir);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
}

bool makeArchive(const QString& mentdir, const QString& workDir) {
    const QDir ment(mentdir);
    const QString fresh = ment.filePath(QStringLiteral("Zaras_uj.arj"));
    QFile::remove(fresh); // arj would add to it
    QStringList paths;
    std::map<QString, qint64> sizes; // lower-case name -> size of the copy
    for (const QString& name : tableFiles()) {
        paths << ment.filePath(name);
        sizes[name.toLower()] = QFileInfo(ment.filePath(name)).size();
    }
    bool ok = archiver::create(fresh, paths, workDir);
    if (ok) {
        const auto entries = archiver::list(fresh, workDir);
        ok = entries && entries->size() == sizes.size();
        if (ok) {
            for (const archiver::Entry& e : *entries) {
                const auto it = sizes.find(e.name.toLower());
                ok = ok && it != sizes.end() && it->second == e.size;
            }
        }
    }
    try {
        if (ok)
            dbf::durable::renameOver(fresh, ment.filePath(QLatin1String(kArchive)));
    } catch (const dbf::Error&) {
        ok = false;
    }
    if (!ok)
        QFile::remove(fresh);
    return ok;
}

void Ments(Context& ctx, Host& host) {
    sql::Database& db = *ctx.db;
    // The tables stay open: every change is on the disk when it is posted and the locks do not keep
    // readers out, so the copies are whole without closing them, and reopening every table (reading
    // all rows again) would cost more than the copies themselves.
    bool copied = true;
    try {
        copyToMent(db.directory(), ctx.mentdir, &host);
    } catch (const dbf::Error&) {
        copied = false;
    }
    host.progress(0, 0);
    if (!copied) {
        ui::error(QStringLiteral("Hiba a mentésben"));
        return;
    }
    bool done = true;
    if (ui::confirm(
            QStringLiteral("Akarja menteni a MENT könyvtáron kívül az adatokat?\rVálassza ki a mentés helyét!"))) {
        if (!makeArchive(ctx.mentdir, ctx.gdir)) {
            ui::error(QStringLiteral("Hiba a csomagolásban!"));
        } else {
            const ui::DirectoryChoice choice =
                ui::chooseDirectory(QStringLiteral("Mentés helyének kiválasztása"), ui::ChooserMode::Backup);
            if (choice.accepted) {
                try {
                    copyArchive(ctx.mentdir, choice.directory);
                    // Only a copy that left MENT counts for the reminder.
                    if (!sameDirectory(ctx.mentdir, choice.directory))
                        reminder::recordExternal(reminder::iniPath(ctx), appclock::today());
                } catch (const dbf::Error&) {
                    ui::error(QStringLiteral("Hiba a mentésben"));
                    done = false;
                }
            } else {
                ui::warning(QStringLiteral("Nincs kiválasztva mentési hely, mentés a MENT könyvtárban található!"));
            }
        }
    }
    if (done)
        ui::information(QStringLiteral("Biztonsági mentés megtörtént!"));
}

void exitQuestion(Context& ctx, Host& host) {
    const QString ini = reminder::iniPath(ctx);
    const QDate today = appclock::today();
    const reminder::Settings s = reminder::read(ini);
    if (!reminder::askAtExit(s, today))
        return;
    reminder::recordAsked(ini, today);
    if (ui::confirm(reminder::question(reminder::check(s, today))))
        Ments(ctx, host);
}

void Visszatlts(Context& ctx, Host& host) {
    if (!ui::confirm(QStringLiteral("Biztosan visszatölti az adatokat ?"))) {
        ui::information(QStringLiteral("Visszatöltés nem történt !"));
        return;
    }
    const RestoreSource source = host.restoreSource();
    if (source.vhonnan.isEmpty())
        return;
    sql::Database& db = *ctx.db;

    QString from = ctx.mentdir;
    std::unique_ptr<QTemporaryDir> work; // a fresh directory of our own in TEMP, removed at the end
    const auto makeWork = [&] {
        QDir().mkpath(ctx.ktemp);
        work = std::make_unique<QTemporaryDir>(QDir(ctx.ktemp).filePath(QStringLiteral("visszatoltes-XXXXXX")));
        return work->isValid();
    };
    if (!source.generation.isEmpty()) {
        if (!makeWork()) {
            ui::error(QStringLiteral("Hiba a kicsomagolásban!"));
            return;
        }
        from = unpackGeneration(source.generation, work->path());
        if (from.isEmpty())
            return;
    } else if (!source.vv) {
        const QString chosenArchive = findNoCase(source.vhonnan, QLatin1String(kArchive));
        if (chosenArchive.isEmpty()) {
            ui::error(QStringLiteral("Nincs a ") + display(source.vhonnan) +
                      QStringLiteral(" útvonalon ZARAS.ARJ!!\rNem lehet az adatokat visszatölteni!"));
            return;
        }
        if (!makeWork()) {
            ui::error(QStringLiteral("Hiba a zaras.arj mentésében"));
            return;
        }
        from = unpack(chosenArchive, work->path(), ctx.gdir);
        if (from.isEmpty())
            return;
    }

    // The whole source is checked before anything changes. The refusal names the place the clerk chose
    // (and the archive in it), never the directory of our own it was unpacked into.
    const QString bad = firstBadFile(from);
    if (!bad.isEmpty()) {
        const QString place =
            !source.generation.isEmpty()
                ? QStringLiteral("a %1-kor készült automatikus mentésben").arg(generationLabel(source.generation))
            : source.vv ? QStringLiteral("a %1 könyvtárban").arg(display(from))
                        : QStringLiteral("a %1 könyvtárban lévő ZARAS.ARJ mentésben").arg(display(source.vhonnan));
        if (findNoCase(from, bad).isEmpty())
            ui::error(QStringLiteral("Nincs %1 %2 !!").arg(place, bad));
        else
            ui::error(QStringLiteral("Sérült %1 %2 !!\rNem lehet az adatokat visszatölteni!").arg(place, bad));
        return;
    }

    reindex::mindzar(db);
    letPaint();
    host.status(QStringLiteral("A visszatöltés folyamatban van!!"));
    std::vector<restoreset::Item> items;
    for (const QString& name : tableFiles()) {
        const QString existing = findNoCase(db.directory(), name);
        items.push_back({findNoCase(from, name), existing.isEmpty() ? name : QFileInfo(existing).fileName()});
    }
    try {
        restoreset::replace(db.directory(), items, [&](int done, int total) { host.progress(done, total); });
    } catch (const dbf::Error&) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Hiba a mentésben"));
        reopen(db);
        return;
    }
    host.progress(0, 0);
    letPaint();
    ui::information(QStringLiteral("A visszatöltés befejeződött!!"));

    try {
        reindex::indtorol(db);
        reindex::indexel(db, ctx, [&](int done, int total) { host.progress(done, total); });
        recomputePeriod(ctx);
    } catch (const dbf::Error& e) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        host.status(e.message());
        return;
    }
    host.progress(0, 0);
    work.reset();
    letPaint();
    host.status(QStringLiteral("Az indexelés befejeződött!!"));
}

} // namespace backup
