// Local SQL over the dBase tables on 5 and 20 years of a busy provider (about 250 sheets and 3,300 visit rows
// a month): the month's figures (a join with grouping, a grouped count) and the update of a month's
// dispatch marks, each for one period and each beside the same statement on native SQLite tables holding
// the same rows with indexes on the sheet key, measured in the same run. There are two native references:
// a database file on the same disk as our tables with the same promise as ours (a rollback journal,
// synchronous=FULL: a commit is on the disk when the statement returns, and a crash leaves the old rows or
// the new), and the same tables in memory, which nothing writes to a disk. The figures that matter are the
// ratios: a select against the memory reference (target: within 3x), an update against the durable file
// (targets: within 1.5x in wall time and within 3x in CPU time, since both wait for the same kind of disk
// flushes), and 20 years / 5 years (target: flat, close to 1; 1.5 at most). The update's ratio to the
// memory reference is shown beside, for what the promise costs.
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the two sizes
// ("5,20"); small values suit callgrind.

#include "data/catalogue.h"
#include "data_sizes.h"
#include "demo/generator.h"
#include "sql/database.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kUntil = QStringLiteral("2025.06");
const QString kPeriod = QStringLiteral("2025.05"); // a dispatched month, present in every size

// The statements of the month's figures, as the program runs them.
const char* const kEddigift = "select a.elszam,a.tpotl,sum(b.vizitdb) as vizitdb,b.elltip,b.onkep from lap a, lapb b "
                              "where a.idoszak=?1 and a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
                              "group by a.elszam,a.tpotl,b.elltip,b.onkep";
const char* const kEddigi = "select elltip,sum(vizitdb) as vizitdb from lapb where idoszak=?1 group by idoszak,elltip";
const char* const kUpdateLapb = "update lapb set jeloles=null, elkuldve=?1 where idoszak=?2";
const char* const kUpdateLap = "update lap set jeloles=null, elkuldve=?1 where idoszak=?2";

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& statement) {
    check(db, sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), statement.c_str());
}

// ---------------------------------------------------------------- data sets

struct Dataset {
    int years = 0;
    QTemporaryDir home;
    std::unique_ptr<sql::Database> ours;
    sqlite3* native = nullptr;  // in memory
    sqlite3* durable = nullptr; // a file beside our tables, journaled and flushed like them
    demo::Summary summary;
    double generateSeconds = 0;
    double loadSeconds = 0;
    std::map<std::string, int> turns; // of each update and side, kept across the benchmark's runs
    ~Dataset() {
        ours.reset();
        sqlite3_close(native);
        sqlite3_close(durable);
    }
};

// The column types the dbf module declares, so that both sides compare and group alike.
std::string nativeColumns(const catalogue::TableDef& def) {
    std::string out;
    for (const auto& f : def.fields) {
        if (!out.empty())
            out += ", ";
        const char* type = f.type == dbf::FieldType::Numeric ? (f.decimals == 0 ? "INTEGER" : "REAL") : "TEXT";
        out += f.name.toLower().toStdString() + " " + type;
    }
    return out;
}

// Copies a table row by row into `native`, the values exactly as our module shows them to SQL.
void copyToNative(Dataset& d, sqlite3* native, const char* table) {
    const catalogue::TableDef& def = catalogue::get(QString::fromLatin1(table));
    exec(native, "create table " + std::string(table) + " (" + nativeColumns(def) + ")");
    sql::Query(*d.ours, QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).next();
    sqlite3_stmt* from = nullptr;
    sqlite3_stmt* to = nullptr;
    const std::string select = "select * from " + std::string(table);
    check(d.ours->handle(), sqlite3_prepare_v2(d.ours->handle(), select.c_str(), -1, &from, nullptr), "select");
    std::string insert = "insert into " + std::string(table) + " values (";
    for (size_t i = 0; i < def.fields.size(); ++i)
        insert += i ? ",?" : "?";
    insert += ")";
    check(native, sqlite3_prepare_v2(native, insert.c_str(), -1, &to, nullptr), "insert");
    exec(native, "begin");
    while (sqlite3_step(from) == SQLITE_ROW) {
        for (int i = 0; i < int(def.fields.size()); ++i)
            sqlite3_bind_value(to, i + 1, sqlite3_column_value(from, i));
        check(native, sqlite3_step(to), "insert");
        sqlite3_reset(to);
    }
    exec(native, "commit");
    sqlite3_finalize(from);
    sqlite3_finalize(to);
}

using benchdata::sheetsPerMonth;
using benchdata::sizes;

std::map<int, std::unique_ptr<Dataset>>& datasets() {
    static std::map<int, std::unique_ptr<Dataset>> all;
    return all;
}

Dataset& prepare(int years) {
    auto d = std::make_unique<Dataset>();
    d->years = years;
    if (!d->home.isValid())
        throw std::runtime_error("no temporary directory");
    demo::Options o;
    o.years = years;
    o.sheetsPerMonth = sheetsPerMonth();
    o.until = kUntil;
    auto start = std::chrono::steady_clock::now();
    d->summary = demo::writeHome(d->home.path(), o);
    d->generateSeconds = seconds(start);
    d->ours = std::make_unique<sql::Database>(d->home.path() + QStringLiteral("/DATA"));
    start = std::chrono::steady_clock::now();
    check(d->native, sqlite3_open(":memory:", &d->native), "open");
    // The durable reference lies in the home, on the same disk as our Data directory.
    const QByteArray file = (d->home.path() + QStringLiteral("/native.sqlite")).toUtf8();
    check(d->durable, sqlite3_open(file.constData(), &d->durable), "open");
    exec(d->durable, "pragma journal_mode=delete");
    exec(d->durable, "pragma synchronous=full");
    for (sqlite3* native : {d->native, d->durable}) {
        copyToNative(*d, native, "lap");
        copyToNative(*d, native, "lapb");
        exec(native, "create index lap_key on lap(idoszak, sorsz, resz)");
        exec(native, "create index lapb_key on lapb(idoszak, sorsz, resz)");
        exec(native, "analyze");
    }
    d->loadSeconds = seconds(start);
    Dataset& ref = *d;
    datasets()[years] = std::move(d);
    return ref;
}

// ---------------------------------------------------------------- the two sides

// Rows of a select as (group columns..., sum) text, for comparing the two sides once.
std::vector<std::string> oursRows(Dataset& d, const char* statement) {
    sql::Query q(*d.ours, QString::fromLatin1(statement));
    q.bind(1, kPeriod);
    std::vector<std::string> out;
    while (q.next()) {
        std::string row;
        for (int i = 0; i < q.columnCount(); ++i)
            row += q.value(i).toString().toStdString() + "|";
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> nativeRows(sqlite3* native, const char* statement) {
    sqlite3_stmt* s = nullptr;
    check(native, sqlite3_prepare_v2(native, statement, -1, &s, nullptr), statement);
    const QByteArray period = kPeriod.toUtf8();
    sqlite3_bind_text(s, 1, period.constData(), int(period.size()), SQLITE_TRANSIENT);
    std::vector<std::string> out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            row += std::string(text ? text : "") + "|";
        }
        out.push_back(row);
    }
    sqlite3_finalize(s);
    std::sort(out.begin(), out.end());
    return out;
}

// Runs an update once on our side and on a native one with a mark and back, and tells whether both changed
// the same rows and our tables hold the mark afterwards.
bool updatesAgree(Dataset& d, sqlite3* native, const char* statement, const char* table) {
    const QString mark = QStringLiteral("YY");
    const QString count = QStringLiteral("select count(*) from %1 where idoszak=?1 and elkuldve=?2").arg(table);
    sql::Query ours(*d.ours, QString::fromLatin1(statement));
    ours.bind(1, mark).bind(2, kPeriod);
    const int changed = ours.exec();
    sql::Query marked(*d.ours, count);
    marked.bind(1, kPeriod).bind(2, mark);
    marked.next();
    const qlonglong held = marked.value(0).toLongLong();
    sql::Query back(*d.ours, QString::fromLatin1(statement));
    back.bind(1, kPeriod).bind(2, kPeriod);
    back.exec();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(native, statement, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, "YY", -1, SQLITE_STATIC);
    const QByteArray period = kPeriod.toUtf8();
    sqlite3_bind_text(s, 2, period.constData(), int(period.size()), SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_finalize(s);
    const int nativeChanged = sqlite3_changes(native);
    sqlite3_prepare_v2(native, statement, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, period.constData(), int(period.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, period.constData(), int(period.size()), SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_finalize(s);
    return changed > 0 && changed == nativeChanged && held == changed;
}

// SQLite's plan of a statement, one line per step, for the log.
std::string plan(sqlite3* db, const char* statement) {
    sqlite3_stmt* s = nullptr;
    const std::string explain = std::string("explain query plan ") + statement;
    std::string out;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return std::string("(no plan: ") + sqlite3_errmsg(db) + ")";
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        out += std::string("      ") + (detail ? detail : "") + "\n";
    }
    sqlite3_finalize(s);
    return out;
}

// One run of a select; the sum keeps the work from being optimised away.
void runOurs(Dataset& d, const char* statement, benchmark::State& state) {
    for (auto _ : state) {
        sql::Query q(*d.ours, QString::fromLatin1(statement));
        q.bind(1, kPeriod);
        qlonglong sum = 0;
        while (q.next())
            sum += q.value(QStringLiteral("vizitdb")).toLongLong();
        benchmark::DoNotOptimize(sum);
    }
}

void runNative(sqlite3* native, const char* statement, int column, benchmark::State& state) {
    const QByteArray period = kPeriod.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(native, statement, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, period.constData(), int(period.size()), SQLITE_STATIC);
        long long sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            sum += sqlite3_column_int64(s, column);
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(sum);
    }
}

// The update alternates between two values across all runs, starting with one the month does not hold, so
// that every execution really rewrites the month's rows.
const QString kMarks[2] = {kPeriod, QStringLiteral("YY")};

void updateOurs(Dataset& d, const char* statement, benchmark::State& state) {
    int& turn = d.turns[std::string("ours ") + statement];
    int changed = 0;
    for (auto _ : state) {
        sql::Query q(*d.ours, QString::fromLatin1(statement));
        q.bind(1, kMarks[turn ^= 1]);
        q.bind(2, kPeriod);
        changed = q.exec();
    }
    state.counters["rows"] = changed;
}

void updateNative(Dataset& d, sqlite3* native, const char* statement, benchmark::State& state) {
    int& turn = d.turns[std::string(native == d.durable ? "file " : "memory ") + statement];
    int changed = 0;
    const QByteArray period = kPeriod.toUtf8();
    const QByteArray marks[2] = {kMarks[0].toUtf8(), kMarks[1].toUtf8()};
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(native, statement, -1, &s, nullptr);
        const QByteArray& mark = marks[turn ^= 1];
        sqlite3_bind_text(s, 1, mark.constData(), int(mark.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, period.constData(), int(period.size()), SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_finalize(s);
        changed = sqlite3_changes(native);
    }
    state.counters["rows"] = changed;
}

// ---------------------------------------------------------------- summary

struct Statement {
    const char* name;
    const char* label;
    const char* sql;
    const char* updated; // the table an update writes; nullptr for a select
    int sumColumn;       // of a select: the visit count
};
const Statement kStatements[] = {
    {"eddigift", "eddigift (join, group by)", kEddigift, nullptr, 2},
    {"eddigi", "eddigi (group by)", kEddigi, nullptr, 1},
    {"update_lapb", "update lapb marks of a month", kUpdateLapb, "lapb", 0},
    {"update_lap", "update lap marks of a month", kUpdateLap, "lap", 0},
};

std::string benchName(const Statement& s, const char* side, int years) {
    return std::string(s.name) + "/" + side + "/" + std::to_string(years) + "y";
}

// The sides of each statement: ours, SQLite on a file with our promise, SQLite in memory.
const char* const kOurs = "ours";
const char* const kFile = "file";
const char* const kMemory = "memory";

void registerBenchmarks() {
    // Interleaved repetitions; contention on a shared machine only adds time, so the ratios use the fastest.
    const auto setup = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
        benchsetup::keepFastest(b);
    };
    // An update waits for the disk a few times, and on a busy machine each wait may lose the core for a
    // while: its repetitions are single runs, as the program makes them, and the fastest of many is read.
    const auto setupUpdate = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1)->Repetitions(40)->ReportAggregatesOnly(true);
        benchsetup::keepFastest(b);
    };
    for (const int years : sizes()) {
        for (const Statement& s : kStatements) {
            Dataset* d = datasets().at(years).get();
            const char* sql = s.sql;
            const int column = s.sumColumn;
            const std::pair<const char*, sqlite3*> natives[] = {{kFile, d->durable}, {kMemory, d->native}};
            if (s.updated) {
                setupUpdate(benchmark::RegisterBenchmark(benchName(s, kOurs, years).c_str(),
                                                         [d, sql](benchmark::State& st) { updateOurs(*d, sql, st); }));
                for (const auto& [side, db] : natives) {
                    setupUpdate(benchmark::RegisterBenchmark(
                        benchName(s, side, years).c_str(),
                        [d, db = db, sql](benchmark::State& st) { updateNative(*d, db, sql, st); }));
                }
            } else {
                setup(benchmark::RegisterBenchmark(benchName(s, kOurs, years).c_str(),
                                                   [d, sql](benchmark::State& st) { runOurs(*d, sql, st); }));
                for (const auto& [side, db] : natives) {
                    setup(benchmark::RegisterBenchmark(
                        benchName(s, side, years).c_str(),
                        [db = db, sql, column](benchmark::State& st) { runNative(db, sql, column, st); }));
                }
            }
        }
    }
}

// A select is held to the memory reference (reading needs no disk flush); an update to the file reference
// with our promise, in wall time (1.5x) and in CPU time (3x).
void printSummary(const CpuReporter& r) {
    const std::vector<int> ys = sizes();
    std::printf("\nSummary for period %s (fastest of the repetitions, microseconds; for an update its CPU time on "
                "the line below)\n",
                kPeriod.toUtf8().constData());
    std::printf("  %-30s %5s %10s %11s %11s %9s %9s  %s\n", "statement", "years", "ours", "SQLite file", "SQLite mem",
                "ours/file", "ours/mem", "target");
    bool allMet = true;
    const auto verdict = [&allMet](double ratio, double limit) {
        allMet &= ratio <= limit;
        return ratio <= limit ? "met" : "MISSED";
    };
    for (const Statement& s : kStatements) {
        std::map<int, double> oursByYears;
        std::map<int, double> fileByYears;
        for (const int y : ys) {
            const auto ours = r.times(benchName(s, kOurs, y));
            const auto file = r.times(benchName(s, kFile, y));
            const auto memory = r.times(benchName(s, kMemory, y));
            if (!ours || !file || !memory) {
                std::printf("  %-30s %5d   n/a (not measured in this run)\n", s.label, y);
                continue;
            }
            oursByYears[y] = ours->min;
            fileByYears[y] = file->min;
            const double toFile = ours->min / file->min;
            const double toMemory = ours->min / memory->min;
            if (!s.updated) {
                std::printf("  %-30s %5d %10.1f %11.1f %11.1f %9.2f %9.2f  ours/mem <= 3: %s\n", s.label, y,
                            ours->min * 1e6, file->min * 1e6, memory->min * 1e6, toFile, toMemory,
                            verdict(toMemory, 3.0));
                continue;
            }
            std::printf("  %-30s %5d %10.1f %11.1f %11.1f %9.2f %9.2f  ours/file <= 1.5: %s\n", s.label, y,
                        ours->min * 1e6, file->min * 1e6, memory->min * 1e6, toFile, toMemory, verdict(toFile, 1.5));
            const double cpuOurs = r.cpu(benchName(s, kOurs, y));
            const double cpuFile = r.cpu(benchName(s, kFile, y));
            const double cpuMemory = r.cpu(benchName(s, kMemory, y));
            if (cpuOurs > 0 && cpuFile > 0 && cpuMemory > 0) {
                std::printf("  %-30s %5s %10.1f %11.1f %11.1f %9.2f %9.2f  CPU ours/file <= 3: %s\n", "  CPU", "",
                            cpuOurs * 1e6, cpuFile * 1e6, cpuMemory * 1e6, cpuOurs / cpuFile, cpuOurs / cpuMemory,
                            verdict(cpuOurs / cpuFile, 3.0));
            }
        }
        if (oursByYears.size() == 2) {
            const double growth = oursByYears[ys[1]] / oursByYears[ys[0]];
            std::printf("  %-30s %d/%d years: ours %.2f, SQLite file %.2f (target: ours <= 1.5): %s\n", "", ys[1],
                        ys[0], growth, fileByYears[ys[1]] / fileByYears[ys[0]], verdict(growth, 1.5));
        }
    }
    std::printf("%s\n", allMet ? "all targets met" : "some targets MISSED");
}

} // namespace

int main(int argc, char** argv) {
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    if (std::none_of(args.begin() + 1, args.end(),
                     [](const char* a) { return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0; }))
        args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    try {
        for (const int years : sizes()) {
            Dataset& d = prepare(years);
            std::printf("%d years (%s-%s): %d sheets, %d visit rows; generated in %.1f s, native copies (file and "
                        "memory) with indexes in %.1f s\n",
                        years, d.summary.firstPeriod.toUtf8().constData(), d.summary.lastPeriod.toUtf8().constData(),
                        d.summary.sheets, d.summary.visits, d.generateSeconds, d.loadSeconds);
            for (const Statement& s : kStatements) {
                if (years == sizes().front()) {
                    std::printf("  %s\n    ours:\n%s    native:\n%s", s.name, plan(d.ours->handle(), s.sql).c_str(),
                                plan(d.native, s.sql).c_str());
                }
                bool agree = true;
                for (sqlite3* native : {d.durable, d.native}) {
                    agree &= s.updated ? updatesAgree(d, native, s.sql, s.updated)
                                       : oursRows(d, s.sql) == nativeRows(native, s.sql);
                }
                if (!agree) {
                    std::fprintf(stderr, "our module and native SQLite disagree on: %s\n", s.sql);
                    return 1;
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    registerBenchmarks();
    CpuReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    datasets().clear();
    return 0;
}
