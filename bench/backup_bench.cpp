// Backup and restore of 20 years of a busy provider (about 250 sheets a month, some 70 MB of tables)
// beside `cp` of the same 15 files (each copy flushed), measured in the same run. Reported against cp
// (target: backup and restore within 3x): the backup into MENT (the menu command without the archive:
// copies flushed, staging directory swapped in) and the restore's own work (whole-source check, copies,
// journal and renames). Beside them: closing and reopening every table (which the restore needs), the
// whole restore command with the index rebuild, and arj's own time (packing and listing the archive).
//
// The generation written at the end of a run (the 15 tables packed with gzip, each flushed, then named)
// is reported against cp as well, with the time of the unchanged check and the disk use of 10
// generations beside it (target: a generation under 3 s).
//
// VELMORA_BENCH_YEARS (default 20) and VELMORA_BENCH_SHEETS (default 250) set the data size.

#include "backup/archiver.h"
#include "backup/backup.h"
#include "backup/generations.h"
#include "backup/restoreset.h"
#include "backup/tablefiles.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "data/reindex.h"
#include "data/tableset.h"
#include "demo/generator.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

struct Home {
    QTemporaryDir dir;
    Context ctx;
    std::unique_ptr<sql::Database> db;
    ui::ScriptedMessenger messages;
    qint64 bytes = 0;
};

Home* g_home = nullptr;

class QuietHost final : public backup::Host {
public:
    void status(const QString&) override {}
    void progress(int, int) override {}
    backup::RestoreSource restoreSource() override { return {g_home->ctx.mentdir + u'/', true}; }
};

void prepare(Home& h) {
    demo::Options o;
    o.years = envInt("VELMORA_BENCH_YEARS", 20);
    o.sheetsPerMonth = envInt("VELMORA_BENCH_SHEETS", 250);
    o.until = QStringLiteral("2025.06");
    const auto start = std::chrono::steady_clock::now();
    const demo::Summary s = demo::writeHome(h.dir.path(), o);
    const QString data = QDir(h.dir.path()).filePath(QStringLiteral("DATA"));
    h.ctx.gdir = h.dir.path();
    h.ctx.ktemp = QDir(h.dir.path()).filePath(QStringLiteral("TEMP"));
    h.ctx.mentdir = QDir(data).filePath(QStringLiteral("MENT"));
    QDir().mkpath(h.ctx.ktemp);
    QDir().mkpath(h.ctx.mentdir);
    h.ctx.mIdoszak = o.until;
    h.db = std::make_unique<sql::Database>(data);
    h.ctx.db = h.db.get();
    if (!contract::Szerz_nyit(*h.db, h.ctx))
        throw std::runtime_error("the generated contract tables do not open");
    tableset::openAll(*h.db);
    for (const QString& name : backup::tableFiles())
        h.bytes += QFileInfo(backup::findNoCase(data, name)).size();
    std::printf("%d years: %d sheets, %d visit rows, %.1f MB in the 15 tables; generated in %.1f s\n", o.years,
                s.sheets, s.visits, double(h.bytes) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_cp(benchmark::State& state) {
    const QString data = g_home->db->directory();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target(QDir(g_home->ctx.gdir).filePath(QStringLiteral("cp-XXXXXX")));
        QStringList args;
        for (const QString& name : backup::tableFiles())
            args << backup::findNoCase(data, name);
        args << target.path();
        state.ResumeTiming();
        QProcess cp;
        cp.start(QStringLiteral("cp"), args);
        if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
            state.SkipWithError("cp failed");
        // cp leaves its copies in the page cache; the backup flushes every copy, so cp's copies are
        // flushed as well (sync with file names flushes each of them) for a like-for-like figure.
        QStringList copies;
        for (const QString& name : backup::tableFiles())
            copies << QDir(target.path()).filePath(QFileInfo(backup::findNoCase(data, name)).fileName());
        QProcess sync;
        sync.start(QStringLiteral("sync"), copies);
        if (!sync.waitForFinished(-1) || sync.exitCode() != 0)
            state.SkipWithError("sync failed");
    }
    state.SetBytesProcessed(state.iterations() * g_home->bytes);
}

void BM_backup(benchmark::State& state) {
    QuietHost host;
    for (auto _ : state) {
        g_home->messages.answer(false); // no archive: the copies into MENT
        backup::Ments(g_home->ctx, host);
    }
    if (!g_home->messages.texts().contains(QStringLiteral("Biztonsági mentés megtörtént!")))
        state.SkipWithError("the backup did not finish");
    g_home->messages.clear();
    state.SetBytesProcessed(state.iterations() * g_home->bytes);
}

// Closing and opening all tables again, which both commands do around their work.
void BM_reopen(benchmark::State& state) {
    for (auto _ : state) {
        reindex::mindzar(*g_home->db);
        reindex::mindnyit(*g_home->db);
    }
}

// The backup's copies alone.
void BM_copies(benchmark::State& state) {
    for (auto _ : state)
        backup::copyToMent(g_home->db->directory(), g_home->ctx.mentdir);
    state.SetBytesProcessed(state.iterations() * g_home->bytes);
}

void BM_arj(benchmark::State& state) {
    for (auto _ : state) {
        if (!backup::makeArchive(g_home->ctx.mentdir, g_home->ctx.gdir))
            state.SkipWithError("arj failed");
    }
}

QDateTime g_generationTime(QDate(2025, 6, 30), QTime(8, 0));

// A generation of the tables, from reading them to naming its folder.
void BM_generation(benchmark::State& state) {
    const QString data = g_home->db->directory();
    const QString root = generations::folder(data);
    for (auto _ : state) {
        g_generationTime = g_generationTime.addSecs(60);
        generations::write(data, root, g_generationTime);
    }
    state.SetBytesProcessed(state.iterations() * g_home->bytes);
}

// The check at the end of a run that finds nothing changed since the newest generation (sizes and times
// only), and the same when every table's time changed, so that their bytes are compared.
void BM_unchangedCheck(benchmark::State& state) {
    const QString data = g_home->db->directory();
    for (auto _ : state) {
        if (generations::changed(data, generations::folder(data)))
            state.SkipWithError("the tables differ from the newest generation");
    }
}

void BM_touchedCheck(benchmark::State& state) {
    const QString data = g_home->db->directory();
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& name : backup::tableFiles()) {
            QFile f(backup::findNoCase(data, name));
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        if (generations::changed(data, generations::folder(data)))
            state.SkipWithError("the tables differ from the newest generation");
    }
}

// The restore's own work: the check of the whole source, the copies and the renames. Closing and
// opening the tables around it is the figure of tables_reopen.
void BM_restore(benchmark::State& state) {
    sql::Database& db = *g_home->db;
    for (auto _ : state) {
        if (!backup::firstBadFile(g_home->ctx.mentdir).isEmpty())
            state.SkipWithError("MENT is no whole backup");
        state.PauseTiming();
        reindex::mindzar(db);
        state.ResumeTiming();
        std::vector<restoreset::Item> items;
        for (const QString& name : backup::tableFiles())
            items.push_back({backup::findNoCase(g_home->ctx.mentdir, name),
                             QFileInfo(backup::findNoCase(db.directory(), name)).fileName()});
        restoreset::replace(db.directory(), items);
        state.PauseTiming();
        reindex::mindnyit(db);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * g_home->bytes);
}

// The whole menu command, index rebuild of every table included.
void BM_restoreWithIndexes(benchmark::State& state) {
    QuietHost host;
    for (auto _ : state) {
        g_home->messages.answer(true);
        backup::Visszatlts(g_home->ctx, host);
    }
    if (!g_home->messages.texts().contains(QStringLiteral("A visszatöltés befejeződött!!")))
        state.SkipWithError("the restore did not finish");
    g_home->messages.clear();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Home home;
    g_home = &home;
    ui::Installed<ui::Messenger> quiet{home.messages};
    try {
        prepare(home);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    const auto setup = [](benchmark::internal::Benchmark* b) { benchsetup::singlePasses(b); };
    setup(benchmark::RegisterBenchmark("cp", BM_cp));
    setup(benchmark::RegisterBenchmark("backup", BM_backup));
    setup(benchmark::RegisterBenchmark("backup_copies_only", BM_copies));
    setup(benchmark::RegisterBenchmark("tables_reopen", BM_reopen));
    setup(benchmark::RegisterBenchmark("arj", BM_arj));
    setup(benchmark::RegisterBenchmark("generation", BM_generation));
    setup(benchmark::RegisterBenchmark("unchanged_check", BM_unchangedCheck));
    setup(benchmark::RegisterBenchmark("touched_check", BM_touchedCheck));
    setup(benchmark::RegisterBenchmark("restore", BM_restore));
    setup(benchmark::RegisterBenchmark("restore_with_indexes", BM_restoreWithIndexes));
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto cp = reporter.times("cp");
    if (!cp) {
        std::fprintf(stderr, "cp did not run\n");
        return 1;
    }
    std::printf("\nSummary (median of the repetitions, seconds; ratio to cp of the same 15 files)\n");
    std::printf("  %-22s %8.3f\n", "cp", cp->median);
    bool met = true;
    for (const char* name : {"backup", "backup_copies_only", "tables_reopen", "restore", "restore_with_indexes", "arj",
                             "generation", "unchanged_check", "touched_check"}) {
        const auto t = reporter.times(name);
        if (!t) {
            std::printf("  %-22s did not run\n", name);
            met = false;
            continue;
        }
        const double ratio = t->median / cp->median;
        const bool target = std::string(name) == "backup" || std::string(name) == "restore";
        std::printf("  %-22s %8.3f  %6.2fx%s\n", name, t->median, ratio,
                    target ? (ratio <= 3 ? "  (target 3x: met)" : "  (target 3x: MISSED)") : "");
        if (target && ratio > 3)
            met = false;
    }
    std::printf("  arj ran %.3f s in all (packing and listing, every repetition)\n", archiver::secondsSpent());
    if (const auto g = reporter.times("generation")) {
        const bool fast = g->median < 3.0;
        std::printf("  generation: %.3f s (target under 3 s: %s)\n", g->median, fast ? "met" : "MISSED");
        met = met && fast;
    }
    // Ten generations of these tables on the disk.
    const QString data = home.db->directory();
    const QString root = generations::folder(data);
    while (generations::list(root).size() < 10) {
        g_generationTime = g_generationTime.addSecs(60);
        generations::write(data, root, g_generationTime);
    }
    const auto all = generations::list(root);
    qint64 packed = 0;
    for (size_t i = 0; i < 10; ++i)
        packed += all[i].packed;
    std::printf("  10 generations use %.1f MB on the disk (the 15 tables: %.1f MB; one generation %.1f MB, %.1f%%)\n",
                double(packed) / 1e6, double(home.bytes) / 1e6, double(all[0].packed) / 1e6,
                100.0 * double(all[0].packed) / double(home.bytes));
    std::printf("%s\n", met ? "all targets met" : "some targets MISSED");
    return 0;
}
