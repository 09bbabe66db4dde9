#include "startup.h"

#include "backup/generations.h"
#include "backup/restoreset.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "data/damaged.h"
#include "data/datalock.h"
#include "data/ensure.h"
#include "data/period.h"
#include "data/tableset.h"
#include "dbf/error.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "fokep.h"
#include "home.h"
#include "passworddlg.h"
#include "reports/figures.h"
#include "sql/database.h"
#include "zarasbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace startup {

Hooks dialogs(QWidget* parent) {
    return {[parent](Context& ctx) { return TPasswordDlg::login(ctx, parent) == TPasswordDlg::Outcome::Continue; },
            [parent](Context& ctx) { return TZarasbe::atStartup(ctx, parent) == TZarasbe::Outcome::Continue; },
            {}};
}

namespace {

// The program before this one still writes its generation: wait for it (a minute at most, or until the
// clerk gives up), showing why.
std::unique_ptr<DataLock> waitForPreviousRun(const QString& dataDirectory) {
    const QString root = generations::folder(dataDirectory);
    std::unique_ptr<QProgressDialog> window;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = std::make_unique<QProgressDialog>(
            QStringLiteral("Az előző futás még menti az adatokat, kis türelmet..."), QStringLiteral("Mégsem"), 0, 0);
        window->setObjectName(QStringLiteral("elozoFutas"));
        window->setWindowTitle(QStringLiteral("Velmora"));
        window->setMinimumDuration(0);
        window->show();
    }
    QElapsedTimer waited, unmarked;
    waited.start();
    std::unique_ptr<DataLock> lock;
    while (!lock && waited.elapsed() < 60000 && !(window && window->wasCanceled())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
        lock = DataLock::acquire(dataDirectory);
        // The mark goes just before the program ends; held long after it, the directory belongs to a
        // program that runs on.
        if (generations::busy(root))
            unmarked.invalidate();
        else if (!unmarked.isValid())
            unmarked.start();
        else if (unmarked.elapsed() > 2000)
            break;
    }
    return lock;
}

} // namespace

std::unique_ptr<DataLock> lockDataDirectory(const QString& dataDirectory) {
    try {
        auto lock = DataLock::acquire(dataDirectory);
        if (!lock && generations::busy(generations::folder(dataDirectory)))
            lock = waitForPreviousRun(dataDirectory);
        if (!lock)
            ui::error(DataLock::refusedMessage());
        return lock;
    } catch (const std::runtime_error& e) {
        ui::error(QString::fromStdString(e.what()));
        return nullptr;
    }
}

void workingDirectories(Context& ctx, const QString& dataDirectory) {
    const QDir base(ctx.gdir);
    const struct {
        QString path;
        const char* name;
    } dirs[] = {{base.filePath(QStringLiteral("LISTA")), "LISTA"},
                {base.filePath(QStringLiteral("KULD")), "KULD"},
                {base.filePath(QStringLiteral("DATA")), "DATA"},
                {base.filePath(QStringLiteral("TEMP")), "TEMP"},
                {QDir(dataDirectory).filePath(QStringLiteral("MENT")), "MENT"}};
    for (const auto& d : dirs) {
        if (!QDir(d.path).exists() && !home::makePrivateDirectory(d.path))
            throw std::runtime_error(
                QStringLiteral("Nem lehet a %1 könyvtárat létrehozni").arg(QLatin1String(d.name)).toStdString());
    }
    ctx.mentdir = QDir(dataDirectory).filePath(QStringLiteral("MENT"));
    ctx.kadat = base.filePath(QStringLiteral("DATA"));
    ctx.ktemp = base.filePath(QStringLiteral("TEMP"));
    ctx.klista = base.filePath(QStringLiteral("LISTA"));
    ctx.kkuld = base.filePath(QStringLiteral("KULD")) + QDir::separator();
}

void removeTempLeftovers(const QString& temp) {
    // The imports and the restore unpack into folders of their own, removed when they end: one still
    // there belongs to a run that was killed (the Data directory's lock says no other run is going).
    static const QRegularExpression ours(QStringLiteral("^(teljes|visszatoltes)-[A-Za-z0-9]{6}$"));
    const QDir dir(temp);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!entry.isSymLink() && ours.match(entry.fileName()).hasMatch())
            QDir(entry.filePath()).removeRecursively();
    }
}

namespace {

struct Group {
    QVariant taj, neme, szuli;
};

// The groups of patients with the same TAJ, sex and birth date, read from the TAJ tag: rows of one TAJ are
// neighbours there, so only the tag's keys are walked. Nothing when the tag is missing or a key holds a
// NUL byte (a blank to the query, not to the tag).
std::optional<std::vector<Group>> repeatedPatientsByTag(dbf::Table& beteg) {
    const int fTaj = beteg.fieldIndex(u"TAJ"), fNeme = beteg.fieldIndex(u"NEME"), fSzuli = beteg.fieldIndex(u"SZULI");
    const QString tag = beteg.tagOn(QStringLiteral("TAJ"));
    if (fTaj < 0 || fNeme < 0 || fSzuli < 0 || tag.isEmpty())
        return std::nullopt;
    const dbf::Table::Repeats repeats = beteg.repeatedKeys(tag);
    if (repeats.nulInKeys)
        return std::nullopt;
    // A field's value is what the query groups by: text without trailing blanks, null for a blank field
    // or an impossible date (an equal date, as a date or as its text, is an equal group).
    std::vector<Group> groups;
    for (const std::vector<uint32_t>& run : repeats.runs) {
        const QVariant taj = beteg.record(run.front()).value(fTaj);
        if (taj.isNull())
            continue; // count(taj) does not count a blank TAJ
        std::vector<std::pair<Group, int>> within;
        for (const uint32_t r : run) {
            const dbf::RecordView rec = beteg.record(r);
            const Group g{taj, rec.value(fNeme), rec.value(fSzuli)};
            const auto same = std::find_if(within.begin(), within.end(), [&g](const auto& w) {
                return w.first.neme == g.neme && w.first.szuli == g.szuli;
            });
            if (same == within.end())
                within.emplace_back(g, 1);
            else
                ++same->second;
        }
        for (const auto& [g, n] : within) {
            if (n > 1)
                groups.push_back(g);
        }
    }
    return groups;
}

} // namespace

void duplicatePatients(sql::Database& db) {
    dbf::Table* beteg = nullptr;
    std::vector<Group> groups;
    try {
        beteg = &db.table(QStringLiteral("BETEG"));
        if (auto byTag = repeatedPatientsByTag(*beteg)) {
            groups = std::move(*byTag);
        } else {
            sql::Query q(db, QStringLiteral("select taj,neme,szuli,count(taj) as szam from beteg "
                                            "group by taj,neme,szuli having count(taj)>1"));
            while (q.next())
                groups.push_back({q.value(0), q.value(1), q.value(2)});
        }
    } catch (const sql::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        return;
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        return;
    }
    bool removed = false;
    for (const Group& g : groups) {
        if (g.taj.toString().trimmed().isEmpty())
            continue;
        // The row must belong to the group itself: a patient with the same TAJ but another sex or birth
        // date is a different row and stays.
        if (beteg->locate(QStringLiteral("TAJ;NEME;SZULI"), {g.taj, g.neme, g.szuli})) {
            beteg->remove();
            removed = true;
        }
    }
    // Nothing deleted, nothing to rewrite: the start leaves the files as they were.
    if (removed)
        beteg->pack();
}

void figures(Context& ctx) {
    figures::ertad(ctx);
}

void lastResort() {
    // Whatever escaped: out of memory (an allocation or a thread that could not be had) is said as such,
    // never as damage; the program ends without the abort's core dump, its files whole (every write is
    // journaled or renamed into place).
    QString text = QStringLiteral("Váratlan hiba történt, a program leáll. Az adatállományok épek.");
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const dbf::OutOfMemory& oom) {
            text = oom.message();
        } catch (const std::bad_alloc&) {
            text = dbf::OutOfMemory::text();
        } catch (const std::system_error& error) {
            if (error.code() == std::errc::resource_unavailable_try_again ||
                error.code() == std::errc::not_enough_memory)
                text = dbf::OutOfMemory::text();
        } catch (...) {
        }
    }
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    try {
        ui::error(text);
    } catch (...) {
    }
    std::_Exit(3);
}

namespace {

Result steps(Tfokep& window, Context& ctx, const Hooks& hooks);

} // namespace

Result run(Tfokep& window, Context& ctx, const Hooks& hooks) {
    // A table another program changed is named as soon as the engine finds it, once, after the work under
    // way has given up (its own message may come first).
    dbf::Table::setChangeObserver(
        [](const QString& message) { QTimer::singleShot(0, [message] { ui::error(message); }); });
    // Memory that cannot be had is no damage: one message, and the program ends with its files whole.
    try {
        return steps(window, ctx, hooks);
    } catch (const dbf::OutOfMemory& e) {
        ui::error(e.message());
    } catch (const std::bad_alloc&) {
        ui::error(dbf::OutOfMemory::text());
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::resource_unavailable_try_again && e.code() != std::errc::not_enough_memory)
            throw;
        ui::error(dbf::OutOfMemory::text());
    }
    return Result::Quit;
}

namespace {

Result steps(Tfokep& window, Context& ctx, const Hooks& hooks) {
    sql::Database& db = *ctx.db;
    const auto done = [&hooks](const char* step) {
        if (hooks.stepDone)
            hooks.stepDone(step);
    };
    QStringList journalTables; // named by a journal that did not fit them
    try {
        // A transaction, a restore or a table swap cut short by a crash is finished or undone before anything reads.
        try {
            dbf::recoverJournal(db.directory());
        } catch (const dbf::ForeignJournal& e) {
            // Kept aside and nothing written: the clerk can go on, and restore if the last run was cut short.
            ui::error(e.message());
            journalTables = e.tables();
        }
        restoreset::recover(db.directory());
        ensure::recoverUpgrades(db.directory());
        // What a pack cut short left beside a table; the table itself is whole.
        damaged::removeLeftovers(db.directory());
        if (!ctx.gdir.isEmpty())
            removeTempLeftovers(QDir(ctx.gdir).filePath(QStringLiteral("TEMP")));
    } catch (const dbf::OutOfMemory&) {
        throw; // see run()
    } catch (const dbf::Error& e) {
        ui::error(e.message());
        return Result::Quit;
    }
    done("recovery");
    // Damaged tables stay read only for the run and nothing below writes to them; the clerk is told once.
    const std::vector<damaged::Finding> findings = damaged::survey(db);
    damaged::refuse(db, journalTables, QStringLiteral("egy félretett tranzakciós napló nevezi meg"));
    done("survey");
    if (!findings.empty())
        ui::error(damaged::message(findings));
    if (!hooks.login(ctx))
        return Result::Quit;
    try {
        if (!ensure::Crtzaras(db))
            return Result::Run;
        ctx.idobe = false;
        if (!hooks.period(ctx))
            return Result::Quit;
        done("period");
        window.setPeriodLabel(ctx.mIdoszak);
        if (!contract::Szerz_nyit(db, ctx))
            return Result::Quit;
        done("contract");
        window.setStatus(1, ctx.providerLine);
        window.showVersionCaption();
        if (!ensure::ownedTables(db))
            return Result::Run;
        done("owned tables");
        // Every table is held from here to the end of the run.
        tableset::openAll(db);
        done("open all");
        try {
            workingDirectories(ctx, db.directory());
        } catch (const std::runtime_error& e) {
            ui::error(QString::fromStdString(e.what()));
            return Result::Run;
        }
        // The close records are written from the sent sheets and orders: all three must be sound.
        if (!damaged::isDamaged(db, QStringLiteral("ZARAS")) && !damaged::isDamaged(db, QStringLiteral("LAP")) &&
            !damaged::isDamaged(db, QStringLiteral("ELREND")))
            period::zarasell(db, appclock::today());
        done("close records");
        if (!damaged::isDamaged(db, QStringLiteral("BETEG")))
            duplicatePatients(db);
        done("duplicate patients");
        figures(ctx);
        done("figures");
    } catch (const dbf::OutOfMemory&) {
        throw; // see run()
    } catch (const dbf::Error& e) {
        ui::error(e.message());
        return Result::Run;
    } catch (const sql::Error& e) {
        ui::error(e.message());
        return Result::Run;
    }
    window.setStatus(0, QString());
    window.setStatus(2, appclock::today().toString(QStringLiteral("yyyy.MM.dd")));
    window.showBackupReminder();
    return Result::Run;
}

} // namespace

} // namespace startup
