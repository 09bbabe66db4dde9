// Saving an accounting sheet with 14 visits, every check of the save included (the whole-sheet check with
// its queries on the patient's earlier sheets, the overlap of each visit, the nurses' capacity count),
// on 5 and 20 years of a busy provider (about 250 sheets and 3,300 visit rows a month). Three figures per
// size: a new sheet saved (a new patient each time), a recorded sheet saved again after a change, and the
// checks alone as the reference of the same run. Targets: a save under 50 ms, and flat from 5 to 20 years
// (20 years / 5 years at most 1.5).
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the two sizes.

#include "bench_sheet.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "data_sizes.h"
#include "demo/generator.h"
#include "sheetlogic/lapadat.h"
#include "sheetlogic/lapell.h"
#include "sheetlogic/lapment.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kUntil = QStringLiteral("2025.06"); // the open month the sheets are saved in

// Answers every question with Igen and remembers the first error, so that a refused save is noticed.
class Answering final : public ui::Messenger {
public:
    void show(ui::Kind kind, const QString& text) override {
        if (kind == ui::Kind::Error && firstError.isEmpty())
            firstError = text;
    }
    bool confirm(const QString&) override { return true; }
    QString firstError;
};

struct Dataset {
    int years = 0;
    QTemporaryDir home;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    demo::Summary summary;
    benchsetup::SheetParts parts;
    int nextSerial = 90000;
    uint32_t nextPatient = 80000000;
    lapadat::Lap recorded; // saved once, then saved again by the modify benchmark
};

using benchdata::sheetsPerMonth;
using benchdata::sizes;

std::map<int, std::unique_ptr<Dataset>>& datasets() {
    static std::map<int, std::unique_ptr<Dataset>> all;
    return all;
}

// A new sheet of a new patient with 14 visits of one nurse, every field filled as the checks want it.
lapadat::Lap newSheet(Dataset& d) {
    return benchsetup::fourteenVisits(d.parts, d.nextSerial++, d.nextPatient++);
}

void save(Dataset& d, lapadat::Lap& lap) {
    const lapment::Eredmeny r = lapment::ment(d.ctx, lap);
    if (r != lapment::Eredmeny::Mentve)
        throw std::runtime_error("save refused");
}

Dataset& prepare(int years, Answering& answers) {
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
    if (!contract::Szerz_nyit(*d->db, d->ctx))
        throw std::runtime_error("contract tables: " + answers.firstError.toStdString());
    d->parts = benchsetup::sheetParts(*d->db, kUntil);
    d->recorded = newSheet(*d);
    save(*d, d->recorded);
    d->recorded.mod = lapadat::Mod::Modosit;
    Dataset& ref = *d;
    datasets()[years] = std::move(d);
    return ref;
}

void check(benchmark::State& st, Answering& answers) {
    if (!answers.firstError.isEmpty())
        st.SkipWithError(("refused: " + answers.firstError.toStdString()).c_str());
}

void newSheetSaved(Dataset& d, Answering& answers, benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        lapadat::Lap lap = newSheet(d);
        st.ResumeTiming();
        save(d, lap);
    }
    check(st, answers);
}

void recordedSheetSavedAgain(Dataset& d, Answering& answers, benchmark::State& st) {
    int turn = 0;
    for (auto _ : st) {
        // Alternate the last visit's activity so that every save changes a row.
        d.recorded.nap(14).tevk = (++turn % 2) ? QStringLiteral("2") : QStringLiteral("1");
        save(d, d.recorded);
    }
    check(st, answers);
}

void checksAlone(Dataset& d, Answering& answers, benchmark::State& st) {
    for (auto _ : st) {
        if (!lapell::lapell(d.ctx, d.recorded))
            st.SkipWithError("checks refused the sheet");
    }
    check(st, answers);
}

struct Kind {
    const char* name;
    const char* label;
    void (*run)(Dataset&, Answering&, benchmark::State&);
    bool target; // held against 50 ms
};
const Kind kKinds[] = {
    {"new_sheet", "new sheet saved", newSheetSaved, true},
    {"modified_sheet", "recorded sheet saved again", recordedSheetSavedAgain, true},
    {"checks_only", "checks alone (reference)", checksAlone, false},
};

std::string benchName(const Kind& k, int years) {
    return benchsetup::yearsName(k.name, years);
}

void registerBenchmarks(Answering& answers) {
    benchsetup::perYears(kKinds, sizes(), datasets(), answers);
}

void printSummary(const SummaryReporter& r) {
    const std::vector<int> ys = sizes();
    std::printf("\nSummary (fastest of the repetitions, milliseconds; target: a save under 50 ms, %d/%d years "
                "at most 1.5)\n",
                ys[1], ys[0]);
    bool allMet = true;
    for (const Kind& k : kKinds) {
        std::map<int, double> ms;
        for (const int y : ys) {
            const auto t = r.times(benchName(k, y));
            if (!t) {
                std::printf("  %-30s %3d years: n/a (not measured in this run)\n", k.label, y);
                continue;
            }
            ms[y] = t->min * 1e3;
            const bool met = !k.target || ms[y] < 50;
            allMet &= met;
            std::printf("  %-30s %3d years: %8.2f %s\n", k.label, y, ms[y], k.target ? (met ? "met" : "MISSED") : "");
        }
        if (ms.size() == 2) {
            const double growth = ms[ys[1]] / ms[ys[0]];
            const bool met = !k.target || growth <= 1.5;
            allMet &= met;
            std::printf("  %-30s %d/%d years: %.2f %s\n", "", ys[1], ys[0], growth,
                        k.target ? (met ? "met" : "MISSED") : "");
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
    // The 20th of the month after the open month: its sheets are still being entered.
    appclock::FixedToday today(QDate(2025, 7, 20));
    try {
        for (const int years : sizes()) {
            const Dataset& d = prepare(years, answers);
            std::printf("%d years (%s-%s): %d sheets, %d visit rows\n", years,
                        d.summary.firstPeriod.toUtf8().constData(), d.summary.lastPeriod.toUtf8().constData(),
                        d.summary.sheets, d.summary.visits);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s (%s)\n", e.what(), answers.firstError.toUtf8().constData());
        return 1;
    }
    registerBenchmarks(answers);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
