// The patients window on 100,000 patients: opening it, one keystroke of the incremental search and a
// column-title reorder, each beside a binary search over a sorted vector of the same keys (the limit) and
// opening a window with no data.
#include "data/context.h"
#include "data/ensure.h"
#include "demo/generator.h"
#include "masterdata/betegfel.h"
#include "masterdata/gridframe.h"
#include "masterdata/szemelyfel.h"
#include "sql/database.h"
#include "summary_reporter.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kPatients = 100000;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    std::vector<QString> names; // sorted, upper case
    Fixture() {
        demo::Options o;
        o.until = QStringLiteral("2024.05");
        demo::writeHome(dir.path(), o);
        db = std::make_unique<sql::Database>(QDir(dir.path()).filePath(QStringLiteral("DATA")));
        ensure::ownedTables(*db);
        std::mt19937 rng(7);
        const char* family[] = {"Kovács", "Nagy",   "Szabó",  "Tóth", "Horváth", "Varga",  "Kiss",    "Molnár",
                                "Németh", "Farkas", "Balogh", "Papp", "Takács",  "Juhász", "Lakatos", "Mészáros"};
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < kPatients; ++i) {
            const QString name = QString::fromUtf8(family[rng() % 16]) + QStringLiteral(" %1").arg(rng() % 1000000);
            rows.push_back(
                {QStringLiteral("%1").arg(100000000 + i * 7), name, QStringLiteral("F"), QStringLiteral("1")});
            names.push_back(name.toUpper());
        }
        db->table(QStringLiteral("Beteg")).insertRecords(rows);
        std::sort(names.begin(), names.end());
        ctx.db = db.get();
        ctx.mIdoszak = QStringLiteral("2024.05");
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenPatientsWindow(benchmark::State& state) {
    for (auto _ : state) {
        masterdata::Tbetegfel w(fixture().ctx);
        w.show();
        QCoreApplication::processEvents();
    }
}

void BM_OpenEmptyWindow(benchmark::State& state) {
    for (auto _ : state) {
        masterdata::TOrvosfel w(fixture().ctx); // no doctors in the table
        w.show();
        QCoreApplication::processEvents();
    }
}

void BM_Keystroke(benchmark::State& state) {
    masterdata::Tbetegfel w(fixture().ctx);
    w.show();
    QCoreApplication::processEvents();
    masterdata::GridFrame* f = w.frame();
    f->titleClick(1);
    const char keys[] = {'m', 'o', 'l', 'n'};
    int i = 0;
    for (auto _ : state) {
        QTest::keyClick(f->grid(), keys[i++ % 4]);
        if (i % 4 == 0)
            QTest::keyClick(f->grid(), Qt::Key_Escape);
    }
}

void BM_Reorder(benchmark::State& state) {
    masterdata::Tbetegfel w(fixture().ctx);
    w.show();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state)
        w.frame()->titleClick(i++ % 2);
}

void BM_BinarySearch(benchmark::State& state) {
    const auto& names = fixture().names;
    const QString keys[] = {QStringLiteral("M"), QStringLiteral("MO"), QStringLiteral("MOL"), QStringLiteral("MOLN")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::lower_bound(names.begin(), names.end(), keys[i++ % 4]));
}

BENCHMARK(BM_OpenPatientsWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenEmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Reorder)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BinarySearch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fixture();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto t = [&reporter](const char* name) {
        const auto times = reporter.times(name);
        return times ? times->median : 0.0;
    };
    const double bs = t("BM_BinarySearch");
    std::printf("\nkeystroke %.3f ms = %.0fx a binary search (target 20x, and < 16.7 ms)\n", t("BM_Keystroke") * 1e3,
                t("BM_Keystroke") / bs);
    std::printf("title reorder %.3f ms = %.0fx a binary search\n", t("BM_Reorder") * 1e3, t("BM_Reorder") / bs);
    std::printf("opening the window %.1f ms, an empty window %.1f ms (%.1fx)\n", t("BM_OpenPatientsWindow") * 1e3,
                t("BM_OpenEmptyWindow") * 1e3, t("BM_OpenPatientsWindow") / t("BM_OpenEmptyWindow"));
    benchmark::Shutdown();
    return 0;
}
