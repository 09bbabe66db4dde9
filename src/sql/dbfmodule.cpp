#include "dbfmodule.h"

#include "database.h"
#include "dbf/codepage852.h"
#include "dbf/error.h"
#include "dbf/table.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace sql {

namespace {

// Column values as SQL sees them: character fields without trailing blanks, empty ones NULL; dates as
// "YYYY.MM.DD"; numbers as integers without decimals, reals with them; blank fields NULL.

enum Plan { FullScan = 0, TagSeek = 1, HashSeek = 2, TagRange = 3 };

struct HashIndex {
    uint64_t version = ~uint64_t(0);
    std::unordered_map<std::string, std::vector<uint32_t>> rows;
};

struct VTab {
    sqlite3_vtab base{};
    dbf::Table* table = nullptr;                   // stays valid: closing a table drops its virtual table first
    std::unordered_map<int, HashIndex> hashes;     // by column
    bool writing = false;                          // between xBegin and the end of the batch
    std::vector<std::pair<int, QVariant>> changes; // of the row being updated, kept to save an allocation a row
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    dbf::Table* table = nullptr;
    bool scan = false;
    uint32_t scanEnd = 0;
    std::vector<uint32_t> rows;
    size_t pos = 0;
    uint32_t recno = 0;
};

// The table is held by pointer rather than looked up by key: this runs for every row a statement touches.
dbf::Table& tableOf(VTab* vt) {
    return *vt->table;
}

void setError(sqlite3_vtab* vt, const char* message) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", message);
}

void setError(sqlite3_vtab* vt, const QString& message) {
    setError(vt, message.toUtf8().constData());
}

// Runs the body of a callback. No exception may unwind through SQLite's C frames: each becomes an SQLite
// error carrying its message, which the statement then reports as sql::Error.
template <typename Body>
int guarded(sqlite3_vtab* vt, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        setError(vt, e.what());
    } catch (...) {
        setError(vt, "unexpected failure in the dbf module");
    }
    return SQLITE_ERROR;
}

const char* sqlType(const dbf::FieldDef& f) {
    switch (f.type) {
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float:
        return f.decimals == 0 ? "INTEGER" : "REAL";
    default:
        return "TEXT";
    }
}

int xCreate(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    if (argc < 4) {
        *err = sqlite3_mprintf("dbf module needs a table key");
        return SQLITE_ERROR;
    }
    auto* owner = static_cast<Database*>(aux);
    try {
        const QString key = QString::fromUtf8(argv[3]).trimmed();
        dbf::Table& table = owner->tableForSql(key);
        QString ddl = QStringLiteral("CREATE TABLE x(");
        const dbf::Schema& s = table.schema();
        for (int i = 0; i < s.count(); ++i) {
            if (i)
                ddl += QStringLiteral(", ");
            QString name = s.at(i).name;
            name.replace(QLatin1Char('"'), QLatin1String("\"\""));
            ddl += QLatin1Char('"') + name + QStringLiteral("\" ") + QLatin1String(sqlType(s.at(i)));
        }
        ddl += QLatin1Char(')');
        const int rc = sqlite3_declare_vtab(db, ddl.toUtf8().constData());
        if (rc != SQLITE_OK) {
            *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
            return rc;
        }
        auto vt = std::make_unique<VTab>();
        vt->table = &table;
        *out = &vt.release()->base;
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        *err = sqlite3_mprintf("%s", e.what());
    } catch (...) {
        *err = sqlite3_mprintf("unexpected failure in the dbf module");
    }
    return SQLITE_ERROR;
}

int xDisconnect(sqlite3_vtab* base) {
    delete reinterpret_cast<VTab*>(base);
    return SQLITE_OK;
}

// The character fields of a tag written as "F1+F2+..." (plain fields only); empty when the tag is
// anything else.
std::vector<int> tagFields(const dbf::Table& table, const QString& expression) {
    std::vector<int> out;
    for (const QString& part : expression.split(QLatin1Char('+'))) {
        const int f = table.schema().indexOf(part.trimmed());
        if (f < 0 || table.schema().at(f).type != dbf::FieldType::Character)
            return {};
        out.push_back(f);
    }
    return out;
}

// Tags and hashes hold the stored bytes: a comparison under another collation (NOCASE) is left to a scan.
bool binary(sqlite3_index_info* info, int c) {
    const char* collation = sqlite3_vtab_collation(info, c);
    return collation == nullptr || sqlite3_stricmp(collation, "BINARY") == 0;
}

bool usableEquality(sqlite3_index_info* info, int i) {
    const auto& c = info->aConstraint[i];
    return c.usable && c.iColumn >= 0 && (c.op == SQLITE_INDEX_CONSTRAINT_EQ || c.op == SQLITE_INDEX_CONSTRAINT_IS) &&
           binary(info, i);
}

bool usableBound(sqlite3_index_info* info, int i, int column, bool lower) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.iColumn != column || !binary(info, i))
        return false;
    return lower ? c.op == SQLITE_INDEX_CONSTRAINT_GE || c.op == SQLITE_INDEX_CONSTRAINT_GT
                 : c.op == SQLITE_INDEX_CONSTRAINT_LE || c.op == SQLITE_INDEX_CONSTRAINT_LT;
}

// A tag whose leading field has both a lower and an upper bound (`tagFieldsOf`: each tag's fields, as
// tagFields gives them): the constraints' numbers, lower first.
bool rangeOnTag(const std::vector<std::vector<int>>& tagFieldsOf, sqlite3_index_info* info, int& tag, int& lower,
                int& upper) {
    for (size_t t = 0; t < tagFieldsOf.size(); ++t) {
        const std::vector<int>& fields = tagFieldsOf[t];
        if (fields.empty())
            continue;
        lower = upper = -1;
        for (int c = 0; c < info->nConstraint; ++c) {
            if (lower < 0 && usableBound(info, c, fields[0], true))
                lower = c;
            else if (upper < 0 && usableBound(info, c, fields[0], false))
                upper = c;
        }
        if (lower >= 0 && upper >= 0) {
            tag = int(t);
            return true;
        }
    }
    return false;
}

int bestIndex(VTab* vt, sqlite3_index_info* info) {
    dbf::Table& table = tableOf(vt);
    const double rows = std::max<double>(1, table.liveCount());
    // The tag whose leading fields are covered by the most equalities.
    int bestTag = -1;
    std::vector<int> bestConstraints;
    std::vector<std::vector<int>> tagFieldsOf;
    for (const dbf::TagInfo& tag : table.tags())
        tagFieldsOf.push_back(tagFields(table, tag.expression));
    for (size_t t = 0; t < tagFieldsOf.size(); ++t) {
        const std::vector<int>& fields = tagFieldsOf[t];
        std::vector<int> used;
        for (const int f : fields) {
            int found = -1;
            for (int c = 0; c < info->nConstraint; ++c) {
                if (usableEquality(info, c) && info->aConstraint[c].iColumn == f) {
                    found = c;
                    break;
                }
            }
            if (found < 0)
                break;
            used.push_back(found);
        }
        if (used.size() > bestConstraints.size()) {
            bestConstraints = used;
            bestTag = int(t);
        }
    }
    if (bestTag >= 0) {
        for (size_t i = 0; i < bestConstraints.size(); ++i) {
            info->aConstraintUsage[bestConstraints[i]].argvIndex = int(i) + 1;
            info->aConstraintUsage[bestConstraints[i]].omit = 0; // SQLite checks again
        }
        double expected = rows;
        for (size_t i = 0; i < bestConstraints.size(); ++i)
            expected /= 20;
        expected = std::max(1.0, expected);
        info->idxNum = (TagSeek << 16) | bestTag;
        info->estimatedRows = sqlite3_int64(expected);
        info->estimatedCost = 10 + expected;
        return SQLITE_OK;
    }
    int rangeTag = -1, lower = -1, upper = -1;
    if (rangeOnTag(tagFieldsOf, info, rangeTag, lower, upper)) {
        info->aConstraintUsage[lower].argvIndex = 1;
        info->aConstraintUsage[upper].argvIndex = 2;
        info->aConstraintUsage[lower].omit = info->aConstraintUsage[upper].omit = 0; // SQLite checks again
        const double expected = std::max(1.0, rows / 10);
        info->idxNum = (TagRange << 16) | rangeTag;
        info->estimatedRows = sqlite3_int64(expected);
        info->estimatedCost = 15 + expected;
        return SQLITE_OK;
    }
    for (int c = 0; c < info->nConstraint; ++c) {
        if (usableEquality(info, c)) {
            info->aConstraintUsage[c].argvIndex = 1;
            info->aConstraintUsage[c].omit = 0;
            const double expected = std::max(1.0, rows / 20);
            info->idxNum = (HashSeek << 16) | info->aConstraint[c].iColumn;
            info->estimatedRows = sqlite3_int64(expected);
            info->estimatedCost = 20 + expected;
            return SQLITE_OK;
        }
    }
    info->idxNum = FullScan << 16;
    info->estimatedRows = sqlite3_int64(rows);
    info->estimatedCost = 100 + rows;
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* base, sqlite3_index_info* info) {
    return guarded(base, [&] { return bestIndex(reinterpret_cast<VTab*>(base), info); });
}

int xOpen(sqlite3_vtab* base, sqlite3_vtab_cursor** out) {
    return guarded(base, [&] {
        *out = &std::make_unique<Cursor>().release()->base;
        return SQLITE_OK;
    });
}

int xClose(sqlite3_vtab_cursor* base) {
    delete reinterpret_cast<Cursor*>(base);
    return SQLITE_OK;
}

// The stored bytes a character field holds when its SQL value is `v`, padded to the field width; false
// when no stored value can equal it (or it is not text, then the caller scans).
enum class KeyBytes { Ok, Impossible, NotText };

KeyBytes characterBytes(sqlite3_value* v, const dbf::FieldDef& f, std::string& out) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        out.assign(size_t(f.width), ' ');
        return KeyBytes::Ok;
    }
    if (type != SQLITE_TEXT)
        return KeyBytes::NotText;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(v));
    std::string bytes = dbf::cp852::encode(s);
    if (bytes.size() > size_t(f.width))
        return KeyBytes::Impossible;
    bytes.resize(size_t(f.width), ' ');
    out = std::move(bytes);
    return KeyBytes::Ok;
}

// Hash key of a stored field: character fields without trailing blanks; others as stored, trimmed.
std::string hashKeyOfField(const dbf::RecordView& r, int field) {
    const std::string_view t = dbf::codec::trimmed(r.raw(field), r.schema().at(field).type);
    return std::string(t);
}

bool hashKeyOfValue(sqlite3_value* v, const dbf::FieldDef& f, std::string& out) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        out.clear();
        return true;
    }
    switch (f.type) {
    case dbf::FieldType::Character: {
        if (type != SQLITE_TEXT)
            return false;
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        out = dbf::cp852::encode(s);
        return true;
    }
    case dbf::FieldType::Date: {
        if (type != SQLITE_TEXT)
            return false;
        const std::string s(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
        if (s.size() != 10 || s[4] != '.' || s[7] != '.')
            return false;
        out = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
        return true;
    }
    default:
        return false; // numbers are stored in several spellings; scan instead
    }
}

// The rows whose leading tag field may lie between two texts, as SQL compares them (by code point, the
// field without its trailing blanks). Every such value begins with the texts' common prefix, followed by a
// character between theirs at that place; the tag holds each such beginning as one run. When the lower
// text is all of the common prefix, every value with that prefix is taken. SQLite checks each row again.
// False when a bound is not text (the caller scans).
bool rangeRows(dbf::Table& table, const QString& tag, const dbf::FieldDef& field, sqlite3_value* low,
               sqlite3_value* high, std::vector<uint32_t>& out) {
    const auto text = [](sqlite3_value* v) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    };
    if (sqlite3_value_type(low) == SQLITE_NULL || sqlite3_value_type(high) == SQLITE_NULL)
        return true; // a comparison with NULL holds for no row
    if (sqlite3_value_type(low) != SQLITE_TEXT || sqlite3_value_type(high) != SQLITE_TEXT)
        return false;
    const std::u32string l = text(low).toStdU32String(), h = text(high).toStdU32String();
    if (l > h)
        return true;
    size_t common = 0;
    while (common < l.size() && common < h.size() && l[common] == h[common])
        ++common;
    std::string prefix;
    if (!dbf::cp852::encodeExact(QString::fromStdU32String(l.substr(0, common)), prefix))
        return true; // a character no stored value can hold
    if (prefix.size() > size_t(field.width))
        return true;
    const auto take = [&](const std::string& beginning) {
        const std::vector<uint32_t> rows = table.seekAll(tag, beginning);
        out.insert(out.end(), rows.begin(), rows.end());
    };
    if (common == l.size() || prefix.size() == size_t(field.width)) {
        take(prefix);
        return true;
    }
    // Here the lower text is longer than the common prefix, so the upper one is too (it is not below it).
    static const std::array<char32_t, 256> codePoint = [] {
        std::array<char32_t, 256> out{};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const std::u32string ch = dbf::cp852::decode(std::string_view(&byte, 1)).toStdU32String();
            out[size_t(b)] = ch.size() == 1 ? ch.front() : char32_t(~0u);
        }
        return out;
    }();
    const char32_t from = l[common], to = h[common];
    std::string beginning = prefix + ' ';
    for (int b = 0; b < 256; ++b) {
        if (codePoint[size_t(b)] < from || codePoint[size_t(b)] > to)
            continue;
        beginning.back() = char(b);
        take(beginning);
    }
    return true;
}

void filterFullScan(Cursor* c) {
    c->scan = true;
    c->scanEnd = c->table->recordCount();
    c->recno = 0;
}

void advanceScan(Cursor* c) {
    do {
        ++c->recno;
    } while (c->recno <= c->scanEnd && c->table->record(c->recno).deleted());
}

int filter(Cursor* c, VTab* vt, int idxNum, int argc, sqlite3_value** argv) {
    c->table = &tableOf(vt);
    dbf::Table& table = *c->table;
    c->rows.clear();
    c->pos = 0;
    c->scan = false;
    const int plan = idxNum >> 16;
    const int which = idxNum & 0xFFFF;
    if (plan == TagSeek) {
        const auto tags = table.tags();
        if (which >= int(tags.size())) {
            filterFullScan(c);
        } else {
            const std::vector<int> fields = tagFields(table, tags[size_t(which)].expression);
            std::string prefix;
            bool scan = false;
            for (int i = 0; i < argc && i < int(fields.size()); ++i) {
                std::string part;
                const KeyBytes kb = characterBytes(argv[i], table.schema().at(fields[size_t(i)]), part);
                if (kb == KeyBytes::Impossible) {
                    c->pos = 0;
                    return SQLITE_OK; // no row can match
                }
                if (kb == KeyBytes::NotText) {
                    scan = true;
                    break;
                }
                prefix += part;
            }
            if (scan)
                filterFullScan(c);
            else
                c->rows = table.seekAll(tags[size_t(which)].name, prefix);
        }
    } else if (plan == TagRange && argc >= 2) {
        const auto tags = table.tags();
        const std::vector<int> fields =
            which < int(tags.size()) ? tagFields(table, tags[size_t(which)].expression) : std::vector<int>{};
        if (fields.empty() ||
            !rangeRows(table, tags[size_t(which)].name, table.schema().at(fields[0]), argv[0], argv[1], c->rows))
            filterFullScan(c);
    } else if (plan == HashSeek && argc >= 1) {
        const dbf::FieldDef& f = table.schema().at(which);
        std::string key;
        if (!hashKeyOfValue(argv[0], f, key)) {
            filterFullScan(c);
        } else {
            HashIndex& h = vt->hashes[which];
            if (h.version != table.version()) {
                h.rows.clear();
                for (uint32_t r = 1; r <= table.recordCount(); ++r) {
                    const dbf::RecordView rec = table.record(r);
                    if (!rec.deleted())
                        h.rows[hashKeyOfField(rec, which)].push_back(r);
                }
                h.version = table.version();
            }
            const auto it = h.rows.find(key);
            if (it != h.rows.end())
                c->rows = it->second;
        }
    } else {
        filterFullScan(c);
    }
    if (c->scan)
        advanceScan(c);
    else
        c->recno = c->rows.empty() ? 0 : c->rows[0];
    return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv) {
    return guarded(base->pVtab, [&] {
        return filter(reinterpret_cast<Cursor*>(base), reinterpret_cast<VTab*>(base->pVtab), idxNum, argc, argv);
    });
}

int xNext(sqlite3_vtab_cursor* base) {
    auto* c = reinterpret_cast<Cursor*>(base);
    if (c->scan) {
        advanceScan(c);
    } else {
        ++c->pos;
        c->recno = c->pos < c->rows.size() ? c->rows[c->pos] : 0;
    }
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* base) {
    auto* c = reinterpret_cast<Cursor*>(base);
    if (c->scan)
        return c->recno > c->scanEnd || c->recno > c->table->recordCount();
    return c->pos >= c->rows.size();
}

bool isAscii(std::string_view s) {
    for (const char ch : s) {
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    }
    return true;
}

void resultField(sqlite3_context* ctx, const dbf::RecordView& rec, int field) {
    const dbf::FieldDef& f = rec.schema().at(field);
    const std::string_view raw = rec.raw(field);
    switch (f.type) {
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float: {
        if (dbf::codec::isBlank(raw)) {
            sqlite3_result_null(ctx);
            return;
        }
        bool ok = false;
        const double v = dbf::codec::parseNumber(raw, &ok);
        if (!ok)
            sqlite3_result_null(ctx);
        else if (f.decimals == 0 && v > -9.0e15 && v < 9.0e15)
            sqlite3_result_int64(ctx, sqlite3_int64(v < 0 ? v - 0.5 : v + 0.5));
        else
            sqlite3_result_double(ctx, v);
        return;
    }
    case dbf::FieldType::Date: {
        // Blank, garbled and impossible dates (20230229, 20231301) alike: no date.
        if (!dbf::codec::parseDate(raw).isValid()) {
            sqlite3_result_null(ctx);
            return;
        }
        char text[10] = {raw[0], raw[1], raw[2], raw[3], '.', raw[4], raw[5], '.', raw[6], raw[7]};
        sqlite3_result_text(ctx, text, 10, SQLITE_TRANSIENT);
        return;
    }
    default: {
        const std::string_view t = dbf::codec::trimmed(raw, dbf::FieldType::Character);
        if (t.empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        if (isAscii(t) && std::memchr(t.data(), '\0', t.size()) == nullptr) {
            sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
            return;
        }
        const QByteArray utf8 = dbf::cp852::decode(t).toUtf8();
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

int xColumn(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column) {
    auto* c = reinterpret_cast<Cursor*>(base);
    // An UPDATE does not need the columns it leaves alone; xUpdate then sees them as unchanged.
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK;
    try {
        resultField(ctx, c->table->record(c->recno), column);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "unexpected failure in the dbf module", -1);
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<Cursor*>(base)->recno;
    return SQLITE_OK;
}

QVariant variantOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    }
}

int update(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vt = reinterpret_cast<VTab*>(base);
    dbf::Table& table = tableOf(vt);
    if (argc == 1) {
        table.deleteRecord(uint32_t(sqlite3_value_int64(argv[0])));
        return SQLITE_OK;
    }
    const int columns = table.schema().count();
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        std::vector<QVariant> values;
        for (int i = 0; i < columns && i + 2 < argc; ++i)
            values.push_back(variantOf(argv[i + 2]));
        *rowid = table.insertRecord(values);
        return SQLITE_OK;
    }
    const auto recno = uint32_t(sqlite3_value_int64(argv[0]));
    if (sqlite3_value_int64(argv[1]) != sqlite3_value_int64(argv[0])) {
        setError(base, QStringLiteral("Record numbers cannot be changed"));
        return SQLITE_ERROR;
    }
    // Only the columns the statement sets are written; a row whose bytes come out the same is not
    // written at all.
    auto& changes = vt->changes;
    changes.clear();
    for (int i = 0; i < columns && i + 2 < argc; ++i) {
        if (!sqlite3_value_nochange(argv[i + 2]))
            changes.emplace_back(i, variantOf(argv[i + 2]));
    }
    if (!changes.empty())
        table.updateRecord(recno, changes);
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    return guarded(base, [&] { return update(base, argc, argv, rowid); });
}

// A writing statement is one batch of writes to the table file. The batch is written in xSync, whose
// failure fails the statement; SQLite ignores what xCommit and xRollback return, so they only end a batch
// that is still open (rows changed before a failure stay changed, in memory and in the file).
int xBegin(sqlite3_vtab* base) {
    return guarded(base, [&] {
        auto* vt = reinterpret_cast<VTab*>(base);
        tableOf(vt).beginWrites();
        vt->writing = true;
        return SQLITE_OK;
    });
}

int xSync(sqlite3_vtab* base) {
    return guarded(base, [&] {
        auto* vt = reinterpret_cast<VTab*>(base);
        if (vt->writing) {
            vt->writing = false;
            tableOf(vt).endWrites();
        }
        return SQLITE_OK;
    });
}

int xEnd(sqlite3_vtab* base) {
    return xSync(base);
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = xCreate;
    m.xConnect = xCreate;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xEnd;
    m.xRollback = xEnd; // rows changed before a failure stay changed, in memory and in the file
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

void registerDbfModule(sqlite3* db, Database* owner) {
    sqlite3_create_module(db, "dbf", &kModule, owner);
}

} // namespace sql
