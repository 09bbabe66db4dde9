// Start-up on 20 years of a busy provider's data: from locking the Data directory to the main window
// shown (offscreen), with the login and the period answered by the benchmark; the part from the period's
// Enter to the main window; and the time spent opening the tables.
#include "app/fokep.h"
#include "app/startup.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/datalock.h"
#include "data/password.h"
#include "data/period.h"
#include "demo/generator.h"
#include "sql/database.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
    QTemporaryDir dir;
    QString home;
    demo::Summary summary;
    Fixture() {
        home = dir.path();
        demo::Options o;
        o.years = 20;
        o.until = QStringLiteral("2024.05");
        summary = demo::writeHome(home, o);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

QString dataDir() {
    return QDir(fixture().home).filePath(QStringLiteral("DATA"));
}

struct Times {
    double whole = 0;      // from the lock to the main window shown
    double afterEnter = 0; // from the period's Enter to the main window shown
};

// One start of the program, the same path main() runs.
Times startOnce() {
    const auto t0 = Clock::now();
    const auto lock = startup::lockDataDirectory(dataDir());
    if (!lock)
        std::fprintf(stderr, "the Data directory is locked\n");
    sql::Database db(dataDir());
    Context ctx;
    ctx.db = &db;
    ctx.gdir = fixture().home;
    Tfokep window(ctx);
    Clock::time_point entered = t0;
    startup::Hooks hooks{[](Context& c) {
                             dbf::Table* sys = password::openSys(*c.db);
                             return sys &&
                                    (password::check(*sys, QStringLiteral("demo"), false) != password::Result::Wrong);
                         },
                         [&entered](Context& c) {
                             const bool ok = period::choose(c, QStringLiteral("2024.05")) != period::Choice::Invalid;
                             entered = Clock::now();
                             return ok;
                         }};
    if (startup::run(window, ctx, hooks) != startup::Result::Run)
        std::fprintf(stderr, "start-up ended the program\n");
    window.showMaximized();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the main window was not shown\n");
    const auto shown = Clock::now();
    return {std::chrono::duration<double>(shown - t0).count(), std::chrono::duration<double>(shown - entered).count()};
}

// Opening every table of the catalogue with its tags rebuilt, as a start does.
double openTablesOnce() {
    const auto t0 = Clock::now();
    sql::Database db(dataDir());
    for (const auto& def : catalogue::tables()) {
        if (QFile::exists(db.filePath(def.fileName)))
            db.table(def.name);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double lastStart = 0, lastOpen = 0;

void BM_Startup(benchmark::State& state) {
    fixture();
    startOnce(); // the first start builds what is missing; later ones are the everyday case
    for (auto _ : state) {
        lastStart = startOnce().whole;
        state.SetIterationTime(lastStart);
    }
}
BENCHMARK(BM_Startup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OpenTables(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        lastOpen = openTablesOnce();
        state.SetIterationTime(lastOpen);
    }
}
BENCHMARK(BM_OpenTables)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    appclock::FixedToday today(QDate(2024, 6, 15));
    ui::ScriptedMessenger messages; // a start-up message would otherwise wait for a click
    ui::Installed<ui::Messenger> installed(messages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Medians over separate runs for the summary line.
    std::vector<double> starts, enters, opens;
    for (int i = 0; i < 5; ++i) {
        const Times t = startOnce();
        starts.push_back(t.whole);
        enters.push_back(t.afterEnter);
        opens.push_back(openTablesOnce());
    }
    std::sort(starts.begin(), starts.end());
    std::sort(enters.begin(), enters.end());
    std::sort(opens.begin(), opens.end());
    const double start = starts[2], enter = enters[2], open = opens[2];
    std::printf("\n%d sheets, %d visit rows over %d periods\n", fixture().summary.sheets, fixture().summary.visits,
                fixture().summary.periods);
    std::printf("start-up to the main window (median of 5): %.0f ms\n", start * 1000);
    std::printf("from the period's Enter to the main window (median of 5): %.0f ms (target < 1000 ms: %s)\n",
                enter * 1000, enter < 1.0 ? "met" : "MISSED");
    std::printf("opening the tables with their tags: %.0f ms, %.0f %% of the start-up\n", open * 1000,
                100.0 * open / start);
    if (!messages.messages().empty())
        std::printf("messages during start-up: %s\n", qPrintable(messages.texts().join(QStringLiteral(" | "))));
    benchmark::Shutdown();
    return 0;
}
