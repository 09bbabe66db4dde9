// The full-dataset import of 20 years of a busy provider (about 250 sheets a month) beside the time the
// engine needs to append the same rows to empty sheet tables with their tags, measured in the same run
// (target: the import within 3x). The import is the whole menu command: the archive copied, listed and
// unpacked by arj, the three files read and checked, the new tables written beside the old ones,
// swapped in and tagged.
//
// VELMORA_BENCH_YEARS (default 20) and VELMORA_BENCH_SHEETS (default 250) set the data size.

#include "backup/archiver.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/contract.h"
#include "data/tableset.h"
#include "dbf/table.h"
#include "demo/generator.h"
#include "exchange/host.h"
#include "exchange/teljes.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Only an unset variable gives the fallback; a set value goes through atoi, so text that does not
// start with a number gives 0 rather than the fallback.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

// Everything the benchmarks share, built once in main and reached through g_home. Members are
// destroyed in reverse order, so the database and the scripted dialogs go before the temporary
// directory removes the generated files.
struct Home {
    QTemporaryDir dir;
    Context ctx;
    std::unique_ptr<sql::Database> db;
    ui::ScriptedMessenger messages;
    ui::ScriptedDirectoryChooser chooser;
    QString source;    // the directory holding the fund's archive
    QString reference; // copies of the generated sheet tables, read by the append reference
    // The item count of one pass, set by writeFundArchive.
    int rows = 0;
};

// Set in main before prepare runs; the benchmark functions take only their state, so they reach
// the shared data through this pointer.
Home* g_home = nullptr;

// Drops the status and progress reports of the import, so the timed loop does no output of its
// own.
class QuietHost final : public beolv::Host {
public:
    void status(const QString&) override {}
    void progress(int, int) override {}
};

// Rows appended with one write each chunk, as the import appends them.
constexpr size_t kChunk = 20000;

// Joins the texts of the period, serial and part fields, given by index; it matches a sheet record
// to its ELREND record.
QString key(const dbf::RecordView& r, int idoszak, int sorsz, int resz) {
    return r.text(idoszak) + r.text(sorsz) + r.text(resz);
}

// The generated sheets as the fund hands them back: one sheet file, one visit file, one diagnosis file,
// codes and TAJ numbers as numbers, periods without the point.
void writeFundArchive(Home& h) {
    // The three tables must already be open: prepare calls tableset::openAll before this.
    dbf::Table& lap = h.db->table(QStringLiteral("LAP"));
    dbf::Table& elrend = h.db->table(QStringLiteral("ELREND"));
    dbf::Table& lapb = h.db->table(QStringLiteral("LAPB"));
    const QString k = demo::providerCode();
    // A staging directory for the three DBF files before arj packs them.
    const QDir out(QDir(h.dir.path()).filePath(QStringLiteral("ruk")));
    QDir().mkpath(out.path());
    // Removes every point, so "2025.06" becomes "202506" and fits the 6-character IDOSZAK.
    const auto period = [](const QString& p) { return QString(p).remove(u'.'); };
    // Empty text becomes a null value; other text goes through toLongLong, which gives 0 for
    // non-numeric text.
    const auto number = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t.toLongLong()); };

    // ELREND record number by key; emplace keeps the first record when a key repeats.
    std::map<QString, uint32_t> orderOf;
    const int ei = elrend.requireField(u"IDOSZAK"), es = elrend.requireField(u"SORSZ"),
              er = elrend.requireField(u"RESZ");
    for (uint32_t r = 1; r <= elrend.recordCount(); ++r)
        orderOf.emplace(key(elrend.record(r), ei, es, er), r);

    // The values pushed into rows below follow these 28 fields by position, with some renamed:
    // INTKOD goes to ZUFKOD, TPOTL to TERPOT, ELB to ELBOCS and SZVIZ to OVIZITDB.
    auto aa = dbf::Table::create(
        out.filePath(QStringLiteral("AA") + k + QStringLiteral(".DBF")),
        {C("ZUFKOD", 4),   C("FINKOD", 9),    N("SORSZAM", 5), C("RESZ", 1),    C("IDOSZAK", 6), N("TAJ", 9),
         C("KOZIGKOD", 7), C("TEVKODOK", 34), N("TERPOT", 1),  D("ELBOCS"),     N("APNAP", 3),   N("ORVOSKOD", 5),
         N("ORVTIP", 1),   N("ELSZVIZ", 3),   N("ELSZAM", 3),  D("LEZDAT"),     C("AZTIP", 1),   C("TERKAT", 2),
         C("ALLAMP", 3),   N("OVIZITDB", 2),  C("ALLAPOT", 1), N("JORVKOD", 5), D("ELREND"),     D("SZAKVET"),
         C("GYAK", 15),    N("ELVIZDB", 3),   N("ENGSZAM", 4), D("ENGDAT")});
    // One row for each filled diagnosis field of a sheet, tied back to it by serial, part and
    // period.
    auto ac = dbf::Table::create(out.filePath(QStringLiteral("AC") + k + QStringLiteral(".DBF")),
                                 {N("SORSZAM", 5), C("RESZ", 1), C("IDOSZAK", 6), N("BNOTIP", 1), C("BNOKOD", 5)});
    std::vector<std::vector<QVariant>> rows, diagnoses;
    // t gives a field's text and v its typed value; both look the field up by name on every call.
    const auto t = [&](const dbf::RecordView& r, const char* f) {
        return r.text(lap.requireField(QString::fromLatin1(f)));
    };
    const auto v = [&](const dbf::RecordView& r, const char* f) {
        return r.value(lap.requireField(QString::fromLatin1(f)));
    };
    const int li = lap.requireField(u"IDOSZAK"), ls = lap.requireField(u"SORSZ"), lr = lap.requireField(u"RESZ");
    for (uint32_t r = 1; r <= lap.recordCount(); ++r) {
        const dbf::RecordView s = lap.record(r);
        // Deleted sheets are left out, so they count neither in the archive nor in h.rows.
        if (s.deleted())
            continue;
        const auto o = orderOf.find(key(s, li, ls, lr));
        // A sheet without a matching ELREND record takes the values of ELREND record 1.
        const dbf::RecordView e = elrend.record(o == orderOf.end() ? 1 : o->second);
        const auto ev = [&](const char* f) { return e.value(elrend.requireField(QString::fromLatin1(f))); };
        // One state letter is written as "u"; every other ALLAPOT value goes through unchanged.
        const QString allapot = t(s, "ALLAPOT") == QString(QChar(0x171)) ? QStringLiteral("u") : t(s, "ALLAPOT");
        // TPOTL "N" becomes 1 and any other value 2; SORSZ is parsed to an integer for the numeric
        // SORSZAM.
        rows.push_back({t(s, "INTKOD"),
                        t(s, "FINKOD"),
                        t(s, "SORSZ").toInt(),
                        t(s, "RESZ"),
                        period(t(s, "IDOSZAK")),
                        number(t(s, "TAJ")),
                        t(s, "KOZIGKOD"),
                        t(s, "TEVKODOK"),
                        t(s, "TPOTL") == u"N" ? 1 : 2,
                        v(s, "ELB"),
                        v(s, "APNAP"),
                        number(t(s, "ORVOSKOD")),
                        number(t(s, "ORVTIP")),
                        v(s, "ELSZVIZ"),
                        v(s, "ELSZAM"),
                        v(s, "LEZDAT"),
                        t(s, "AZTIP"),
                        t(s, "TERKAT"),
                        t(s, "ALLAMP"),
                        v(s, "SZVIZ"),
                        allapot,
                        number(e.text(elrend.requireField(u"JORVKOD"))),
                        ev("ELREND"),
                        ev("SZAKVET"),
                        ev("GYAK"),
                        ev("ELVIZDB"),
                        ev("ENGSZAM"),
                        ev("ENGDAT")});
        // The diagnosis type written for each LAP field: a sheet with BNOFO and BNOMELL filled
        // gives two AC rows, of types 3 and 4.
        const std::pair<int, const char*> kinds[] = {
            {1, "BNOKI"}, {3, "BNOFO"}, {4, "BNOMELL"}, {5, "BNOROV"}, {6, "BNOELL"}};
        for (const auto& [kind, field] : kinds) {
            if (!t(s, field).isEmpty())
                diagnoses.push_back({t(s, "SORSZ").toInt(), t(s, "RESZ"), period(t(s, "IDOSZAK")), kind, t(s, field)});
        }
        // Sheets go out in chunks of kChunk to bound memory; the diagnoses are held until the end
        // and written in one call.
        if (rows.size() >= kChunk) {
            aa->insertRecords(rows);
            rows.clear();
        }
    }
    // Writes the last partial chunk, which may be empty.
    aa->insertRecords(rows);
    ac->insertRecords(diagnoses);
    // rows is reused for the visit file.
    rows.clear();

    // One row for each live LAPB record, twelve values in this field order.
    auto ab = dbf::Table::create(out.filePath(QStringLiteral("AB") + k + QStringLiteral(".DBF")),
                                 {C("ZUFKOD", 4), C("FINKOD", 9), N("SORSZAM", 5), C("RESZ", 1), C("IDOSZAK", 6),
                                  C("TEVKOD", 2), N("ELLTIP", 2), N("ONKEP", 2), D("DATUMTOL"), N("APTAJ", 9),
                                  N("VIZITDB", 2), C("ELSZIDO", 7)});
    const auto b = [&](const dbf::RecordView& r, const char* f) {
        return r.value(lapb.requireField(QString::fromLatin1(f)));
    };
    for (uint32_t r = 1; r <= lapb.recordCount(); ++r) {
        const dbf::RecordView s = lapb.record(r);
        if (s.deleted())
            continue;
        rows.push_back({b(s, "INTKOD"), b(s, "FINKOD"), s.text(lapb.requireField(u"SORSZ")).toInt(), b(s, "RESZ"),
                        period(s.text(lapb.requireField(u"IDOSZAK"))), b(s, "TEVKOD"), b(s, "ELLTIP"), b(s, "ONKEP"),
                        b(s, "APDATUM"), number(s.text(lapb.requireField(u"APTAJ"))), b(s, "VIZITDB"), b(s, "ELIDO")});
        if (rows.size() >= kChunk) {
            ab->insertRecords(rows);
            rows.clear();
        }
    }
    ab->insertRecords(rows);
    // Sheets count twice, visits once: 20 years of 250 sheets a month are 60,000 sheets, and with
    // 800,000 visit rows that gives 920,000 items.
    h.rows = int(aa->recordCount() * 2 + ab->recordCount());
    // The paths are taken before the reset; resetting closes the three tables, so the files are
    // complete on disk before arj reads them.
    const QStringList files = {aa->path(), ab->path(), ac->path()};
    aa.reset();
    ab.reset();
    ac.reset();
    h.source = QDir(h.dir.path()).filePath(QStringLiteral("forras"));
    QDir().mkpath(h.source);
    // The archive is named from "Telj" and the provider code, in the directory the scripted
    // chooser later hands to the import; a failure throws, and main reports it and exits.
    if (!archiver::create(QDir(h.source).filePath(QStringLiteral("Telj") + k + QStringLiteral(".arj")), files,
                          out.path()))
        throw std::runtime_error("arj failed");
}

// The order is needed: generate the home, copy the reference tables before the import can replace
// them, open the database and contract tables, open all tables, then pack the archive from them.
void prepare(Home& h) {
    demo::Options o;
    o.years = envInt("VELMORA_BENCH_YEARS", 20);
    o.sheetsPerMonth = envInt("VELMORA_BENCH_SHEETS", 250);
    o.until = QStringLiteral("2025.06");
    const auto start = std::chrono::steady_clock::now();
    const demo::Summary s = demo::writeHome(h.dir.path(), o);
    const QString data = QDir(h.dir.path()).filePath(QStringLiteral("DATA"));
    h.ctx.gdir = h.dir.path();
    h.ctx.ktemp = QDir(h.dir.path()).filePath(QStringLiteral("TEMP"));
    QDir().mkpath(h.ctx.ktemp);
    // The current period is the last generated one.
    h.ctx.mIdoszak = o.until;
    // The append reference reads copies of the generated tables, which the import replaces.
    h.reference = QDir(h.dir.path()).filePath(QStringLiteral("ref"));
    QDir().mkpath(h.reference);
    // The copies are made before the database opens the tables; the result of QFile::copy is not
    // checked.
    for (const char* f : {"Lap.dbf", "Elrend.dbf", "Lapb.dbf"})
        QFile::copy(QDir(data).filePath(QLatin1String(f)), QDir(h.reference).filePath(QLatin1String(f)));
    h.db = std::make_unique<sql::Database>(data);
    h.ctx.db = h.db.get();
    if (!contract::Szerz_nyit(*h.db, h.ctx))
        throw std::runtime_error("the generated contract tables do not open");
    tableset::openAll(*h.db);
    writeFundArchive(h);
    // The time covers generation, the reference copies and the packing.
    std::printf("%d years: %d sheets, %d visit rows; generated and packed in %.1f s\n", o.years, s.sheets, s.visits,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The same rows appended to empty tables that carry the catalogue's tags.
void BM_append(benchmark::State& state) {
    // Creating the target directory is paused, so each pass times the create, tagging and copying
    // of the three tables; the directory's removal at the end of the pass falls inside the timed
    // part.
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh directory each pass, so create never meets files from an earlier pass.
        QTemporaryDir target(QDir(g_home->ctx.gdir).filePath(QStringLiteral("append-XXXXXX")));
        state.ResumeTiming();
        for (const char* name : {"LAP", "ELREND", "LAPB"}) {
            const catalogue::TableDef& def = catalogue::get(QLatin1String(name));
            auto source = dbf::Table::open(QDir(g_home->reference).filePath(def.fileName));
            auto table = dbf::Table::create(QDir(target.path()).filePath(def.fileName), def.fields);
            std::vector<dbf::TagInfo> tags;
            // The tags go on before any row, so every insert also updates them.
            for (const auto& t : def.tags)
                tags.push_back({t.name, t.expression});
            table->addTags(tags);
            std::vector<std::vector<QVariant>> rows;
            for (uint32_t r = 1; r <= source->recordCount(); ++r) {
                const dbf::RecordView row = source->record(r);
                std::vector<QVariant> values;
                // Copies every field of the source record by position into the new table's row.
                values.reserve(size_t(row.schema().count()));
                for (int f = 0; f < row.schema().count(); ++f)
                    values.push_back(row.value(f));
                rows.push_back(std::move(values));
                if (rows.size() >= kChunk) {
                    table->insertRecords(rows);
                    rows.clear();
                }
            }
            table->insertRecords(rows);
        }
    }
    // The same item count as the import, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * g_home->rows);
}

// Each pass runs the whole menu command against the current DATA tables, which the previous pass
// has replaced.
void BM_import(benchmark::State& state) {
    QuietHost host;
    for (auto _ : state) {
        // The confirmation is answered yes and the chooser returns the archive's directory before
        // every run.
        g_home->messages.answer(true);
        g_home->chooser.answer({true, g_home->source});
        beolv::Teljesadatllomnybeolvassa(g_home->ctx, host);
    }
    // Only the last message is checked, after all passes; any other final text fails the benchmark
    // with that text as its error.
    if (g_home->messages.texts().last() != QStringLiteral("A teljes adatállomány cseréje befejeződött!"))
        state.SkipWithError(g_home->messages.texts().last().toStdString().c_str());
    // Cleared so the texts do not pile up across repetitions.
    g_home->messages.clear();
    state.SetItemsProcessed(state.iterations() * g_home->rows);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Home home;
    g_home = &home;
    // For the rest of main, messages and directory choices go to the scripted objects in home
    // instead of dialogs.
    ui::Installed<ui::Messenger> quiet{home.messages};
    ui::Installed<ui::DirectoryChooser> chooser{home.chooser};
    // A failed preparation exits with 1 before any benchmark is registered.
    try {
        prepare(home);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    // Both benchmarks get the same repetition setup.
    const auto setup = [](benchmark::internal::Benchmark* b) { benchsetup::singlePasses(b); };
    setup(benchmark::RegisterBenchmark("append", BM_append));
    setup(benchmark::RegisterBenchmark("import", BM_import));
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A benchmark filtered out on the command line has no times, and main then exits with 1.
    const auto append = reporter.times("append");
    const auto import = reporter.times("import");
    if (!append || !import) {
        std::fprintf(stderr, "a benchmark did not run\n");
        return 1;
    }
    // With an append median of 10 s and an import median of 25 s the ratio is 2.5, which meets the
    // 3x target.
    const double ratio = import->median / append->median;
    std::printf("\nSummary (median of the repetitions, seconds)\n");
    std::printf("  %-8s %8.3f\n  %-8s %8.3f  %6.2fx of append%s\n", "append", append->median, "import", import->median,
                ratio, ratio <= 3 ? "  (target 3x: met)" : "  (target 3x: MISSED)");
    // The total of all arj runs, summed over every repetition rather than per run.
    std::printf("  arj ran %.3f s in all (listing and unpacking, every repetition)\n", archiver::secondsSpent());
    return 0;
}
