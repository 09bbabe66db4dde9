// The reading of the fund's accounted sheets of a busy month (about 250 sheets and 3,300 visit rows) on
// 20 generated years, beside the year marking of the sheets window (about 3,000 sheets marked) in the
// same run. Both change thousands of rows in one transaction; the counters show the disk flushes and
// writes of one run, which must not grow with the rows changed ("a batch costs one journal write").
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the sizes; the
// larger one is used.

#include "common/clock.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"
#include "data_sizes.h"
#include "dbf/durable.h"
#include "dbf/table.h"
#include "demo/generator.h"
#include "exchange/elszamolt.h"
#include "exchange/host.h"
#include "sheetregister/jeloles.h"
#include "sheetregister/laplista.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;
namespace faults = dbf::durable::faults;

const QString kPeriod = QStringLiteral("2025.06"); // the month the fund accounted
const QString kDone = QStringLiteral("Az elszámolt lapok beolvasása befejeződött!");

class QuietHost final : public beolv::Host {
public:
    void status(const QString&) override {}
    void progress(int, int) override {}
};

struct Dataset {
    int years = 0;
    QTemporaryDir home;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    demo::Summary summary;
    QString source; // the fund's four files
    int accounted = 0;
    ui::ScriptedMessenger messages;
    ui::ScriptedDirectoryChooser chooser;
};

std::unique_ptr<Dataset> g_data;

// The fund's files of the month: every visit row of the month accounted in the next one.
void writeFundFiles(Dataset& d) {
    const QString intkod = demo::providerCode();
    d.source = d.home.path() + QStringLiteral("/FORRAS");
    QDir().mkpath(d.source);
    const auto file = [&](const char* prefix) {
        return QDir(d.source).filePath(QLatin1String(prefix) + intkod + QStringLiteral(".dbf"));
    };
    dbf::Table::create(file("Ma"), {C("X", 1)});
    dbf::Table::create(file("Mc"), {C("X", 1)});
    auto mb = dbf::Table::create(
        file("Mb"), {C("ZUFKOD", 4), N("SORSZAM", 5), C("IDOSZAK", 6), C("RESZ", 1), D("DATUMTOL"), C("ELSZIDO", 7)});
    dbf::Table& lapb = d.db->table(QStringLiteral("LAPB"));
    const int idoszak = lapb.requireField(u"IDOSZAK"), sorsz = lapb.requireField(u"SORSZ"),
              resz = lapb.requireField(u"RESZ"), apdatum = lapb.requireField(u"APDATUM");
    QString fundPeriod = kPeriod;
    fundPeriod.remove(u'.');
    std::vector<std::vector<QVariant>> rows;
    for (uint32_t r = 1; r <= lapb.recordCount(); ++r) {
        const dbf::RecordView row = lapb.record(r);
        if (row.deleted() || row.text(idoszak) != kPeriod)
            continue;
        rows.push_back({intkod, row.text(sorsz).toInt(), fundPeriod, row.text(resz), row.date(apdatum),
                        QStringLiteral("2025.07")});
    }
    mb->insertRecords(rows);
    d.accounted = int(rows.size());
    auto ruk = dbf::Table::create(file("Ruk"), {C("IDOSZAK", 7), N("ALAPDIJ", 10, 5), N("ELOLEG", 10, 1)});
    ruk->insertRecord({kPeriod, 1234.5, 99999.5});
}

void prepare(int years) {
    auto d = std::make_unique<Dataset>();
    d->years = years;
    demo::Options o;
    o.years = years;
    o.sheetsPerMonth = benchdata::sheetsPerMonth();
    o.until = kPeriod;
    d->summary = demo::writeHome(d->home.path(), o);
    d->db = std::make_unique<sql::Database>(d->home.path() + QStringLiteral("/DATA"));
    d->ctx.db = d->db.get();
    d->ctx.mIdoszak = kPeriod;
    d->ctx.ktemp = d->home.path() + QStringLiteral("/TEMP");
    QDir().mkpath(d->ctx.ktemp);
    writeFundFiles(*d);
    g_data = std::move(d);
}

void flushCounters(benchmark::State& st, long long syncs, long long writes) {
    st.counters["flushes"] = benchmark::Counter(double(syncs), benchmark::Counter::kAvgIterations);
    st.counters["writes"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
}

void accountedSheets(benchmark::State& st) {
    Dataset& d = *g_data;
    QuietHost host;
    ui::Installed<ui::Messenger> messenger{d.messages};
    ui::Installed<ui::DirectoryChooser> chooser{d.chooser};
    long long syncs = 0, writes = 0;
    for (auto _ : st) {
        // Every run sets the visits' accounting period anew.
        st.PauseTiming();
        sql::Query clear(*d.db, QStringLiteral("update lapb set elido=null where idoszak=?1"));
        clear.bind(1, kPeriod);
        clear.exec();
        st.ResumeTiming();
        d.messages.answer(true);
        d.chooser.answer({true, d.source});
        faults::resetCount();
        beolv::ElszmolsilapokbeolvassaRUKtl(d.ctx, host);
        syncs += faults::syncs();
        writes += faults::writes();
        if (d.messages.texts().isEmpty() || d.messages.texts().last() != kDone) {
            st.SkipWithError(("the reading failed: " + d.messages.texts().join(u' ').toStdString()).c_str());
            break;
        }
    }
    flushCounters(st, syncs, writes);
}

// The year marking of the recording mode: every sheet of the year listed, marked and cleared in turn.
void yearMarking(benchmark::State& st) {
    Dataset& d = *g_data;
    dbf::Table& lap = d.db->table(QStringLiteral("LAP"));
    const laplista::Szuro year = laplista::szuro(laplista::Mod::Rogzites, kPeriod);
    lap.setFilter(year.szoveg, year.ertekek);
    lap.setFiltered(true);
    long long syncs = 0, writes = 0;
    for (auto _ : st) {
        faults::resetCount();
        jeloles::jelol(lap, jeloles::Valasztas::Ev, 0, kPeriod, false);
        syncs += faults::syncs();
        writes += faults::writes();
    }
    lap.setFiltered(false);
    flushCounters(st, syncs, writes);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    appclock::FixedToday today(QDate(2025, 8, 10));
    const int years = benchdata::sizes().back();
    try {
        prepare(years);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    const Dataset& d = *g_data;
    std::printf("%d years (%s-%s): %d sheets, %d visit rows; %d visit rows of %s accounted\n", years,
                d.summary.firstPeriod.toUtf8().constData(), d.summary.lastPeriod.toUtf8().constData(), d.summary.sheets,
                d.summary.visits, d.accounted, kPeriod.toUtf8().constData());
    const std::string accounted = benchsetup::yearsName("accounted_sheets", years);
    const std::string marking = benchsetup::yearsName("year_marking", years);
    benchsetup::singlePasses(benchmark::RegisterBenchmark(accounted.c_str(), accountedSheets), 5);
    benchsetup::singlePasses(benchmark::RegisterBenchmark(marking.c_str(), yearMarking), 5);
    CpuReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nSummary (fastest of the repetitions, milliseconds)\n");
    for (const auto& [name, label] :
         {std::pair{accounted, "accounted sheets read"}, std::pair{marking, "year marking"}}) {
        if (const auto t = reporter.times(name))
            std::printf("  %-24s %8.2f (CPU %.2f)\n", label, t->min * 1e3, reporter.cpu(name) * 1e3);
    }
    benchmark::Shutdown();
    g_data.reset();
    return 0;
}
