// The TAJ check list of one period and the employees' visits report on 20 years of a busy provider
// (about 250 sheets and 3,300 visit rows a month), each laid out and written as a PDF beside its
// computation alone in the same run. Target: the printed report within 2x its computation, so that the
// layout and the PDF never dominate.
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the sizes; the
// larger one is measured.

#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "data_sizes.h"
#include "demo/generator.h"
#include "reports/band/layout.h"
#include "reports/dolgozok.h"
#include "reports/printing/paint.h"
#include "reports/szolgaltato.h"
#include "reports/tajlista.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The last generated period, also the period filtered and reported.
const QString kUntil = QStringLiteral("2025.06");
// A fixed print time, so the layout does not depend on the clock.
const QDateTime kPrinted(QDate(2025, 7, 20), QTime(9, 0, 0));

// Keeps the last message so main can print it when preparation fails; every confirmation is
// answered yes.
class Quiet final : public ui::Messenger {
public:
    void show(ui::Kind, const QString& text) override { last = text; }
    bool confirm(const QString&) override { return true; }
    QString last;
};

// Built once by prepare before any benchmark is registered; pdf is overwritten by each PDF pass.
struct Dataset {
    QTemporaryDir home;
    std::unique_ptr<sql::Database> db;
    demo::Summary summary;
    tajlista::Szuro szuro;
    QString pdf;
};

// A function-local static: built on the first call and destroyed at program exit.
Dataset& data() {
    static Dataset d;
    return d;
}

void prepare(int years) {
    Dataset& d = data();
    demo::Options o;
    o.years = years;
    o.sheetsPerMonth = benchdata::sheetsPerMonth();
    o.until = kUntil;
    d.summary = demo::writeHome(d.home.path(), o);
    d.db = std::make_unique<sql::Database>(d.home.path() + QStringLiteral("/DATA"));
    Context ctx;
    ctx.db = d.db.get();
    ctx.mIdoszak = kUntil;
    // Opening the contract tables needs the database and the current period in ctx, which is used
    // only here.
    if (!contract::Szerz_nyit(*d.db, ctx))
        throw std::runtime_error("contract tables");
    // The filter takes the first provider and the current choice for the last period.
    const szolgaltato::Adat provider = szolgaltato::elso(*d.db);
    d.szuro.valasztas = tajlista::Valasztas::Aktualis;
    d.szuro.intkod = provider.intkod;
    d.szuro.inte = provider.inte;
    d.szuro.id = kUntil;
    d.pdf = QDir(d.home.path()).filePath(QStringLiteral("lista.pdf"));
}

// The row count of the last pass is shown as a counter.
void tajCompute(benchmark::State& st) {
    std::size_t rows = 0;
    for (auto _ : st)
        rows = tajlista::tajlis(*data().db, data().szuro).size();
    st.counters["rows"] = double(rows);
}

// Each pass includes the computation, so its time divided by tajCompute's gives the ratio
// printSummary checks.
void tajPdf(benchmark::State& st) {
    std::size_t pages = 0;
    for (auto _ : st) {
        const auto rows = tajlista::tajlis(*data().db, data().szuro);
        band::Report r = tajlista::report(rows, tajlista::cim(data().szuro), szolgaltato::verzio());
        const band::Document doc = band::layout(r, kPrinted);
        pages = doc.pages.size();
        if (!band::writePdf(doc, data().pdf))
            st.SkipWithError("PDF not written");
    }
    // The pages of the last pass.
    st.counters["pages"] = double(pages);
}

// Computation and layout without the PDF; DoNotOptimize keeps the page count from being discarded.
void tajLayout(benchmark::State& st) {
    for (auto _ : st) {
        const auto rows = tajlista::tajlis(*data().db, data().szuro);
        band::Report r = tajlista::report(rows, tajlista::cim(data().szuro), szolgaltato::verzio());
        benchmark::DoNotOptimize(band::layout(r, kPrinted).pages.size());
    }
}

void staffCompute(benchmark::State& st) {
    std::size_t rows = 0;
    for (auto _ : st)
        rows = dolgozok::dkeret(*data().db, kUntil).size();
    st.counters["rows"] = double(rows);
}

// As tajLayout, for the employees' visits of the last period.
void staffLayout(benchmark::State& st) {
    for (auto _ : st) {
        const auto rows = dolgozok::dkeret(*data().db, kUntil);
        band::Report r = dolgozok::report(rows, kUntil, szolgaltato::verzio());
        benchmark::DoNotOptimize(band::layout(r, kPrinted).pages.size());
    }
}

// The computation, layout and PDF of the employees' report in each pass.
void staffPdf(benchmark::State& st) {
    for (auto _ : st) {
        const auto rows = dolgozok::dkeret(*data().db, kUntil);
        band::Report r = dolgozok::report(rows, kUntil, szolgaltato::verzio());
        if (!band::writePdf(band::layout(r, kPrinted), data().pdf))
            st.SkipWithError("PDF not written");
    }
}

// The names must equal the registered names, since printSummary looks the times up by them.
struct Pair {
    const char* label;
    const char* compute;
    const char* layout;
    const char* pdf;
};
const Pair kPairs[] = {{"TAJ check list of the period", "taj_list/compute", "taj_list/layout", "taj_list/pdf"},
                       {"employees' visits", "employees/compute", "employees/layout", "employees/pdf"}};

// All six run with the same half-second setup.
void registerBenchmarks() {
    const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchsetup::halfSeconds(benchmark::RegisterBenchmark(name, fn));
    };
    add("taj_list/compute", tajCompute);
    add("taj_list/layout", tajLayout);
    add("taj_list/pdf", tajPdf);
    add("employees/compute", staffCompute);
    add("employees/layout", staffLayout);
    add("employees/pdf", staffPdf);
}

// With a computation of 40 ms and a PDF pass of 70 ms the ratio is 1.75, met; a missing
// computation prints n/a, and a missing layout or PDF figure is skipped without affecting allMet.
void printSummary(const SummaryReporter& r) {
    std::printf("\nSummary (fastest of the repetitions, milliseconds; each figure includes the computation; target: "
                "within 2x the computation)\n");
    bool allMet = true;
    for (const Pair& p : kPairs) {
        const auto c = r.times(p.compute);
        if (!c) {
            std::printf("  %-30s n/a (not measured in this run)\n", p.label);
            continue;
        }
        std::printf("  %-30s computed %8.2f\n", p.label, c->min * 1e3);
        for (const auto& [what, name] : {std::pair{"laid out", p.layout}, std::pair{"written as PDF", p.pdf}}) {
            const auto t = r.times(name);
            if (!t)
                continue;
            const double ratio = t->min / c->min;
            // One ratio above 2 makes the closing line report MISSED.
            allMet &= ratio <= 2.0;
            std::printf("  %-30s %-15s %8.2f  ratio %5.2f %s\n", "", what, t->min * 1e3, ratio,
                        ratio <= 2.0 ? "met" : "MISSED");
        }
    }
    std::printf("%s\n", allMet ? "all targets met" : "some targets MISSED");
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is set only when no platform is chosen, so a platform given by the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Quiet quiet;
    ui::Installed<ui::Messenger> installed(quiet);
    // Pins the date that reports read as today.
    appclock::FixedToday today(QDate(2025, 7, 20));
    // Only the largest configured size is generated and measured.
    const int years = benchdata::sizes().back();
    try {
        prepare(years);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s (%s)\n", e.what(), quiet.last.toUtf8().constData());
        return 1;
    }
    std::printf("%d years (%s-%s): %d sheets, %d visit rows\n", years, data().summary.firstPeriod.toUtf8().constData(),
                data().summary.lastPeriod.toUtf8().constData(), data().summary.sheets, data().summary.visits);
    registerBenchmarks();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
