// The dBase engine on a visit-row table of 20 busy years (800,000 rows), each figure beside shapelib reading
// the same file in the same run, so that the result is a ratio that holds on a noisy machine.
//
// VELMORA_BENCH_ROWS overrides the row count (a small count suits callgrind); VELMORA_BENCH_DIR keeps the
// tables in that directory instead of a temporary one, for profiling the engine on them afterwards.

#include "dbf/error.h"
#include "dbf/table.h"

#include "bench_setup.h"
#include "summary_reporter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using dbf::FieldDef;
using dbf::FieldType;
using dbf::Table;

// 800,000 rows over the 240 monthly periods of 20 years come to 3,333 or 3,334 rows a period. The
// fixed seed lets verify regenerate exactly the rows that were written.
constexpr uint32_t kDefaultRows = 800000;
constexpr int kAppendRows = 10000;
constexpr uint64_t kSeed = 20240601;

// ---------------------------------------------------------------- data

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Fourteen fields in the order of Visit::values and Visit::texts; verify and readAll match fields
// to them by position.
std::vector<FieldDef> visitFields() {
    return {C("IDOSZAK", 7), C("INTKOD", 4), C("FINKOD", 9),  C("SORSZ", 5),   C("RESZ", 1),
            C("TEVKOD", 2),  N("ELLTIP", 2), N("ONKEP", 2),   D("APDATUM"),    C("APTAJ", 9),
            N("VIZITDB", 2), C("ELIDO", 7),  C("JELOLES", 1), C("ELKULDVE", 7)};
}

// splitmix64: the same rows on every platform and standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    // Each call advances the state by a fixed odd constant and then mixes it, so a given seed
    // always yields the same sequence.
    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns a value in 0..n-1 by remainder, so n must be positive. percent(p) is true for p of
    // the 100 possible values; for example, percent(6) holds on about 6% of calls.
    int below(int n) { return int(next() % uint64_t(n)); }
    bool percent(int p) { return below(100) < p; }

private:
    uint64_t m_state;
};

// One visit row as generated. Text fields that are never set stay empty, and vizitdb stays 1.
struct Visit {
    QString idoszak, intkod, finkod, sorsz, resz, tevkod;
    int elltip = 0;
    int onkep = 0;
    QDate apdatum;
    QString aptaj;
    int vizitdb = 1;
    QString elido, jeloles, elkuldve;

    std::vector<QVariant> values() const {
        return {idoszak, intkod,  finkod, sorsz,   resz,  tevkod,  elltip,
                onkep,   apdatum, aptaj,  vizitdb, elido, jeloles, elkuldve};
    }
    // What a reader should give back: texts without trailing blanks, integers, dates as YYYYMMDD.
    std::vector<QString> texts() const {
        // Empty fields give empty strings, and verify expects both readers to return exactly these
        // texts.
        return {idoszak,
                intkod,
                finkod,
                sorsz,
                resz,
                tevkod,
                QString::number(elltip),
                QString::number(onkep),
                apdatum.toString(QStringLiteral("yyyyMMdd")),
                aptaj,
                QString::number(vizitdb),
                elido,
                jeloles,
                elkuldve};
    }
};

QString period(int year, int month) {
    // Gives YYYY.MM with zero padding: 2004 and 3 give 2004.03, seven characters that fill
    // IDOSZAK.
    return QStringLiteral("%1.%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

// TAJ: eight digits and a check digit (odd places weigh 3, even places 7).
QString tajNumber(Rng& rng) {
    std::array<int, 8> d{};
    // The first digit is 1 to 9. Weights go 3, 7, 3, 7 by zero-based position, and the check digit
    // is the sum modulo 10: digits 1,0,0,0,0,0,0,0 sum to 3 and give 100000003.
    d[0] = 1 + rng.below(9);
    for (size_t i = 1; i < d.size(); ++i)
        d[i] = rng.below(10);
    int sum = 0;
    QString out;
    for (size_t i = 0; i < d.size(); ++i) {
        sum += d[i] * (i % 2 == 0 ? 3 : 7);
        out += QChar(u'0' + d[i]);
    }
    return out + QChar(u'0' + sum % 10);
}

struct Plan {
    // The defaults cover January 2004 through December 2023.
    int firstYear = 2004;
    int periods = 240;
    uint32_t rows = kDefaultRows;
    uint64_t seed = kSeed;
};

// Calls sink(const Visit&) for every row in file order: sheets of a period by serial number, a tenth of
// them re-entered after the rest (as corrections are), so that neither tag finds its rows presorted.
template <typename Sink>
void generateVisits(const Plan& plan, Sink&& sink) {
    Rng rng(plan.seed);
    std::vector<QString> nurses;
    // Nurses are drawn from the generator first, and every later draw depends on this order. Any
    // change in what is drawn, or when, changes all rows, and verify compares the file against a
    // fresh generation.
    for (int i = 0; i < 40; ++i)
        nurses.push_back(tajNumber(rng));
    const std::array<const char*, 2> sites = {"0427", "0428"};
    const std::array<const char*, 2> funds = {"100427001", "100427002"};
    const std::array<const char*, 6> activities = {"01", "01", "01", "02", "03", "11"};
    const std::array<int, 4> careTypes = {2, 4, 5, 6};

    int serial = 0;
    for (int p = 0; p < plan.periods; ++p) {
        const int year = plan.firstYear + p / 12;
        const int month = p % 12 + 1;
        // Serial numbers restart each January, so the SORSZ tag alone interleaves the years.
        if (month == 1)
            serial = 0;
        const QString thisPeriod = period(year, month);
        const QString nextPeriod = month == 12 ? period(year + 1, 1) : period(year, month + 1);
        const int daysInMonth = QDate(year, month, 1).daysInMonth();
        // Spreads the rows evenly and gives the first rows % periods periods one extra row:
        // 800,000 over 240 gives 3,333 each, with the first 80 periods getting 3,334.
        uint32_t remaining = plan.rows / uint32_t(plan.periods) + (uint32_t(p) < plan.rows % uint32_t(plan.periods));

        std::vector<std::vector<Visit>> sheets;
        while (remaining > 0) {
            ++serial;
            // A sheet holds 6 to 20 visits; only the last sheet of a period can hold fewer.
            const uint32_t count = std::min<uint32_t>(remaining, uint32_t(6 + rng.below(15)));
            remaining -= count;
            // About 6% of sheets with at least two visits are split: the first half of their
            // visits get part A and the rest get part B.
            const bool split = count >= 2 && rng.percent(6);
            const int site = rng.percent(80) ? 0 : 1;
            Visit base;
            base.idoszak = thisPeriod;
            base.intkod = QString::fromLatin1(sites[size_t(site)]);
            base.finkod = QString::fromLatin1(funds[size_t(site)]);
            base.sorsz = QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
            base.tevkod = QString::fromLatin1(activities[size_t(rng.below(int(activities.size())))]);
            base.elltip = careTypes[size_t(rng.below(int(careTypes.size())))];
            base.onkep = 1 + rng.below(4);
            // The last two periods have no sent-in period.
            base.elkuldve = p >= plan.periods - 2 ? QString() : nextPeriod;
            const QString& nurse = nurses[size_t(rng.below(int(nurses.size())))];

            std::vector<int> days(static_cast<size_t>(daysInMonth));
            for (int d = 0; d < daysInMonth; ++d)
                days[size_t(d)] = d + 1;
            // Swapping a random remaining day into each of the first count places picks count
            // distinct days. Count is at most 20 and every month has at least 28 days, so the
            // range never runs out. Sorting afterwards puts the sheet's visits in date order.
            for (uint32_t i = 0; i < count; ++i) // partial Fisher-Yates: distinct days
                std::swap(days[i], days[i + size_t(rng.below(int(days.size() - i)))]);
            std::sort(days.begin(), days.begin() + count);

            std::vector<Visit> sheet;
            for (uint32_t i = 0; i < count; ++i) {
                Visit v = base;
                if (split)
                    v.resz = i < count / 2 ? QStringLiteral("A") : QStringLiteral("B");
                v.apdatum = QDate(year, month, days[i]);
                // About 15% of visits go to a randomly drawn nurse, which may be the sheet's own.
                v.aptaj = rng.percent(15) ? nurses[size_t(rng.below(int(nurses.size())))] : nurse;
                v.elido = rng.percent(5) ? nextPeriod : thisPeriod;
                v.jeloles = rng.percent(3) ? QStringLiteral("X") : QString();
                sheet.push_back(std::move(v));
            }
            sheets.push_back(std::move(sheet));
        }
        // The late flags are drawn after all sheets of the period. The two passes write the
        // on-time sheets first and then the late ones, so the file holds a period's serials out of
        // order.
        std::vector<bool> late(sheets.size());
        for (size_t i = 0; i < sheets.size(); ++i)
            late[i] = rng.percent(10);
        for (const bool pass : {false, true}) {
            for (size_t i = 0; i < sheets.size(); ++i) {
                if (late[i] != pass)
                    continue;
                for (const Visit& v : sheets[i])
                    sink(v);
            }
        }
    }
}

// ---------------------------------------------------------------- shared state

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const QString kTagSorsz = QStringLiteral("SORSZ");
const QString kTagIdoszak = QStringLiteral("IDOSZAK");
const QString kExprSorsz = QStringLiteral("Sorsz+Resz");
const QString kExprIdoszak = QStringLiteral("Idoszak+Sorsz+Resz");

// Shared by prepare, verify and the benchmarks through g.
struct Fixture {
    QTemporaryDir temporary;
    QString dir; // the temporary one unless VELMORA_BENCH_DIR names another
    uint32_t rows = kDefaultRows;
    QString plain;        // no tags
    QString tagged;       // both tags in its .mdx
    // These two copies are never reset, so each append pass adds to the rows that earlier passes
    // left.
    QString appendPlain;  // copies that grow while appending
    QString appendTagged; //
    double generateSeconds = 0;
    double tagSeconds = 0;
    // The 10,000 rows to append, made once in prepare so the benchmark times only the engine.
    std::vector<std::vector<QVariant>> appendRows;

    QString file(const char* name) const { return QDir(dir).filePath(QString::fromLatin1(name)); }
};

// Set by main before prepare; every benchmark reads the paths and the row count through it.
Fixture* g = nullptr;

struct DbfCloser {
    // Lets unique_ptr close the shapelib handle; a null handle from a failed open is never passed
    // to DBFClose.
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
using ShapelibFile = std::unique_ptr<DBFInfo, DbfCloser>;

ShapelibFile shapelibOpen(const QString& path) {
    // Null when shapelib cannot open the file, so callers check before reading.
    return ShapelibFile(DBFOpen(QFile::encodeName(path).constData(), "rb"));
}

// Copies a table with its production index, whatever the case of their suffixes.
void copyTable(const QString& from, const QString& to) {
    const QFileInfo src(from), dst(to);
    // Every file whose base name matches, ignoring case, is copied, so a table's .DBF and its
    // index go together. Each target keeps the source file's suffix under the new base name. An
    // existing target is removed first because QFile::copy does not overwrite.
    for (const QFileInfo& file : src.dir().entryInfoList(QDir::Files)) {
        if (file.completeBaseName().compare(src.completeBaseName(), Qt::CaseInsensitive) != 0)
            continue;
        const QString target = dst.dir().filePath(dst.completeBaseName() + QLatin1Char('.') + file.suffix());
        QFile::remove(target);
        if (!QFile::copy(file.filePath(), target))
            throw dbf::Error(QStringLiteral("Cannot copy %1").arg(file.filePath()));
    }
}

void prepare(Fixture& f) {
    // With VELMORA_BENCH_DIR set, the temporary directory is removed at once, and the named one is
    // used and left behind.
    if (const char* keep = std::getenv("VELMORA_BENCH_DIR")) {
        f.dir = QString::fromLocal8Bit(keep);
        f.temporary.remove();
    } else {
        f.dir = f.temporary.path();
    }
    if (f.dir.isEmpty() || !QDir().mkpath(f.dir))
        throw dbf::Error(QStringLiteral("Cannot create the directory for the tables"));
    f.plain = f.file("LAPB.DBF");
    f.tagged = f.file("LAPBTAG.DBF");
    f.appendPlain = f.file("LAPBAPP.DBF");
    f.appendTagged = f.file("LAPBAPT.DBF");

    auto start = std::chrono::steady_clock::now();
    {
        auto t = Table::create(f.plain, visitFields());
        generateVisits(Plan{.rows = f.rows}, [&](const Visit& v) { t->appendRow(v.values()); });
    }
    f.generateSeconds = seconds(start);

    // The tagged table starts as a copy of the plain one and only then gets both tags. The append
    // copies are made after that, so the tagged copy carries its index.
    copyTable(f.plain, f.tagged);
    start = std::chrono::steady_clock::now();
    {
        auto t = Table::open(f.tagged);
        t->addTag(kTagSorsz, kExprSorsz);
        t->addTag(kTagIdoszak, kExprIdoszak);
    }
    f.tagSeconds = seconds(start);
    copyTable(f.plain, f.appendPlain);
    copyTable(f.tagged, f.appendTagged);

    // The appended rows come from a different seed and three periods of 2024, so they never repeat
    // the table's rows. With three periods, only the first has a sent-in period.
    generateVisits(Plan{.firstYear = 2024, .periods = 3, .rows = kAppendRows, .seed = kSeed + 1},
                   [&](const Visit& v) { f.appendRows.push_back(v.values()); });
}

// ---------------------------------------------------------------- cross-check

// Both readers must give back exactly what was generated, and both tags must walk in key order; a figure
// over wrong rows means nothing.
bool verify(const Fixture& f) {
    // Counts every mismatch but prints only the first ten.
    int faults = 0;
    const auto fault = [&](const QString& what) {
        if (++faults <= 10)
            std::fprintf(stderr, "verify: %s\n", qPrintable(what));
    };

    auto t = Table::open(f.plain);
    const ShapelibFile file = shapelibOpen(f.plain);
    DBFHandle h = file.get();
    if (!h) {
        std::fprintf(stderr, "verify: shapelib cannot open %s\n", qPrintable(f.plain));
        return false;
    }
    // A wrong count is reported but does not stop the check; the row comparison below still stops
    // at the engine's record count.
    if (t->recordCount() != f.rows || DBFGetRecordCount(h) != int(f.rows))
        fault(QStringLiteral("record count: engine %1, shapelib %2, expected %3")
                  .arg(t->recordCount())
                  .arg(DBFGetRecordCount(h))
                  .arg(f.rows));
    const dbf::Schema& schema = t->schema();
    uint32_t recno = 0;
    // Regenerating with the same plan gives the rows in file order, so recno is the engine's
    // 1-based number and recno - 1 is shapelib's. Once more than ten faults are found the
    // comparisons stop, though generation runs to the end.
    generateVisits(Plan{.rows = f.rows}, [&](const Visit& v) {
        if (++recno > t->recordCount() || faults > 10)
            return;
        const std::vector<QString> expected = v.texts();
        const dbf::RecordView rec = t->record(recno);
        for (int i = 0; i < schema.count(); ++i) {
            QString engine, shp;
            switch (schema.at(i).type) {
            // Numeric fields are compared as integers, since the generated numbers have no
            // decimals.
            case FieldType::Numeric:
                engine = QString::number(qlonglong(rec.number(i)));
                shp = QString::number(DBFReadIntegerAttribute(h, int(recno - 1), i));
                break;
            case FieldType::Date:
                // Dates are compared as YYYYMMDD, the text a dBase date field holds and shapelib's
                // string read returns.
                engine = rec.date(i).toString(QStringLiteral("yyyyMMdd"));
                shp = QString::fromLatin1(DBFReadStringAttribute(h, int(recno - 1), i));
                break;
            default:
                engine = rec.text(i);
                shp = QString::fromLatin1(DBFReadStringAttribute(h, int(recno - 1), i));
                break;
            }
            if (engine != expected[size_t(i)] || shp != expected[size_t(i)])
                fault(QStringLiteral("row %1 field %2: expected '%3', engine '%4', shapelib '%5'")
                          .arg(recno)
                          .arg(schema.at(i).name, expected[size_t(i)], engine, shp));
        }
    });
    t.reset();

    t = Table::open(f.tagged);
    for (const auto& [tag, fields] : {std::pair{kTagSorsz, std::vector<const char*>{"SORSZ", "RESZ"}},
                                      std::pair{kTagIdoszak, std::vector<const char*>{"IDOSZAK", "SORSZ", "RESZ"}}}) {
        t->setActiveTag(tag);
        std::vector<int> idx;
        for (const char* name : fields)
            idx.push_back(t->fieldIndex(QString::fromLatin1(name)));
        std::string previous;
        uint32_t seen = 0;
        // Walks the whole tag. Each key is the raw bytes of its fields joined together and
        // compared with the previous key as a byte string, and the walk must visit every row.
        for (t->first(); !t->eof(); t->next()) {
            // Keys are digits, dots, blanks and A/B: byte order is index order.
            std::string key;
            const dbf::RecordView rec = t->current();
            for (const int i : idx)
                key += rec.raw(i);
            if (key < previous)
                fault(QStringLiteral("tag %1 out of order at row %2").arg(tag).arg(t->recNo()));
            previous = std::move(key);
            ++seen;
        }
        if (seen != f.rows)
            fault(QStringLiteral("tag %1 walks %2 rows of %3").arg(tag).arg(seen).arg(f.rows));
    }
    return faults == 0;
}

// ---------------------------------------------------------------- benchmarks

enum class Kind { Text, Number, Date };

// Resolved once per open, so readAll switches on a small enum instead of consulting the schema for
// each field.
std::vector<Kind> kinds(const dbf::Schema& schema) {
    std::vector<Kind> out;
    for (const auto& fd : schema.fields())
        out.push_back(fd.type == FieldType::Date      ? Kind::Date
                      : fd.type == FieldType::Numeric ? Kind::Number
                                                      : Kind::Text);
    return out;
}

// Sinks for every value read, handed to DoNotOptimize so the reads cannot be dropped.
struct Sums {
    int64_t chars = 0;
    double numbers = 0;
    int64_t days = 0;
};

// Reads every field of every record by 1-based number; the text overload fills the reused string
// instead of returning a new one.
void readAll(const Table& t, const std::vector<Kind>& kind, Sums& sums) {
    const uint32_t count = t.recordCount();
    const int fields = int(kind.size());
    QString text; // reused, as a reader of many rows would
    for (uint32_t r = 1; r <= count; ++r) {
        const dbf::RecordView rec = t.record(r);
        for (int i = 0; i < fields; ++i) {
            switch (kind[size_t(i)]) {
            case Kind::Text:
                rec.text(i, text);
                sums.chars += text.size();
                break;
            case Kind::Number:
                sums.numbers += rec.number(i);
                break;
            case Kind::Date:
                sums.days += rec.date(i).toJulianDay();
                break;
            }
        }
    }
}

void consume(const Sums& sums) {
    benchmark::DoNotOptimize(sums.chars);
    benchmark::DoNotOptimize(sums.numbers);
    benchmark::DoNotOptimize(sums.days);
}

void fail(benchmark::State& state, const std::exception& e) {
    state.SkipWithError(e.what());
}

// Opens, reads and closes on each pass, the same work the engine does in BM_EngineOpenReadAll.
// Field types come from the header once per open. Integers are summed into days only as a sink,
// and for text only the first byte of the returned string is added.
void BM_ShapelibReadAll(benchmark::State& state) {
    for (auto _ : state) {
        const ShapelibFile file = shapelibOpen(g->plain);
        DBFHandle h = file.get();
        if (!h) {
            state.SkipWithError("shapelib cannot open the table");
            break;
        }
        const int count = DBFGetRecordCount(h);
        const int fields = DBFGetFieldCount(h);
        std::vector<DBFFieldType> types;
        for (int i = 0; i < fields; ++i)
            types.push_back(DBFGetFieldInfo(h, i, nullptr, nullptr, nullptr));
        Sums sums;
        for (int r = 0; r < count; ++r) {
            for (int i = 0; i < fields; ++i) {
                switch (types[size_t(i)]) {
                case FTInteger:
                    sums.days += DBFReadIntegerAttribute(h, r, i);
                    break;
                case FTDouble:
                    sums.numbers += DBFReadDoubleAttribute(h, r, i);
                    break;
                default:
                    sums.chars += static_cast<unsigned char>(DBFReadStringAttribute(h, r, i)[0]);
                    break;
                }
            }
        }
        consume(sums);
    }
    state.SetItemsProcessed(state.iterations() * g->rows);
}

// Times the open alone, with no field read, for comparison with the open-and-read figure.
void BM_EngineOpen(benchmark::State& state) {
    try {
        for (auto _ : state) {
            auto t = Table::open(g->plain);
            benchmark::DoNotOptimize(t->recordCount());
        }
        state.SetItemsProcessed(state.iterations() * g->rows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

void BM_EngineReadAllFields(benchmark::State& state) {
    try {
        // Opened once outside the loop, so this figure leaves out the open.
        const auto t = Table::open(g->plain);
        const std::vector<Kind> kind = kinds(t->schema());
        for (auto _ : state) {
            Sums sums;
            readAll(*t, kind, sums);
            consume(sums);
        }
        state.SetItemsProcessed(state.iterations() * g->rows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

// Like for like with shapelib, which opens, reads and closes.
void BM_EngineOpenReadAll(benchmark::State& state) {
    try {
        for (auto _ : state) {
            const auto t = Table::open(g->plain);
            Sums sums;
            readAll(*t, kinds(t->schema()), sums);
            consume(sums);
        }
        state.SetItemsProcessed(state.iterations() * g->rows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

// addTag on an open table (the tag already exists, so it is rebuilt) including its .mdx write.
void BM_EngineAddTag(benchmark::State& state, const QString& name, const QString& expression) {
    try {
        const auto t = Table::open(g->tagged);
        // The table stays open, and each pass rebuilds the same tag and writes the .mdx.
        for (auto _ : state)
            t->addTag(name, expression);
        state.SetItemsProcessed(state.iterations() * g->rows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

void BM_EngineWriteMdx(benchmark::State& state) {
    try {
        const auto t = Table::open(g->tagged);
        for (auto _ : state)
            t->writeMdx();
        state.SetItemsProcessed(state.iterations() * g->rows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

// The figure that matters at start-up: the .mdx is there, and both tags are rebuilt from the rows.
void BM_EngineOpenWithBothTags(benchmark::State& state) {
    try {
        for (auto _ : state) {
            auto t = Table::open(g->tagged);
            benchmark::DoNotOptimize(t->recordCount());
        }
        state.SetItemsProcessed(state.iterations() * g->rows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

void BM_EngineAppend(benchmark::State& state, bool withTags) {
    try {
        // The copy keeps every row appended by earlier passes and repetitions, so the table grows
        // by 10,000 rows on each pass.
        const auto t = Table::open(withTags ? g->appendTagged : g->appendPlain);
        // The plain copy must have no tags and the tagged copy both, or the two figures would not
        // differ by the upkeep of the tags.
        if (t->tags().size() != (withTags ? 2u : 0u)) {
            state.SkipWithError("the copy for appending does not have the tags it should");
            return;
        }
        for (auto _ : state) {
            for (const auto& values : g->appendRows) {
                // Each row goes through the engine's append, setValue and post sequence, one field
                // at a time.
                t->append();
                for (size_t i = 0; i < values.size(); ++i)
                    t->setValue(int(i), values[i]);
                t->post();
            }
        }
        state.SetItemsProcessed(state.iterations() * kAppendRows);
    } catch (const std::exception& e) {
        fail(state, e);
    }
}

// ---------------------------------------------------------------- summary

const char* const kShapelib = "shapelib/open_read_all_close";
// The same strings register the benchmarks and look up their times in the summary, so the two uses
// must stay equal.
const char* const kOpen = "engine/open_close";
const char* const kRead = "engine/read_all_fields";
const char* const kOpenRead = "engine/open_read_all_close";
const char* const kAddSorsz = "engine/add_tag/Sorsz+Resz";
const char* const kAddIdoszak = "engine/add_tag/Idoszak+Sorsz+Resz";
const char* const kWriteMdx = "engine/write_mdx";
const char* const kOpenTags = "engine/open_with_both_tags_close";
const char* const kAppendPlain = "engine/append_10k/no_tags";
const char* const kAppendTags = "engine/append_10k/both_tags";

void registerBenchmarks() {
    // Nine runs of each, interleaved: contention on a shared machine only ever adds time, so the ratios use
    // the fastest run, and the median shows how much the runs spread.
    const auto slow = [](benchmark::internal::Benchmark* b) { benchsetup::singlePasses(b, 9); };
    slow(benchmark::RegisterBenchmark(kShapelib, BM_ShapelibReadAll));
    slow(benchmark::RegisterBenchmark(kOpen, BM_EngineOpen));
    slow(benchmark::RegisterBenchmark(kRead, BM_EngineReadAllFields));
    slow(benchmark::RegisterBenchmark(kOpenRead, BM_EngineOpenReadAll));
    // The tag name and expression are passed on to BM_EngineAddTag as its extra arguments.
    slow(benchmark::RegisterBenchmark(kAddSorsz, BM_EngineAddTag, kTagSorsz, kExprSorsz));
    slow(benchmark::RegisterBenchmark(kAddIdoszak, BM_EngineAddTag, kTagIdoszak, kExprIdoszak));
    slow(benchmark::RegisterBenchmark(kWriteMdx, BM_EngineWriteMdx));
    slow(benchmark::RegisterBenchmark(kOpenTags, BM_EngineOpenWithBothTags));
    slow(benchmark::RegisterBenchmark(kAppendPlain, BM_EngineAppend, false));
    slow(benchmark::RegisterBenchmark(kAppendTags, BM_EngineAppend, true));
}

void printSummary(const SummaryReporter& r) {
    using Times = SummaryReporter::Times;
    // Prints the fastest and median times in milliseconds. A benchmark that did not run, such as
    // one left out by a filter, is skipped.
    const auto show = [&](const char* label, const char* name) {
        if (const auto t = r.times(name))
            std::printf("  %-46s %9.1f %9.1f\n", label, t->min * 1e3, t->median * 1e3);
    };
    std::printf("\nSummary, %u rows (ms)                           fastest    median\n", g->rows);
    std::printf("  %-46s %9.1f\n", "generate via append/setValue/post (once)", g->generateSeconds * 1e3);
    std::printf("  %-46s %9.1f\n", "add both tags, .mdx included (once)", g->tagSeconds * 1e3);
    show("shapelib open + read all fields + close", kShapelib);
    show("engine open + close, no tags", kOpen);
    show("engine read all fields (table open)", kRead);
    show("engine open + read all fields + close", kOpenRead);
    show("engine addTag Sorsz+Resz (.mdx included)", kAddSorsz);
    show("engine addTag Idoszak+Sorsz+Resz (.mdx incl.)", kAddIdoszak);
    show("engine writeMdx, both tags", kWriteMdx);
    show("engine open with both tags + close", kOpenTags);
    show("engine append 10,000 rows, no tags", kAppendPlain);
    show("engine append 10,000 rows, both tags", kAppendTags);

    struct Ratio {
        double fastest;
        double median;
    };
    // Divides fastest by fastest and median by median; it is empty when either side did not run.
    const auto ratio = [&](const char* num, const char* den) -> std::optional<Ratio> {
        const std::optional<Times> a = r.times(num), b = r.times(den);
        if (!a || !b)
            return std::nullopt;
        return Ratio{a->min / b->min, a->median / b->median};
    };
    // The target is judged on the fastest ratio only. A read ratio of 0.95 meets the inclusive 1.0
    // target, while an open-with-tags ratio of exactly 1.5 misses the strict 1.5 target.
    const auto line = [](const char* what, std::optional<Ratio> v, double target, bool inclusive, const char* how) {
        if (!v) {
            std::printf("%s n/a (not measured in this run)\n", what);
            return;
        }
        const bool met = inclusive ? v->fastest <= target : v->fastest < target;
        std::printf("%s %.2f (target %s %.1f: %s; median runs %.2f): %s\n", what, v->fastest, inclusive ? "<=" : "<",
                    target, met ? "met" : "MISSED", v->median, how);
    };
    std::printf("\n");
    line("read ratio", ratio(kOpenRead, kShapelib), 1.0, true,
         "engine open+read all+close / shapelib open+read all+close");
    line("read ratio, table already open", ratio(kRead, kShapelib), 1.0, true,
         "engine read all / shapelib open+read all+close");
    line("open with tags ratio", ratio(kOpenTags, kShapelib), 1.5, false,
         "engine open with both tags / shapelib open+read all+close");
}

} // namespace

int main(int argc, char** argv) {
    // Interleaving the repetitions keeps a change of load on a shared machine from falling on one side of a
    // ratio only; an explicit flag on the command line still wins.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // A copy of argv, so the flag can be inserted. The 38 compared characters are the flag's name,
    // so both =true and =false count as given. interleave must live until Initialize has read the
    // array.
    std::vector<char*> args(argv, argv + argc);
    if (std::none_of(args.begin() + 1, args.end(),
                     [](const char* a) { return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0; }))
        args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    Fixture fixture;
    if (const char* rows = std::getenv("VELMORA_BENCH_ROWS")) {
        // Text that is not a number parses as 0 and is rejected, along with any count outside
        // 1,000 to 10,000,000.
        const long n = std::strtol(rows, nullptr, 10);
        if (n < 1000 || n > 10000000) {
            std::fprintf(stderr, "VELMORA_BENCH_ROWS must be between 1000 and 10000000\n");
            return 1;
        }
        fixture.rows = uint32_t(n);
    }
    g = &fixture;
    try {
        prepare(fixture);
        std::printf("generated %u rows in %.1f s (append/setValue/post per row, written through), tags in %.1f s\n",
                    fixture.rows, fixture.generateSeconds, fixture.tagSeconds);
        const auto start = std::chrono::steady_clock::now();
        // A mismatch ends the run before any benchmark is registered.
        if (!verify(fixture)) {
            std::fprintf(stderr, "the engine and shapelib disagree with the generated rows; no figures\n");
            return 1;
        }
        std::printf("verified every field of every row with both readers, and both tag orders, in %.1f s\n",
                    seconds(start));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the table failed: %s\n", e.what());
        return 1;
    }
    // Flushes the preparation lines so they come out before the benchmark output.
    std::fflush(stdout);
    registerBenchmarks();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
