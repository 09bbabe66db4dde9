// The dispatch of a busy month (about 250 sheets and 3,300 visit rows) to the county fund on 5 and 20 years
// of a busy provider: the marked sheets checked and written into the three files, the files read back,
// the sheets marked as sent and the close record written. The reference of the same run is the engine
// writing the same records into the three files alone. Target: the 20-year dispatch within 1.2 times the
// 5-year one.
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the two sizes.

#include "common/clock.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"
#include "data_sizes.h"
#include "demo/generator.h"
#include "exchange/kuldadat.h"
#include "exchange/kuldfolyamat.h"
#include "exchange/kuldformak.h"
#include "exchange/kuldiras.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kUntil = QStringLiteral("2025.06"); // the open month that is dispatched

// Answers every question with Igen (the e-report, so no directory is asked for) and remembers the first
// error, so that a refused dispatch is noticed.
class Answering final : public ui::Messenger {
public:
    void show(ui::Kind kind, const QString& text) override {
        if (kind == ui::Kind::Error && firstError.isEmpty())
            firstError = text;
    }
    bool confirm(const QString&) override { return true; }
    QString firstError;
};

class QuietHost final : public kuldes::Host {
public:
    void status(const QString&) override {}
    void progress(int, int) override {}
    bool ejelentes() override { return false; }
    void bezar() override {}
};

struct Dataset {
    int years = 0;
    QTemporaryDir home;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    demo::Summary summary;
    int marked = 0;
    int visits = 0;
    kuldadat::Kuldemeny records; // for the reference
};

using benchdata::sheetsPerMonth;
using benchdata::sizes;

std::map<int, std::unique_ptr<Dataset>>& datasets() {
    static std::map<int, std::unique_ptr<Dataset>> all;
    return all;
}

// Marks every sheet of the open month again, as the dispatch-marking mode's month choice does.
int markMonth(Dataset& d) {
    sql::Query q(*d.db, QStringLiteral("update lap set jeloles='*' where idoszak=?1"));
    q.bind(1, kUntil);
    return q.exec();
}

Dataset& prepare(int years) {
    auto d = std::make_unique<Dataset>();
    d->years = years;
    demo::Options o;
    o.years = years;
    o.sheetsPerMonth = sheetsPerMonth();
    o.until = kUntil;
    d->summary = demo::writeHome(d->home.path(), o);
    d->db = std::make_unique<sql::Database>(d->home.path() + QStringLiteral("/DATA"));
    d->ctx.db = d->db.get();
    d->ctx.mIdoszak = kUntil;
    d->ctx.kkuld = d->home.path() + QStringLiteral("/KULD/");
    d->ctx.klista = d->home.path() + QStringLiteral("/LISTA");
    QDir().mkpath(d->ctx.klista);
    d->marked = markMonth(*d);
    d->records = kuldadat::gyujt(*d->db, kuldformak::formak(kUntil), kUntil);
    if (!d->records.hibak.isEmpty())
        throw std::runtime_error("sheets refused: " + d->records.hibak.front().toStdString());
    d->visits = int(d->records.vizitek.size());
    Dataset& ref = *d;
    datasets()[years] = std::move(d);
    return ref;
}

void dispatch(Dataset& d, Answering& answers, benchmark::State& st) {
    QuietHost host;
    for (auto _ : st) {
        st.PauseTiming();
        markMonth(d);
        st.ResumeTiming();
        if (!kuldes::kuld(d.ctx, host))
            st.SkipWithError(("dispatch refused: " + answers.firstError.toStdString()).c_str());
    }
}

void engineWrite(Dataset& d, Answering&, benchmark::State& st) {
    const kuldformak::Formak formak = kuldformak::formak(kUntil);
    const kuldiras::Allomanyok files = kuldiras::nevek(d.home.path() + QStringLiteral("/REF"), QStringLiteral("0000"));
    QDir().mkpath(d.home.path() + QStringLiteral("/REF"));
    std::vector<kuldadat::Rekord> headers, diagnoses;
    for (const auto& lap : d.records.lapok) {
        headers.push_back(lap.fej);
        diagnoses.insert(diagnoses.end(), lap.diagnozisok.begin(), lap.diagnozisok.end());
    }
    for (auto _ : st) {
        if (kuldiras::ir(formak.fej, files.fej, headers) != kuldiras::Iras::Rendben ||
            kuldiras::ir(formak.vizit, files.vizit, d.records.vizitek) != kuldiras::Iras::Rendben ||
            kuldiras::ir(formak.diag, files.diag, diagnoses) != kuldiras::Iras::Rendben)
            st.SkipWithError("the reference write failed");
    }
}

struct Kind {
    const char* name;
    const char* label;
    void (*run)(Dataset&, Answering&, benchmark::State&);
    bool target;
};
const Kind kKinds[] = {
    {"dispatch", "dispatch of the month", dispatch, true},
    {"engine_write", "the files written alone (reference)", engineWrite, false},
};

std::string benchName(const Kind& k, int years) {
    return benchsetup::yearsName(k.name, years);
}

void registerBenchmarks(Answering& answers) {
    benchsetup::perYears(kKinds, sizes(), datasets(), answers);
}

void printSummary(const CpuReporter& r) {
    const std::vector<int> ys = sizes();
    std::printf("\nSummary (fastest of the repetitions, milliseconds; target: %d/%d years at most 1.2)\n", ys[1],
                ys[0]);
    bool allMet = true;
    for (const Kind& k : kKinds) {
        std::map<int, double> ms, cpu;
        for (const int y : ys) {
            const auto t = r.times(benchName(k, y));
            if (!t) {
                std::printf("  %-36s %3d years: n/a (not measured in this run)\n", k.label, y);
                continue;
            }
            ms[y] = t->min * 1e3;
            cpu[y] = r.cpu(benchName(k, y)) * 1e3;
            std::printf("  %-36s %3d years: %8.2f (CPU %.2f)\n", k.label, y, ms[y], cpu[y]);
        }
        if (ms.size() == 2) {
            const double growth = ms[ys[1]] / ms[ys[0]];
            const bool met = !k.target || growth <= 1.2;
            allMet &= met;
            std::printf("  %-36s %d/%d years: %.2f %s (CPU %.2f)\n", "", ys[1], ys[0], growth,
                        k.target ? (met ? "met" : "MISSED") : "", cpu[ys[0]] > 0 ? cpu[ys[1]] / cpu[ys[0]] : 0.0);
        }
    }
    std::printf("%s\n", allMet ? "all targets met" : "some targets MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Answering answers;
    ui::Installed<ui::Messenger> installed(answers);
    // The 5th of the month after the open month, the usual day of the dispatch.
    appclock::FixedToday today(QDate(2025, 7, 5));
    try {
        for (const int years : sizes()) {
            const Dataset& d = prepare(years);
            std::printf("%d years (%s-%s): %d sheets, %d visit rows; dispatched: %d sheets, %d visit rows\n", years,
                        d.summary.firstPeriod.toUtf8().constData(), d.summary.lastPeriod.toUtf8().constData(),
                        d.summary.sheets, d.summary.visits, d.marked, d.visits);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s (%s)\n", e.what(), answers.firstError.toUtf8().constData());
        return 1;
    }
    registerBenchmarks(answers);
    // On a shared machine the disk's flushes make the real time noisy, while the work that grows with the
    // years shows in the fastest CPU time.
    CpuReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
