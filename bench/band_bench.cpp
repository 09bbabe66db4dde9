// The band renderer on a TAJ-check-list-sized report: laying out and writing the PDF against formatting
// the same values alone (what every report's band code does anyway), in the same run.
#include "bench_setup.h"
#include "reports/band/format.h"
#include "reports/band/layout.h"
#include "reports/printing/paint.h"
#include "summary_reporter.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Twenty thousand detail rows across sixteen columns: three text columns followed by thirteen
// counts.
constexpr int kRows = 20000;
constexpr int kColumns = 16;

struct Row {
    QString taj, name, period;
    // Thirteen counts, one for each column after TAJ, name and period.
    double counts[kColumns - 3];
};

const std::vector<Row>& data() {
    // Built once on the first call and shared by all three benchmarks, so generating the rows
    // never enters a timing. Every twelve consecutive rows share a TAJ and name. For i = 150 the
    // TAJ is 100000012, the period 2011.07, and the first count 1050 % 5 = 0.
    static const std::vector<Row> rows = [] {
        std::vector<Row> out(kRows);
        for (int i = 0; i < kRows; ++i) {
            Row& r = out[i];
            r.taj = QStringLiteral("%1").arg(100000000 + i / 12, 9, 10, QLatin1Char('0'));
            r.name = QStringLiteral("Beteg %1 Névvel Elég Hosszan").arg(i / 12);
            r.period = QStringLiteral("20%1.%2").arg(10 + i / 144).arg(1 + i % 12, 2, 10, QLatin1Char('0'));
            for (int c = 0; c < kColumns - 3; ++c)
                r.counts[c] = (i * 7 + c * 3) % 5;
        }
        return out;
    }();
    return rows;
}

// Gives sixteen cell texts per row. A zero count becomes an empty string so its cell stays blank,
// and the other counts go through the Delphi-style format the band code uses.
QStringList texts(const Row& r) {
    QStringList out{r.taj, r.name, r.period};
    for (double v : r.counts)
        out << (v == 0 ? QString() : band::format::delphi(QStringLiteral("%4.0n"), v));
    return out;
}

// The lambdas keep a reference to rows, so the vector must outlive the returned report; data()
// returns a static, which meets this. The TAJ group opens a header every twelve rows, and detail
// columns sit 17 units apart with width 16, so c15 spans 255 to 271.
band::Report report(const std::vector<Row>& rows) {
    band::Report r;
    r.page.orientation = band::Orientation::Landscape;
    r.rows = rows.size();
    r.pageHeader.setHeight(20);
    r.pageHeader.caption({0, 0, 200, 8}, QStringLiteral("TAJ számos ellenőrző lista"));
    band::Group g;
    g.key = [&rows](std::size_t row) { return rows[row].taj; };
    g.header.setHeight(6);
    g.header.field(QStringLiteral("taj"), {0, 0, 30, 5});
    g.header.beforePrint = [&rows](band::Band& b, const band::Cursor& at) {
        b.set(QStringLiteral("taj"), rows[at.row].taj);
    };
    g.footer.setHeight(3);
    g.footer.line({0, 1, 277, 1});
    r.groups.push_back(std::move(g));
    r.detail.setHeight(5);
    for (int c = 0; c < kColumns; ++c)
        r.detail.field(QStringLiteral("c%1").arg(c), {c * 17.0, 0, 16, 5});
    r.detail.beforePrint = [&rows](band::Band& b, const band::Cursor& at) {
        const QStringList t = texts(rows[at.row]);
        for (int c = 0; c < kColumns; ++c)
            b.set(QStringLiteral("c%1").arg(c), t[c]);
    };
    r.pageFooter.setHeight(8);
    r.pageFooter.field(QStringLiteral("oldal"), {260, 0, 17, 5}).source = band::Source::PageNumber;
    return r;
}

// The baseline is the same texts() call the detail band's beforePrint makes for each row, with no
// layout or painting. The total only keeps the work from being optimized away.
void BM_FormatOnly(benchmark::State& state) {
    for (auto _ : state) {
        qsizetype total = 0;
        for (const Row& r : data())
            total += texts(r).size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_Layout(benchmark::State& state) {
    // The report is built outside the loop, and each pass lays out from a fixed timestamp, so
    // every pass produces the same pages.
    band::Report r = report(data());
    for (auto _ : state) {
        const band::Document doc = band::layout(r, QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
        benchmark::DoNotOptimize(doc.pages.size());
    }
}

void BM_LayoutAndPdf(benchmark::State& state) {
    QTemporaryDir dir;
    band::Report r = report(data());
    for (auto _ : state) {
        const band::Document doc = band::layout(r, QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
        // Each pass overwrites the same file.
        if (!band::writePdf(doc, QDir(dir.path()).filePath(QStringLiteral("taj.pdf"))))
            state.SkipWithError("PDF not written");
    }
}

// Contention on a shared machine only adds time, so the ratios use the fastest repetition.
void setUp(benchmark::internal::Benchmark* b) {
    benchsetup::singlePasses(b);
}

// Registered statically, so the summary looks them up by their function names.
BENCHMARK(BM_FormatOnly)->Apply(setUp);
BENCHMARK(BM_Layout)->Apply(setUp);
BENCHMARK(BM_LayoutAndPdf)->Apply(setUp);

} // namespace

int main(int argc, char** argv) {
    // Without a display, the offscreen platform lets QGuiApplication start; a value that is
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto format = reporter.times("BM_FormatOnly");
    const auto layout = reporter.times("BM_Layout");
    const auto pdf = reporter.times("BM_LayoutAndPdf");
    // Printed only when all three ran, for instance not when a filter selected only some of them;
    // the ratios divide the fastest repetitions.
    if (format && layout && pdf)
        std::printf("\n%d rows: layout %.2fx and layout with PDF %.2fx the formatting alone (fastest runs)\n", kRows,
                    layout->min / format->min, pdf->min / format->min);
    benchmark::Shutdown();
    return 0;
}
