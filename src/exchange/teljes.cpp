/*
 * Rebuilds LAP, ELREND and LAPB from the fund's full data archive. `Teljesadatllomnybeolvassa`
 * copies the Telj archive into a fresh temporary directory and checks that it lists exactly the
 * provider's Aa, Ab and Ac files. It then extracts them and passes them to `rebuild`, which writes
 * new tables into a staging directory. Each Aa sheet row becomes one LAP row and one ELREND row,
 * the Ac diagnoses are then written into those LAP rows, and the Ab visits become LAPB rows.
 * `FundFile` reads and orders a fund file, `Layout` maps our field names to positions, and
 * `Writer` appends rows in chunks. Only after a successful rebuild are the three tables closed,
 * replaced as a set and reopened with their tags.
 */
#include "teljes.h"

#include "fundfile.h"
#include "host.h"

#include "backup/archiver.h"
#include "backup/filecopy.h"
#include "backup/restoreset.h"
#include "backup/tablefiles.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/ensure.h"
#include "data/tableset.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "sql/database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace beolv {

namespace {

using fundfile::Kind;

const QString kClosing = QStringLiteral("A teljes adatállomány beolvasása megszakadt!!");
const QString kFirstPeriod = QStringLiteral("200502"); // the first period of the current sheet layout
constexpr size_t kChunk = 20000;                       // rows written with one write

// The staged files that replace the tables of the same names.
const char* const kSheetTables[] = {"Lap.dbf", "Elrend.dbf", "Lapb.dbf"};

void letPaint() {
    // Lets pending paint events run before a long step without accepting user input.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Field positions of a catalogue table's layout.
class Layout {
public:
    explicit Layout(const char* table) : m_fields(catalogue::get(QString::fromLatin1(table)).fields) {}
    const std::vector<dbf::FieldDef>& fields() const { return m_fields; }
    // Linear search by name. Throws std::out_of_range for a field the layout lacks, so a wrong
    // name stops the rebuild before any table is created.
    size_t operator()(const char* name) const {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].name == QLatin1String(name))
                return i;
        }
        throw std::out_of_range(name);
    }
    // Every value is null, so any field not set is written empty.
    std::vector<QVariant> blank() const { return std::vector<QVariant>(m_fields.size()); }

private:
    std::vector<dbf::FieldDef> m_fields;
};

QVariant textValue(const dbf::RecordView& row, int field) {
    // An empty text becomes a null value rather than an empty string.
    const QString t = fundfile::text(row, field);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// A character field exactly as stored but for the blanks that pad it on the right.
QVariant rawTextValue(const dbf::RecordView& row, int field) {
    if (row.schema().at(field).type != dbf::FieldType::Character)
        return textValue(row, field);
    const QString t = row.text(field);
    // A value of blanks only is null. Otherwise leading and inner blanks are kept, so "  12 3"
    // stays as it is.
    return t.trimmed().isEmpty() ? QVariant() : QVariant(t);
}

QVariant dateValue(const dbf::RecordView& row, int field) {
    const QDate d = row.date(field);
    return d.isValid() ? QVariant(d) : QVariant();
}

bool zeros(const QString& s) {
    // True only for a non-empty string of zeros: "000" is true, while "" and "010" are false.
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0'; });
}

// One of the fund's files opened, with its rows of the current layout's periods in key order.
class FundFile {
public:
    // The field positions are read through `m_table`, which is declared, and so initialised,
    // before them. Moving the members above it would read an unset pointer.
    FundFile(const QString& path, const std::vector<fundfile::Need>& needs)
        : m_table(fundfile::open(path, QFileInfo(path).fileName(), needs)), m_name(QFileInfo(path).fileName()),
          m_idoszak(fundfile::field(*m_table, "IDOSZAK")), m_sorszam(fundfile::field(*m_table, "SORSZAM")),
          m_resz(fundfile::field(*m_table, "RESZ")) {}

    const dbf::Table& table() const { return *m_table; }
    int field(const char* name) const { return fundfile::field(*m_table, name); }

    // Rows from 2005.02 on, ordered by period, serial number, letter and then `extra`; earlier rows are
    // left out. Throws BadFile for a row whose key cannot be read.
    template <class Extra>
    std::vector<uint32_t> ordered(Extra&& extra) {
        // Each row's sort key is built once. `key` throws for an unreadable key, so one bad row
        // anywhere stops the ordering.
        std::vector<std::pair<std::string, uint32_t>> keys;
        keys.reserve(m_table->recordCount());
        for (uint32_t r = 1; r <= m_table->recordCount(); ++r) {
            const dbf::RecordView row = m_table->record(r);
            // Compared as text: "200501" sorts before `kFirstPeriod` and is dropped, while
            // "200503" is kept.
            if (row.deleted() || fundfile::text(row, m_idoszak) < kFirstPeriod)
                continue;
            const Key k = key(row, r);
            // A blank part becomes a space, which sorts before any letter, so sheet 12 comes
            // before 12A and 12B. The keys are compared bytewise as UTF-8.
            keys.emplace_back(
                (k.per + k.sorsz + (k.resz.isEmpty() ? QStringLiteral(" ") : k.resz)).toStdString() + extra(row), r);
        }
        // The sort is stable, so rows with equal keys keep their file order.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint32_t> out;
        out.reserve(keys.size());
        for (const auto& k : keys)
            out.push_back(k.second);
        return out;
    }

    struct Key {
        QString per, sorsz, resz;
    };
    Key key(const dbf::RecordView& row, uint32_t recno) const {
        // An empty period or serial number from `fundfile` is taken as unreadable, and the message
        // names the file and its row number.
        Key k{fundfile::period(row, m_idoszak), fundfile::sorsz(row, m_sorszam), fundfile::text(row, m_resz)};
        const QString where = QStringLiteral("A(z) %1 állomány %2. sorában ").arg(m_name).arg(recno);
        if (k.per.isEmpty())
            throw fundfile::BadFile(where + QStringLiteral("hibás az IDOSZAK"));
        if (k.sorsz.isEmpty())
            throw fundfile::BadFile(where + QStringLiteral("hibás a SORSZAM"));
        // The part may be empty or one letter.
        if (k.resz.size() > 1)
            throw fundfile::BadFile(where + QStringLiteral("hibás a RESZ"));
        return k;
    }

private:
    std::unique_ptr<dbf::Table> m_table;
    QString m_name;
    int m_idoszak, m_sorszam, m_resz;
};

// Appends rows in chunks, so that twenty years of visits never sit in memory at once.
class Writer {
public:
    Writer(const QString& path, const Layout& layout, const QString& sourceName)
        : m_table(dbf::Table::create(path, layout.fields())), m_source(sourceName) {}
    // `recno`: the row of the fund's file the values come from, for the message when one does not fit.
    void add(std::vector<QVariant> row, uint32_t recno) {
        m_rows.push_back(std::move(row));
        m_recnos.push_back(recno);
        // Rows go to the table as soon as kChunk (20000) are pending.
        if (m_rows.size() >= kChunk)
            flush();
    }
    void flush() {
        if (m_rows.empty())
            return;
        try {
            // Pending rows are cleared only after a successful insert.
            m_table->insertRecords(m_rows);
        } catch (const dbf::Error&) {
            // A value our field cannot hold is the file's fault; a failed write is ours.
            throwValueThatDoesNotFit();
            // Reached only when every pending value fits, in which case the engine's own error is
            // passed on.
            throw;
        }
        m_rows.clear();
        m_recnos.clear();
    }
    dbf::Table& table() { return *m_table; }

private:
    // Finds the first value of the pending rows that our field cannot hold and names the fund's file and
    // row (the engine's message names our staging table). Returns when every value fits.
    void throwValueThatDoesNotFit() const {
        const dbf::Schema& schema = m_table->schema();
        // A blank scratch record the length of one row. Each value is encoded at its field's
        // offset only to test whether it fits.
        std::string scratch(size_t(schema.recordLength()), ' ');
        for (size_t i = 0; i < m_rows.size(); ++i) {
            // A row shorter than the schema is checked only as far as its values go.
            for (int f = 0; f < schema.count() && size_t(f) < m_rows[i].size(); ++f) {
                const dbf::FieldDef& field = schema.at(f);
                try {
                    dbf::codec::writeValue(scratch.data() + field.offset, field, m_rows[i][size_t(f)]);
                } catch (const dbf::Error& e) {
                    // The first value that fails names the fund's file and the fund's row number
                    // from `m_recnos`, which is kept parallel to `m_rows`.
                    throw fundfile::BadFile(QStringLiteral("A(z) %1 állomány %2. sorának egy értéke nem fér el: %3")
                                                .arg(m_source)
                                                .arg(m_recnos[i])
                                                .arg(e.message()));
                }
            }
        }
    }

    std::unique_ptr<dbf::Table> m_table;
    QString m_source;
    std::vector<std::vector<QVariant>> m_rows;
    std::vector<uint32_t> m_recnos;
};

} // namespace

// Maps each all-digit doctor code by its numeric value to the code as written, so fund codes that
// differ only in leading zeros still find ours.
Doctors doctors(sql::Database& db) {
    Doctors out;
    sql::Query q(db, QStringLiteral("select orvoskod from orvos order by orvoskod"));
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        // try_emplace keeps the first code in sort order: with both "0123" and "123" present, 123
        // maps to "0123".
        if (!code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            out.try_emplace(code.toLongLong(), code);
    }
    return out;
}

QString doctorCode(const QString& fundText, const Doctors& known) {
    const QString t = fundText.trimmed();
    // Non-numeric text, and more than 18 digits, which might not fit a qlonglong, are returned
    // trimmed and unchanged.
    if (t.isEmpty() || t.size() > 18 ||
        !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return t;
    const qlonglong number = t.toLongLong();
    const auto found = known.find(number);
    // Example: fund "00123" becomes our "0123" when that code exists, and "123" otherwise.
    return found != known.end() ? found->second : QString::number(number);
}

QString cutoff(const QString& newest) {
    // Example: "2024.05" is read as 2024.05.01, and three months earlier gives "2024.02".
    const QDate d = QDate::fromString(newest + QStringLiteral(".01"), QStringLiteral("yyyy.MM.dd"));
    // Any other form or length gives an empty cutoff. No period compares less than it, so then no
    // period counts as older.
    if (!d.isValid() || newest.size() != 7)
        return {};
    return d.addMonths(-3).toString(QStringLiteral("yyyy.MM"));
}

bool expectedEntries(const QStringList& names, const QString& intkod) {
    // The expected names are compared in lower case, so the case used in the archive does not
    // matter.
    std::set<QString> wanted;
    for (const char* prefix : {"aa", "ab", "ac"})
        wanted.insert(QLatin1String(prefix) + intkod.toLower() + QStringLiteral(".dbf"));
    if (names.size() != 3)
        return false;
    for (const QString& name : names) {
        // Each name must be plain and must match an expected name not seen yet, so a duplicate or
        // a stray name fails.
        if (!archiver::plainName(name) || wanted.erase(name.toLower()) != 1)
            return false;
    }
    return wanted.empty();
}

Rebuilt rebuild(const QString& aa, const QString& ab, const QString& ac, const QString& outDir, const Doctors& known,
                const std::function<void(int, int)>& progress) {
    FundFile sheets(
        aa, {{"ZUFKOD", Kind::Text},  {"FINKOD", Kind::Text},  {"SORSZAM", Kind::Text},  {"RESZ", Kind::Text},
             {"IDOSZAK", Kind::Text}, {"TAJ", Kind::Text},     {"KOZIGKOD", Kind::Text}, {"TEVKODOK", Kind::Text},
             {"TERPOT", Kind::Text},  {"ELBOCS", Kind::Date},  {"APNAP", Kind::Text},    {"ORVOSKOD", Kind::Text},
             {"ORVTIP", Kind::Text},  {"ELSZVIZ", Kind::Text}, {"ELSZAM", Kind::Text},   {"LEZDAT", Kind::Date},
             {"AZTIP", Kind::Text},   {"TERKAT", Kind::Text},  {"ALLAMP", Kind::Text},   {"OVIZITDB", Kind::Text},
             {"ALLAPOT", Kind::Text}, {"JORVKOD", Kind::Text}, {"ELREND", Kind::Date},   {"SZAKVET", Kind::Date},
             {"GYAK", Kind::Text},    {"ELVIZDB", Kind::Text}, {"ENGSZAM", Kind::Text},  {"ENGDAT", Kind::Date}});
    FundFile visits(ab, {{"ZUFKOD", Kind::Text},
                         {"FINKOD", Kind::Text},
                         {"SORSZAM", Kind::Text},
                         {"RESZ", Kind::Text},
                         {"IDOSZAK", Kind::Text},
                         {"TEVKOD", Kind::Text},
                         {"ELLTIP", Kind::Text},
                         {"ONKEP", Kind::Text},
                         {"DATUMTOL", Kind::Date},
                         {"APTAJ", Kind::Text},
                         {"VIZITDB", Kind::Text},
                         {"ELSZIDO", Kind::Text}});
    FundFile diagnoses(ac, {{"SORSZAM", Kind::Text},
                            {"RESZ", Kind::Text},
                            {"IDOSZAK", Kind::Text},
                            {"BNOTIP", Kind::Text},
                            {"BNOKOD", Kind::Text}});

    // All three files are opened and fully ordered before anything is written, so a bad key in any
    // of them stops the run before any table is created.
    const int datumtol = visits.field("DATUMTOL");
    const int bnotip = diagnoses.field("BNOTIP");
    const std::vector<uint32_t> sheetRows = sheets.ordered([](const dbf::RecordView&) { return std::string(); });
    // Visits of a sheet are ordered by the raw DATUMTOL bytes, which for a dBASE date are YYYYMMDD
    // and so sort by day.
    const std::vector<uint32_t> visitRows =
        visits.ordered([&](const dbf::RecordView& row) { return std::string(row.raw(datumtol)); });
    // Diagnoses of a sheet are grouped by kind, and within a kind they keep file order.
    const std::vector<uint32_t> diagnosisRows =
        diagnoses.ordered([&](const dbf::RecordView& row) { return fundfile::text(row, bnotip).toStdString(); });

    Rebuilt result;
    const dbf::Table& aaTable = sheets.table();
    // When there is no sheet row from 2005.02 on, or the first row has no fund code, there is no
    // settled sheet and no table is written.
    if (sheetRows.empty() || fundfile::text(aaTable.record(sheetRows.front()), sheets.field("ZUFKOD")).isEmpty()) {
        result.noSheet = true;
        return result;
    }
    // The last ordered row has the greatest key, so its period is the newest.
    result.newest = sheets.key(aaTable.record(sheetRows.back()), sheetRows.back()).per;
    const QString sentFrom = cutoff(result.newest);
    const QString year = result.newest.left(4);
    // Example: with newest "2024.05" the cutoff is "2024.02", so a 2024.01 sheet gets "xxxx.xx"
    // and a 2024.02 sheet keeps "2024.02".
    const auto sentValue = [&](const QString& per) { return per < sentFrom ? QStringLiteral("xxxx.xx") : per; };

    const int total = int(sheetRows.size() + visitRows.size() + diagnosisRows.size());
    int done = 0;
    // Reports progress every kChunk rows of the current stage. `done` holds the rows of the stages
    // already finished, counted against the total of all three files.
    const auto step = [&](size_t i) {
        if (progress && (i + 1) % kChunk == 0)
            progress(done + int(i + 1), total);
    };

    // --- sheets and their orders
    const Layout L("LAP"), E("ELREND"), B("LAPB");
    // Field positions looked up once, not for every row.
    const size_t lAllamp = L("ALLAMP"), lAllapot = L("ALLAPOT"), lApnap = L("APNAP"), lAztip = L("AZTIP"),
                 lElb = L("ELB"), lElkuldve = L("ELKULDVE"), lElszam = L("ELSZAM"), lElszviz = L("ELSZVIZ"),
                 lFinkod = L("FINKOD"), lIdoszak = L("IDOSZAK"), lIntkod = L("INTKOD"), lKozigkod = L("KOZIGKOD"),
                 lLezdat = L("LEZDAT"), lOrvoskod = L("ORVOSKOD"), lOrvtip = L("ORVTIP"), lResz = L("RESZ"),
                 lSorsz = L("SORSZ"), lSzviz = L("SZVIZ"), lTaj = L("TAJ"), lTerkat = L("TERKAT"),
                 lTevkodok = L("TEVKODOK"), lTpotl = L("TPOTL");
    const size_t eElkuldve = E("ELKULDVE"), eElrend = E("ELREND"), eElvizdb = E("ELVIZDB"), eEngdat = E("ENGDAT"),
                 eEngszam = E("ENGSZAM"), eFinkod = E("FINKOD"), eGyak = E("GYAK"), eIdoszak = E("IDOSZAK"),
                 eIntkod = E("INTKOD"), eJorvkod = E("JORVKOD"), eResz = E("RESZ"), eSorsz = E("SORSZ"),
                 eSzakvet = E("SZAKVET");
    const size_t bApdatum = B("APDATUM"), bAptaj = B("APTAJ"), bElido = B("ELIDO"), bElkuldve = B("ELKULDVE"),
                 bElltip = B("ELLTIP"), bFinkod = B("FINKOD"), bIdoszak = B("IDOSZAK"), bIntkod = B("INTKOD"),
                 bOnkep = B("ONKEP"), bResz = B("RESZ"), bSorsz = B("SORSZ"), bTevkod = B("TEVKOD"),
                 bVizitdb = B("VIZITDB");
    // Both writers name the Aa file in their messages, because LAP and ELREND rows both come from
    // it.
    Writer lap(QDir(outDir).filePath(QStringLiteral("Lap.dbf")), L, QFileInfo(aa).fileName());
    Writer elrend(QDir(outDir).filePath(QStringLiteral("Elrend.dbf")), E, QFileInfo(aa).fileName());
    const QString paid(QChar(0x171)); // "ű"
    // What the full-episode marking needs from each LAP row, kept in LAP record order.
    struct Episode {
        QString sorsz;
        bool partial;
        bool inYear;
        qlonglong szviz;
    };
    std::vector<Episode> episodes;
    std::unordered_map<QString, uint32_t> recnoOf; // IDOSZAK+SORSZ+RESZ -> first LAP row
    {
        const int f = sheets.field("ZUFKOD"), fFinkod = sheets.field("FINKOD"), fTaj = sheets.field("TAJ"),
                  fKozig = sheets.field("KOZIGKOD"), fTev = sheets.field("TEVKODOK"), fTerpot = sheets.field("TERPOT"),
                  fElbocs = sheets.field("ELBOCS"), fApnap = sheets.field("APNAP"), fOrvos = sheets.field("ORVOSKOD"),
                  fOrvtip = sheets.field("ORVTIP"), fElszviz = sheets.field("ELSZVIZ"),
                  fElszam = sheets.field("ELSZAM"), fLezdat = sheets.field("LEZDAT"), fAztip = sheets.field("AZTIP"),
                  fTerkat = sheets.field("TERKAT"), fAllamp = sheets.field("ALLAMP"), fOviz = sheets.field("OVIZITDB"),
                  fAllapot = sheets.field("ALLAPOT"), fJorv = sheets.field("JORVKOD"), fElrend = sheets.field("ELREND"),
                  fSzakvet = sheets.field("SZAKVET"), fGyak = sheets.field("GYAK"), fElviz = sheets.field("ELVIZDB"),
                  fEngszam = sheets.field("ENGSZAM"), fEngdat = sheets.field("ENGDAT");
        for (size_t i = 0; i < sheetRows.size(); ++i) {
            const dbf::RecordView a = aaTable.record(sheetRows[i]);
            const FundFile::Key k = sheets.key(a, sheetRows[i]);
            const QString sent = sentValue(k.per);
            auto row = L.blank();
            row[lIdoszak] = k.per;
            row[lIntkod] = textValue(a, f);
            row[lFinkod] = textValue(a, fFinkod);
            row[lSorsz] = k.sorsz;
            row[lResz] = k.resz;
            row[lTaj] = fundfile::taj(a, fTaj);
            row[lKozigkod] = textValue(a, fKozig);
            row[lTevkodok] = rawTextValue(a, fTev);
            // TERPOT "1" gives TPOTL "N"; anything else, including empty, gives "I".
            row[lTpotl] = fundfile::text(a, fTerpot) == u"1" ? QStringLiteral("N") : QStringLiteral("I");
            row[lElb] = dateValue(a, fElbocs);
            row[lApnap] = textValue(a, fApnap);
            row[lOrvoskod] = doctorCode(fundfile::text(a, fOrvos), known);
            // Only periods after 2024.04 get an ORVTIP, with "1" when the fund left it empty.
            // Earlier rows leave it empty.
            if (k.per > QLatin1String("2024.04")) {
                const QString t = fundfile::text(a, fOrvtip);
                row[lOrvtip] = t.isEmpty() ? QStringLiteral("1") : t;
            }
            row[lElszviz] = textValue(a, fElszviz);
            row[lElszam] = textValue(a, fElszam);
            row[lLezdat] = dateValue(a, fLezdat);
            row[lAztip] = textValue(a, fAztip);
            row[lTerkat] = textValue(a, fTerkat);
            row[lAllamp] = textValue(a, fAllamp);
            row[lSzviz] = textValue(a, fOviz);
            const QString state = fundfile::text(a, fAllapot);
            // A lower-case "u" is stored as the paid mark, and other states are copied unchanged.
            row[lAllapot] = state == u"u" ? paid : state;
            row[lElkuldve] = sent;
            // `partial` means the sheet has a part letter. `inYear` means its period falls in the
            // newest period's year. The visit count comes from OVIZITDB.
            episodes.push_back(
                {k.sorsz, !k.resz.isEmpty(), k.per.startsWith(year + u'.'), qlonglong(fundfile::number(a, fOviz))});
            // LAP is created empty and rows are added in this order, so the i-th sheet is record
            // i+1. With duplicate keys, the first row keeps the mapping.
            recnoOf.try_emplace(k.per + k.sorsz + k.resz, uint32_t(i + 1));
            lap.add(std::move(row), sheetRows[i]);

            auto order = E.blank();
            order[eIdoszak] = k.per;
            order[eIntkod] = textValue(a, f);
            order[eFinkod] = textValue(a, fFinkod);
            order[eSorsz] = k.sorsz;
            order[eResz] = k.resz;
            const QString jorv = doctorCode(fundfile::text(a, fJorv), known);
            // An empty referring code, or one of only zeros, is left empty.
            if (!jorv.isEmpty() && !zeros(jorv))
                order[eJorvkod] = jorv;
            order[eElrend] = dateValue(a, fElrend);
            order[eSzakvet] = dateValue(a, fSzakvet);
            order[eGyak] = textValue(a, fGyak);
            order[eElvizdb] = textValue(a, fElviz);
            order[eEngszam] = textValue(a, fEngszam);
            order[eEngdat] = dateValue(a, fEngdat);
            order[eElkuldve] = sent;
            elrend.add(std::move(order), sheetRows[i]);
            step(i);
        }
        // Everything is flushed before LAP is updated below by record number, so every sheet row
        // already exists in the table.
        lap.flush();
        elrend.flush();
        done += int(sheetRows.size());
    }
    result.sheets = int(sheetRows.size());

    // --- diagnoses onto their sheets, and the full-episode marks of the newest year
    dbf::Table& lapTable = lap.table();
    lapTable.beginWrites();
    {
        const int fKod = diagnoses.field("BNOKOD");
        // BNOTIP kinds mapped to LAP fields. Kind 2, and any other kind without a field here, is
        // skipped.
        const std::map<int, int> fieldOfKind = {{1, lapTable.requireField(u"BNOKI")},
                                                {3, lapTable.requireField(u"BNOFO")},
                                                {4, lapTable.requireField(u"BNOMELL")},
                                                {5, lapTable.requireField(u"BNOROV")},
                                                {6, lapTable.requireField(u"BNOELL")}};
        for (size_t i = 0; i < diagnosisRows.size(); ++i) {
            const dbf::RecordView c = diagnoses.table().record(diagnosisRows[i]);
            const FundFile::Key k = diagnoses.key(c, diagnosisRows[i]);
            const auto sheet = recnoOf.find(k.per + k.sorsz + k.resz);
            const auto kind = fieldOfKind.find(fundfile::text(c, bnotip).toInt());
            if (sheet == recnoOf.end() || kind == fieldOfKind.end())
                continue; // a diagnosis of no sheet, or of no kind we keep
            const QString code = fundfile::text(c, fKod);
            // A diagnosis code longer than five characters is refused, naming the fund's row.
            if (code.size() > 5)
                throw fundfile::BadFile(QStringLiteral("A(z) %1 állomány %2. sorában hibás a BNOKOD")
                                            .arg(QFileInfo(ac).fileName())
                                            .arg(diagnosisRows[i]));
            // When one sheet has several diagnoses of the same kind, each one overwrites the
            // field, so the last in file order stays.
            lapTable.updateRecord(sheet->second, {{kind->second, code}});
            step(i);
        }
        done += int(diagnosisRows.size());

        // OVIZITDB is summed per serial number over the part sheets of the newest year, across all
        // of that year's periods.
        std::unordered_map<QString, qlonglong> visitsOfSerial;
        for (const Episode& e : episodes) {
            if (e.partial && e.inYear)
                visitsOfSerial[e.sorsz] += e.szviz;
        }
        const int tele = lapTable.requireField(u"TELE");
        for (size_t i = 0; i < episodes.size(); ++i) {
            const Episode& e = episodes[i];
            // Every part sheet of a serial number whose parts total exactly 14 gets TELE "*".
            // Parts A with 6 and B with 8 are both marked; 6 and 7 are not. Episode i is LAP
            // record i+1.
            if (e.partial && e.inYear && visitsOfSerial[e.sorsz] == 14)
                lapTable.updateRecord(uint32_t(i + 1), {{tele, QStringLiteral("*")}});
        }
    }
    lapTable.endWrites();

    // --- visit rows
    Writer lapb(QDir(outDir).filePath(QStringLiteral("Lapb.dbf")), B, QFileInfo(ab).fileName());
    {
        const dbf::Table& abTable = visits.table();
        const int f = visits.field("ZUFKOD"), fFinkod = visits.field("FINKOD"), fTevkod = visits.field("TEVKOD"),
                  fElltip = visits.field("ELLTIP"), fOnkep = visits.field("ONKEP"), fAptaj = visits.field("APTAJ"),
                  fVizit = visits.field("VIZITDB"), fElszido = visits.field("ELSZIDO");
        for (size_t i = 0; i < visitRows.size(); ++i) {
            const dbf::RecordView b = abTable.record(visitRows[i]);
            const FundFile::Key k = visits.key(b, visitRows[i]);
            auto row = B.blank();
            row[bIdoszak] = k.per;
            row[bIntkod] = textValue(b, f);
            row[bFinkod] = textValue(b, fFinkod);
            row[bSorsz] = k.sorsz;
            row[bResz] = k.resz;
            row[bTevkod] = textValue(b, fTevkod);
            row[bElltip] = textValue(b, fElltip);
            row[bOnkep] = textValue(b, fOnkep);
            row[bApdatum] = dateValue(b, datumtol);
            row[bAptaj] = fundfile::taj(b, fAptaj);
            row[bVizitdb] = textValue(b, fVizit);
            row[bElido] = textValue(b, fElszido);
            // Visits follow the same sent rule as sheets, applied to their own period.
            row[bElkuldve] = sentValue(k.per);
            lapb.add(std::move(row), visitRows[i]);
            step(i);
        }
        lapb.flush();
    }
    result.visits = int(visitRows.size());
    // The final call reports completion whatever the chunk boundaries were.
    if (progress)
        progress(total, total);
    return result;
}

void Teljesadatllomnybeolvassa(Context& ctx, Host& host) {
    sql::Database& db = *ctx.db;
    const auto from = fundfile::chooseSource(
        db, ctx.ktemp,
        QStringLiteral("A teljes adatállományt lecseréljük! Rendben? \rFigyelem!!  Ez a művelet hosszú "
                       "ideig tart, akár több percet is igénybe vehet! "),
        QStringLiteral("Az adatfelülírás elmaradt!"), kClosing);
    if (!from)
        return;
    const QString& intkod = from->intkod;
    // The archive name keeps the provider code's case, while the search for it ignores case.
    const QString archiveName = QStringLiteral("Telj") + intkod + QStringLiteral(".arj");
    const QString source = backup::findNoCase(from->directory, archiveName);
    if (source.isEmpty()) {
        ui::error(QStringLiteral("Nincs a megadott helyen beolvasandó állomány !!\r") + kClosing);
        return;
    }

    // A fresh directory of this run only: nothing left from an earlier run is ever read.
    QDir().mkpath(ctx.ktemp);
    // QTemporaryDir removes the directory and its contents when it goes out of scope, so this
    // happens on every return below.
    QTemporaryDir work(QDir(ctx.ktemp).filePath(QStringLiteral("teljes-XXXXXX")));
    const QString archive = QDir(work.path()).filePath(archiveName);
    try {
        // An unusable work directory is reported in the same way as a failed copy.
        if (!work.isValid())
            throw dbf::Error(work.errorString());
        backup::copyFile(source, archive);
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a mentésben"));
        return;
    }
    // The archive is listed and its names are checked before anything is extracted.
    const auto entries = archiver::list(archive, ctx.gdir);
    if (!entries) {
        ui::error(QStringLiteral("Hiba a kicsomagolásban!"));
        return;
    }
    QStringList names;
    for (const archiver::Entry& e : *entries)
        names << e.name;
    if (!expectedEntries(names, intkod)) {
        ui::error(QStringLiteral("A(z) %1 nem a várt állományokat tartalmazza (Aa%2.dbf, Ab%2.dbf, Ac%2.dbf): %3\r")
                      .arg(archiveName, intkod, names.join(QStringLiteral(", "))) +
                  kClosing);
        return;
    }
    const QString unpacked = QDir(work.path()).filePath(QStringLiteral("ki"));
    if (!QDir().mkpath(unpacked) || !archiver::extract(archive, unpacked, ctx.gdir)) {
        ui::error(QStringLiteral("Hiba a kicsomagolásban!"));
        return;
    }
    QStringList files;
    // The order Aa, Ab, Ac matches `rebuild`'s parameters: sheets, visits, diagnoses.
    for (const char* prefix : {"Aa", "Ab", "Ac"}) {
        const QString path = backup::findNoCase(unpacked, QLatin1String(prefix) + intkod + QStringLiteral(".dbf"));
        if (path.isEmpty()) {
            ui::error(QStringLiteral("Hiba a kicsomagolásban!"));
            return;
        }
        files << path;
    }

    letPaint();
    host.status(QStringLiteral("A teljes adatállomány beolvasása folyamatban. Kis türelmet kérek...!!"));
    const QString staged = QDir(work.path()).filePath(QStringLiteral("uj"));
    Rebuilt rebuilt;
    try {
        if (!QDir().mkpath(staged))
            throw dbf::Error(staged);
        // Known doctor codes are read from ORVOS inside the same error handling as the rebuild.
        const Doctors known = doctors(db);
        rebuilt = rebuild(files[0], files[1], files[2], staged, known,
                          [&](int done, int total) { host.progress(done, total); });
    } catch (const fundfile::BadFile& e) {
        host.progress(0, 0);
        ui::error(fundfile::badFileMessage(e.reason(), kClosing));
        return;
    } catch (const dbf::Error&) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Hiba a lefutásban"));
        return;
    } catch (const sql::Error&) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Hiba a lefutásban"));
        return;
    }
    // No table has been replaced at this point.
    if (rebuilt.noSheet) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Nincs elszámolt lap"));
        return;
    }

    letPaint();
    host.status(QStringLiteral("A részszámlák bejegyzése folyamatban. Kis türelmet kérek...!!"));
    std::vector<restoreset::Item> items;
    // Each staged file replaces the Data file of the same name, keeping the existing file's case.
    for (const char* table : kSheetTables) {
        const QString name = QLatin1String(table);
        const QString existing = backup::findNoCase(db.directory(), name);
        items.push_back({QDir(staged).filePath(name), existing.isEmpty() ? name : QFileInfo(existing).fileName()});
    }
    // The three tables are closed so their files can be replaced.
    for (const char* name : {"LAP", "ELREND", "LAPB"})
        db.close(QString::fromLatin1(name));
    bool swapped = true;
    try {
        restoreset::replace(db.directory(), items, [&](int done, int total) { host.progress(done, total); });
    } catch (const dbf::Error&) {
        swapped = false;
    }
    // Tags are ensured and the tables reopened even after a failed replacement, so the three
    // tables are open again either way.
    try {
        for (const char* name : {"LAP", "ELREND", "LAPB"}) {
            ensure::tagsIfMissing(db, QString::fromLatin1(name));
            tableset::open(db, QString::fromLatin1(name));
        }
    } catch (const dbf::Error&) {
        swapped = false;
    }
    host.progress(0, 0);
    // A failure in either the replacement or the reopening gives this single message.
    if (!swapped) {
        ui::error(QStringLiteral("Hiba a lefutásban"));
        return;
    }
    letPaint();
    ui::information(QStringLiteral("A teljes adatállomány cseréje befejeződött!"));
}

} // namespace beolv
