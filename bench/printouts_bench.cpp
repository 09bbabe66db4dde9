// The sheet form for 250 marked sheets of the latest month of a busy provider's generated years: the
// pages' data read alone (the reference of the same run), then read, laid out and written as PDF.
// Target: the whole print under a few seconds (3 s).
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the sizes; the
// larger one is used.

#include "bench_setup.h"
#include "data_sizes.h"
#include "dbf/table.h"
#include "demo/generator.h"
#include "reports/band/layout.h"
#include "reports/elszl.h"
#include "reports/printing/paint.h"
#include "sql/database.h"
#include "summary_reporter.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kMarked = 250;
const QString kUntil = QStringLiteral("2025.06");

struct Dataset {
    QTemporaryDir home;
    std::unique_ptr<sql::Database> db;
    demo::Summary summary;
};

Dataset& dataset() {
    static Dataset d;
    return d;
}

// Marks the first sheets of the latest month, as the clerk does in the printing mode.
void prepare() {
    Dataset& d = dataset();
    demo::Options o;
    o.years = benchdata::sizes().back();
    o.sheetsPerMonth = benchdata::sheetsPerMonth();
    o.until = kUntil;
    d.summary = demo::writeHome(d.home.path(), o);
    d.db = std::make_unique<sql::Database>(d.home.path() + QStringLiteral("/DATA"));
    std::vector<uint32_t> rows;
    {
        sql::Query q(*d.db, QStringLiteral("select rowid from lap where idoszak=?1 order by sorsz limit ?2"));
        q.bind(1, kUntil).bind(2, kMarked);
        while (q.next())
            rows.push_back(uint32_t(q.value(0).toLongLong()));
    }
    dbf::Table& lap = d.db->table(QStringLiteral("LAP"));
    const int jeloles = lap.schema().require(u"JELOLES");
    for (const uint32_t recno : rows)
        lap.updateRecord(recno, {{jeloles, QStringLiteral("*")}});
}

void BM_SheetFormData(benchmark::State& state) {
    for (auto _ : state) {
        const elszl::Nyomtatvany n = elszl::adatok(*dataset().db);
        state.counters["pages"] = double(n.lapok.size());
    }
}

void BM_SheetFormPdf(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        const elszl::Nyomtatvany n = elszl::adatok(*dataset().db);
        band::Report report = elszl::report(n.lapok, QStringLiteral("v 4.11"));
        const band::Document doc = band::layout(report, QDateTime(QDate(2025, 7, 20), QTime(9, 0)));
        if (!band::writePdf(doc, QDir(dir.path()).filePath(QStringLiteral("lapok.pdf"))))
            state.SkipWithError("PDF not written");
        state.counters["pages"] = double(doc.pages.size());
    }
}

// Contention on a shared machine only adds time: the figures are the fastest repetition.
void setUp(benchmark::internal::Benchmark* b) {
    benchsetup::singlePasses(b);
}

BENCHMARK(BM_SheetFormData)->Apply(setUp);
BENCHMARK(BM_SheetFormPdf)->Apply(setUp);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    const demo::Summary& s = dataset().summary;
    std::printf("%s-%s: %d sheets, %d visit rows; %d sheets of %s marked\n", s.firstPeriod.toUtf8().constData(),
                s.lastPeriod.toUtf8().constData(), s.sheets, s.visits, kMarked, kUntil.toUtf8().constData());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto data = reporter.times("BM_SheetFormData");
    const auto pdf = reporter.times("BM_SheetFormPdf");
    if (data && pdf) {
        const bool met = pdf->min < 3.0;
        std::printf("\nSheet form, %d marked sheets (fastest runs): data %.0f ms, data with layout and PDF %.0f ms "
                    "(%.1fx); target under 3 s: %s\n",
                    kMarked, data->min * 1e3, pdf->min * 1e3, pdf->min / data->min, met ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
