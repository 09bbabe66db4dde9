// The sheets window on a busy provider's years (250 sheets a month, about 3,000 a year): setting a mode up
// (filter, figures, grid), switching between modes, one keystroke of the grid's search and marking a
// whole dispatch list, each beside a walk over the raw rows that picks the year's sheets (the least any
// listing must do).
#include "data/context.h"
#include "data/contract.h"
#include "data/ensure.h"
#include "data_sizes.h"
#include "dbf/table.h"
#include "demo/generator.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "reports/figures.h"
#include "sheetregister/jeloles.h"
#include "sheetwindows/lapok.h"
#include "sql/database.h"
#include "summary_reporter.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// The period the window's modes are set up on: the generated data ends with it, and the raw walk
// below counts the sheets of its year, 2024.01 to 2024.12.
const QString kPeriod = QStringLiteral("2024.12");

// Holds the generated home, its database, the context and the shown sheets window, which is left
// in recording mode; `listed` is the number of rows that mode lists, printed by main.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    std::unique_ptr<Tlapok> window;
    int listed = 0;
    Fixture() {
        demo::Options o;
        o.years = benchdata::sizes().back();
        o.sheetsPerMonth = benchdata::sheetsPerMonth();
        o.until = kPeriod;
        demo::writeHome(dir.path(), o);
        db = std::make_unique<sql::Database>(QDir(dir.path()).filePath(QStringLiteral("DATA")));
        ensure::ownedTables(*db);
        ctx.db = db.get();
        contract::Szerz_nyit(*db, ctx);
        ctx.mIdoszak = kPeriod;
        figures::ertad(ctx);
        window = std::make_unique<Tlapok>(ctx, nullptr);
        window->show();
        window->beallit(laplista::Mod::Rogzites);
        listed = window->Lapkep1()->model()->rowCount();
    }
};

// Built on the first call, which main makes after QApplication exists and before any benchmark
// runs, so generating the data is never inside a measure.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Each iteration sets recording mode up again on the same window and then runs the events the set
// up queued, so their handling is measured too.
void BM_OpenRecording(benchmark::State& state) {
    Tlapok& w = *fixture().window;
    for (auto _ : state) {
        w.beallit(laplista::Mod::Rogzites);
        QCoreApplication::processEvents();
    }
}

// With i starting at 0 the modes go Nyomtatas, Rogzites, Nyomtatas and so on, so every iteration
// is a real change of mode.
void BM_SwitchRecordingPrinting(benchmark::State& state) {
    Tlapok& w = *fixture().window;
    int i = 0;
    for (auto _ : state) {
        w.beallit(i++ % 2 ? laplista::Mod::Rogzites : laplista::Mod::Nyomtatas);
        QCoreApplication::processEvents();
    }
}

// The grid needs the focus for its search to receive the keys.
void BM_Keystroke(benchmark::State& state) {
    Tlapok& w = *fixture().window;
    w.beallit(laplista::Mod::Rogzites);
    QTableView* grid = w.Lapkep1()->grid();
    grid->setFocus();
    const char keys[] = {'0', '1', '2', '3'};
    int i = 0;
    for (auto _ : state) {
        // After the increment, i is 4, 8, 12 and so on on every fourth key, so Escape follows
        // "0123" and the typed text never grows past four characters; the Escape is timed as part
        // of that iteration.
        QTest::keyClick(grid, keys[i++ % 4]);
        if (i % 4 == 0)
            QTest::keyClick(grid, Qt::Key_Escape);
    }
}

void BM_MarkDispatchList(benchmark::State& state) {
    Tlapok& w = *fixture().window;
    // The dispatch mode is set once, outside the timed loop, so each iteration measures only the
    // marking.
    w.beallit(laplista::Mod::Kuldes);
    for (auto _ : state)
        w.Aktulisvlapjai1Click();
}

// The reference: every row read once and its period compared, as any listing of the year must.
void BM_RawYearWalk(benchmark::State& state) {
    dbf::Table& lap = fixture().db->table(QStringLiteral("LAP"));
    const int field = lap.fieldIndex(u"IDOSZAK");
    for (auto _ : state) {
        int n = 0;
        // Record numbers run from 1 to recordCount.
        for (uint32_t r = 1; r <= lap.recordCount(); ++r) {
            const QString p = lap.record(r).text(field);
            // The fixed-width "yyyy.mm" text orders like the months it names, so "2024.05" falls
            // between the bounds; the bool adds 0 or 1.
            n += p >= QLatin1String("2024.01") && p <= QLatin1String("2024.12");
        }
        benchmark::DoNotOptimize(n);
    }
}

// Fixed iteration counts keep each run short, since every window iteration is a full set up on 20
// years of data.
BENCHMARK(BM_OpenRecording)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SwitchRecordingPrinting)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_MarkDispatchList)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_RawYearWalk)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Fixture& f = fixture();
    std::printf("%d sheets in the table, %d listed for %s\n", int(f.db->table(QStringLiteral("LAP")).recordCount()),
                f.listed, qPrintable(kPeriod));
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians in seconds; the raw walk's median is the divisor of every ratio.
    const auto t = [&reporter](const char* name) { return reporter.median(name); };
    const double raw = t("BM_RawYearWalk");
    std::printf("\nopening the recording mode %.1f ms = %.1fx a raw walk of the rows (%.1f ms)\n",
                t("BM_OpenRecording") * 1e3, t("BM_OpenRecording") / raw, raw * 1e3);
    std::printf("switching modes %.1f ms = %.1fx\n", t("BM_SwitchRecordingPrinting") * 1e3,
                t("BM_SwitchRecordingPrinting") / raw);
    // 16.7 ms is one frame at 60 Hz.
    std::printf("keystroke %.3f ms (< 16.7 ms)\n", t("BM_Keystroke") * 1e3);
    std::printf("marking the dispatch list %.1f ms = %.1fx\n", t("BM_MarkDispatchList") * 1e3,
                t("BM_MarkDispatchList") / raw);
    benchmark::Shutdown();
    return 0;
}
