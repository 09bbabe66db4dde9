// The patients window on 100,000 patients: opening it, one keystroke of the incremental search (the search
// alone, and the whole keystroke with its event and repaint) and a column-title reorder, each beside a
// binary search over a sorted vector of the same keys (the limit) and opening windows with no data.
#include "bench_setup.h"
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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPatients = 100000;

// A generated home whose patient table is emptied and refilled with the given number of random
// patients; names keeps the same names, upper case and sorted, for the binary search.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    std::vector<QString> names; // sorted, upper case
    explicit Fixture(int patients) {
        demo::Options o;
        o.until = QStringLiteral("2024.05");
        demo::writeHome(dir.path(), o);
        db = std::make_unique<sql::Database>(QDir(dir.path()).filePath(QStringLiteral("DATA")));
        // The owned tables are ensured before the patient table is emptied and filled.
        ensure::ownedTables(*db);
        db->table(QStringLiteral("Beteg")).empty();
        // A fixed seed, so every run builds the same names.
        std::mt19937 rng(7);
        const char* family[] = {"Kovács", "Nagy",   "Szabó",  "Tóth", "Horváth", "Varga",  "Kiss",    "Molnár",
                                "Németh", "Farkas", "Balogh", "Papp", "Takács",  "Juhász", "Lakatos", "Mészáros"};
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < patients; ++i) {
            // One of 16 family names and a number below 1,000,000, such as "Nagy 4821".
            const QString name = QString::fromUtf8(family[rng() % 16]) + QStringLiteral(" %1").arg(rng() % 1000000);
            // Codes start at 100000000 and step by 7, so 100,000 patients end at 100699993, still
            // nine digits.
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

// Function-local statics; main builds all three before the benchmarks, so generating them is never
// timed.
Fixture& fixture() {
    static Fixture f(kPatients);
    return f;
}

// The same home without patients, and with a window's worth of them.
Fixture& emptyFixture() {
    static Fixture f(0);
    return f;
}

Fixture& smallFixture() {
    static Fixture f(100);
    return f;
}

// Each pass builds, shows and settles a window; its destruction at the end of the pass is timed as
// well.
void BM_OpenPatientsWindow(benchmark::State& state) {
    for (auto _ : state) {
        masterdata::Tbetegfel w(fixture().ctx);
        w.show();
        QCoreApplication::processEvents();
    }
}

void BM_OpenPatientsWindow100Patients(benchmark::State& state) {
    for (auto _ : state) {
        masterdata::Tbetegfel w(smallFixture().ctx);
        w.show();
        QCoreApplication::processEvents();
    }
}

void BM_OpenPatientsWindowNoPatients(benchmark::State& state) {
    for (auto _ : state) {
        masterdata::Tbetegfel w(emptyFixture().ctx);
        w.show();
        QCoreApplication::processEvents();
    }
}

void BM_OpenEmptyWindow(benchmark::State& state) {
    for (auto _ : state) {
        // The same home as the patients window.
        masterdata::TOrvosfel w(fixture().ctx); // no doctors in the table
        w.show();
        QCoreApplication::processEvents();
    }
}

// A typed key from its event to the repainted grid.
void BM_Keystroke(benchmark::State& state) {
    masterdata::Tbetegfel w(fixture().ctx);
    w.show();
    QCoreApplication::processEvents();
    masterdata::GridFrame* f = w.frame();
    // The title click before the loop sets the order the typed keys search in.
    f->titleClick(1);
    const char keys[] = {'m', 'o', 'l', 'n'};
    int i = 0;
    for (auto _ : state) {
        // Keys cycle m, o, l, n, and every fourth key is followed by Escape, so the search starts
        // over.
        QTest::keyClick(f->grid(), keys[i++ % 4]);
        if (i % 4 == 0)
            QTest::keyClick(f->grid(), Qt::Key_Escape);
        QCoreApplication::processEvents(); // the repaint the key asked for
    }
}

// What the key handler runs for a typed character once the text is known, without the key event and the
// repaint: the search on the active tag that moves the table's cursor.
void BM_SearchStep(benchmark::State& state) {
    masterdata::Tbetegfel w(fixture().ctx);
    w.show();
    QCoreApplication::processEvents();
    masterdata::GridFrame* f = w.frame();
    f->titleClick(1);
    const QString texts[] = {QStringLiteral("M"), QStringLiteral("MO"), QStringLiteral("MOL"), QStringLiteral("MOLN")};
    int i = 0;
    for (auto _ : state)
        f->locateText(texts[i++ % 4]);
    // After the loop the current row's NEV must start with the last text searched; no pass at all
    // also fails.
    if (i == 0 || !f->table().text(QStringLiteral("NEV")).startsWith(texts[(i - 1) % 4], Qt::CaseInsensitive))
        state.SkipWithError("the search did not find the row");
}

void BM_Reorder(benchmark::State& state) {
    masterdata::Tbetegfel w(fixture().ctx);
    w.show();
    QCoreApplication::processEvents();
    int i = 0;
    // Alternates between columns 0 and 1, so each pass changes the order.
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

using benchsetup::fastest;

// Ten passes in each of seven repetitions; the summary uses the minimum of the repetitions.
BENCHMARK(BM_OpenPatientsWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_OpenPatientsWindow100Patients)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_OpenPatientsWindowNoPatients)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_OpenEmptyWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest);
// No fixed pass count: the library chooses it for the microsecond figure.
BENCHMARK(BM_SearchStep)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Keystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_Reorder)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(7)->ComputeStatistics("min", fastest);
BENCHMARK(BM_BinarySearch)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char** argv) {
    // Set always, unlike the other benchmarks, so the windows never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The fixtures are built before Initialize, outside any timing.
    fixture();
    emptyFixture();
    smallFixture();
    benchmark::Initialize(&argc, argv);
    // Keeps medians of real and CPU time, read by name below.
    CpuReporter reporter("median");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One line per figure: real time and its ratio to the reference, then the same in CPU time.
    const auto line = [&reporter](const char* what, const char* name, const char* reference, double unit,
                                  const char* unitName, const char* target) {
        // A name that did not run gives the reporter's value for a missing name; each figure is
        // divided by its reference in both time kinds.
        const double r = reporter.median(name), c = reporter.cpu(name);
        std::printf("%-26s %9.3f %s = %7.1fx | cpu %9.3f %s = %7.1fx  %s\n", what, r * unit, unitName,
                    r / reporter.median(reference), c * unit, unitName, c / reporter.cpu(reference), target);
    };
    std::printf("\nmedians; ratios to a binary search over the sorted keys (%.3f us, cpu %.3f us)\n",
                reporter.median("BM_BinarySearch") * 1e6, reporter.cpu("BM_BinarySearch") * 1e6);
    line("search step", "BM_SearchStep", "BM_BinarySearch", 1e6, "us", "(target 20x)");
    line("whole keystroke", "BM_Keystroke", "BM_BinarySearch", 1e3, "ms", "(a frame at 60 Hz: 16.7 ms)");
    line("title reorder", "BM_Reorder", "BM_BinarySearch", 1e3, "ms", "");
    std::printf("opening; ratios to the same window with 100 patients, without patients, and to an empty doctors' "
                "window\n");
    // The same figure is printed against three references, each on its own line.
    line("patients window", "BM_OpenPatientsWindow", "BM_OpenPatientsWindow100Patients", 1e3, "ms", "");
    line("patients window", "BM_OpenPatientsWindow", "BM_OpenPatientsWindowNoPatients", 1e3, "ms", "(target 1x)");
    line("patients window", "BM_OpenPatientsWindow", "BM_OpenEmptyWindow", 1e3, "ms", "(target 1x)");
    line("  100 patients", "BM_OpenPatientsWindow100Patients", "BM_OpenPatientsWindowNoPatients", 1e3, "ms", "");
    line("  without patients", "BM_OpenPatientsWindowNoPatients", "BM_OpenEmptyWindow", 1e3, "ms", "");
    benchmark::Shutdown();
    return 0;
}
