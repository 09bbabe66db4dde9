#include "ensure.h"

#include "catalogue.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "damaged.h"
#include "dbf/error.h"
#include "dbf/files.h"
#include "dbf/header.h"
#include "dbf/record.h"
#include "sql/database.h"
#include "tableswap.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ensure {

namespace {

struct TableRules {
    const char* table;
    const char* errorTag;
    // Which rows of the old table are kept and in which order: the clauses after "from <table> a".
    // The old table must have the table's required fields (damaged::requiredFields); the fields of the
    // current layout that older layouts lacked stay blank.
    const char* keep;
    // True when the old table has a previous layout that must be rebuilt.
    std::function<bool(const dbf::Table& old)> previousLayout;
};

QString tablePath(sql::Database& db, const catalogue::TableDef& def) {
    return db.filePath(def.fileName);
}

void showCreationError(const char* tag) {
    ui::error(QStringLiteral("Hiba az állomány készítésében! ") + QString::fromLatin1(tag));
}

std::vector<dbf::TagInfo> tagInfos(const catalogue::TableDef& def) {
    std::vector<dbf::TagInfo> tags;
    for (const auto& tag : def.tags)
        tags.push_back({tag.name, tag.expression});
    return tags;
}

void addTags(dbf::Table& t, const catalogue::TableDef& def, bool reindex) {
    t.dropAllTags();
    t.addTags(tagInfos(def)); // one index file write for all of them
    const QString active = reindex ? def.reindexActiveTag : def.activeTag;
    t.setActiveTag(active);
}

bool hasMdx(sql::Database& db, const catalogue::TableDef& def) {
    return dbf::existsNoCase(dbf::siblingWithSuffix(tablePath(db, def), QStringLiteral(".mdx")));
}

// The kept rows' record numbers, in the order the new table gets them; empty optional when the old
// table cannot be read.
std::optional<std::vector<uint32_t>> keptRows(sql::Database& db, const catalogue::TableDef& def,
                                              const TableRules& rules) {
    const dbf::Table& old = db.table(def.name);
    for (const QString& field : damaged::requiredFields(def)) {
        if (old.fieldIndex(field) < 0)
            return std::nullopt;
    }
    try {
        sql::Query query(
            db, QStringLiteral("select rowid from %1 a %2").arg(def.name.toLower(), QString::fromLatin1(rules.keep)));
        std::vector<uint32_t> recnos;
        while (query.next())
            recnos.push_back(uint32_t(query.value(0).toLongLong()));
        return recnos;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Writes the new table beside the old one from the kept rows and renames it over the old one in one
// step, so a failure or a crash at any point leaves the old table or the new one whole.
bool upgrade(sql::Database& db, const catalogue::TableDef& def, const TableRules& rules) {
    const QString path = tablePath(db, def);
    const auto recnos = keptRows(db, def, rules);
    if (!recnos) {
        showCreationError(rules.errorTag);
        return false;
    }
    try {
        const std::string bytes = tableswap::upgradedFile(db.table(def.name), *recnos, def.fields);
        db.close(def.name);
        tableswap::replace(path, bytes);
    } catch (const dbf::Error& e) {
        qDebug() << "upgrade of" << path << "failed:" << e.message();
        showCreationError(rules.errorTag);
        return false;
    }
    addTags(db.table(def.name), def, false);
    return true;
}

// The level the table will have once its missing index is rebuilt (adding tags sets the index flag and
// the language driver).
int levelAfterTags(sql::Database& db, const catalogue::TableDef& def, const dbf::Table& t) {
    if (def.tags.empty() || hasMdx(db, def))
        return t.level();
    return dbf::tableLevel(t.header().version, dbf::kLanguageDriverHun852, true);
}

bool runEnsure(sql::Database& db, const TableRules& rules) {
    const catalogue::TableDef& def = catalogue::get(QString::fromLatin1(rules.table));
    const QString path = tablePath(db, def);
    if (!QFileInfo::exists(path))
        db.create(def.fileName, def.fields);
    // A damaged table is left as it is: no upgrade, no tags (the start-up has named it to the clerk).
    if (damaged::isDamaged(db, def.name))
        return true;
    // Decided before any tag is built, so that a table about to be replaced is not indexed first.
    const dbf::Table& t = db.table(def.name);
    const bool needed = levelAfterTags(db, def, t) != 4 || (rules.previousLayout && rules.previousLayout(t));
    if (needed) {
        if (!upgrade(db, def, rules))
            return false;
    } else {
        tagsIfMissing(db, def.name);
    }
    dbf::Table& current = db.table(def.name);
    if (!def.activeTag.isEmpty() && current.activeTag().compare(def.activeTag, Qt::CaseInsensitive) != 0 &&
        current.tagExpression(def.activeTag))
        current.setActiveTag(def.activeTag);
    return true;
}

bool fieldWidthIs(const dbf::Table& t, const char* field, int width) {
    const int i = t.fieldIndex(QString::fromLatin1(field));
    return i >= 0 && t.schema().at(i).width == width;
}

// Rows of ORVOS without a doctor code are removed at every start.
bool cleanOrvos(sql::Database& db) {
    if (damaged::isDamaged(db, QStringLiteral("ORVOS")))
        return true;
    try {
        dbf::Table& t = db.table(QStringLiteral("ORVOS"));
        const int field = t.schema().require(u"ORVOSKOD");
        bool removed = false;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            const dbf::RecordView rec = t.record(r);
            if (!rec.deleted() && kozos::ures(rec.text(field))) {
                t.deleteRecord(r);
                removed = true;
            }
        }
        if (removed)
            t.pack();
        t.first();
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba az állomány készítésében! (null_orv_del)"));
        return false;
    }
    return true;
}

// The rows of every (period, serial number, part) key that occurs more than once, the key's fields as
// stored without their trailing blanks. Equal keys are neighbours in the tag on those three fields, so only
// the tag's keys are walked; a NUL byte in a key (a blank to that comparison, not to the tag) or a missing
// tag sends the search through every row instead.
std::vector<std::vector<uint32_t>> repeatedOrderKeys(dbf::Table& t) {
    if (const QString tag = t.tagOn(QStringLiteral("Idoszak+Sorsz+Resz")); !tag.isEmpty()) {
        dbf::Table::Repeats repeats = t.repeatedKeys(tag);
        if (!repeats.nulInKeys)
            return std::move(repeats.runs);
    }
    const int fIdoszak = t.schema().require(u"IDOSZAK");
    const int fSorsz = t.schema().require(u"SORSZ");
    const int fResz = t.schema().require(u"RESZ");
    const auto part = [&t](const dbf::RecordView& rec, int field) {
        return dbf::codec::trimmed(rec.raw(field), t.schema().at(field).type);
    };
    // The first row of every key; the rows of every key that has more than one.
    std::unordered_map<std::string, uint32_t> first;
    first.reserve(t.recordCount());
    std::map<std::string, std::vector<uint32_t>> repeated;
    std::string key;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        const dbf::RecordView rec = t.record(r);
        if (rec.deleted())
            continue;
        key.assign(part(rec, fIdoszak));
        key.push_back('\0');
        key.append(part(rec, fSorsz));
        key.push_back('\0');
        key.append(part(rec, fResz));
        const auto [it, isNew] = first.try_emplace(key, r);
        if (isNew)
            continue;
        std::vector<uint32_t>& rows = repeated[key];
        if (rows.empty())
            rows.push_back(it->second);
        rows.push_back(r);
    }
    std::vector<std::vector<uint32_t>> out;
    for (auto& [k, rows] : repeated)
        out.push_back(std::move(rows));
    return out;
}

// Sheets with more than one order row keep the sent ones; when none was sent, one unsent row stays.
bool cleanElrend(sql::Database& db) {
    if (damaged::isDamaged(db, QStringLiteral("ELREND")))
        return true;
    try {
        dbf::Table& t = db.table(QStringLiteral("ELREND"));
        const int fSent = t.schema().require(u"ELKULDVE");
        bool removed = false;
        for (const std::vector<uint32_t>& recnos : repeatedOrderKeys(t)) {
            std::vector<uint32_t> unsent;
            for (const uint32_t r : recnos) {
                if (kozos::ures(t.record(r).text(fSent)))
                    unsent.push_back(r);
            }
            const bool anySent = unsent.size() < recnos.size();
            for (size_t i = anySent ? 0 : 1; i < unsent.size(); ++i) {
                t.deleteRecord(unsent[i]);
                removed = true;
            }
        }
        if (removed)
            t.pack();
        t.first();
    } catch (const std::exception&) {
        ui::error(QStringLiteral("Hiba az állomány készítésében! (elrend)"));
        return false;
    }
    return true;
}

// Sheets from 2016.01 that lack all three of identifier type, citizenship and payment category get the
// defaults.
bool cleanLap(sql::Database& db) {
    if (damaged::isDamaged(db, QStringLiteral("LAP")))
        return true;
    try {
        sql::Query q(db, QStringLiteral("update lap set aztip=?1, allamp=?2, terkat=?3 "
                                        "where idoszak >= ?4 and aztip is null and allamp is null and terkat is null"));
        q.bind(1, QStringLiteral("1")).bind(2, QStringLiteral("HUN")).bind(3, QStringLiteral("01"));
        q.bind(4, QStringLiteral("2016.01"));
        q.exec();
    } catch (const std::exception&) {
        ui::error(QStringLiteral("Hiba a lefutásban! (lap_ures)"));
        return false;
    }
    return true;
}

} // namespace

void recoverUpgrades(const QString& directory) {
    for (const catalogue::TableDef* def : catalogue::ownedTables())
        tableswap::recover(QDir(directory).filePath(def->fileName));
}

bool tagsIfMissing(sql::Database& db, const QString& table, bool reindex) {
    const catalogue::TableDef& def = catalogue::get(table);
    if (def.tags.empty() || damaged::isDamaged(db, def.name))
        return false;
    const QString path = tablePath(db, def);
    // An index file that could not be read or lacks a tag gets the missing ones from the rows.
    if (dbf::existsNoCase(dbf::siblingWithSuffix(path, QStringLiteral(".mdx")))) {
        dbf::Table& t = db.table(def.name);
        if (!t.ensureTags(tagInfos(def)))
            return false;
        t.setActiveTag(reindex ? def.reindexActiveTag : def.activeTag);
        return true;
    }
    db.close(def.name);
    kozos::dbffejjavit(path);
    addTags(db.table(def.name), def, reindex);
    return true;
}

bool Crtzaras(sql::Database& db) {
    return runEnsure(db, {"ZARAS", "(zaras)", "order by idoszak", nullptr});
}

bool Crtapol(sql::Database& db) {
    return runEnsure(db, {"APOL", "(apol)", "", nullptr});
}

bool Crtorvos(sql::Database& db) {
    if (!runEnsure(db, {"ORVOS", "(orvos)", "order by orvoskod",
                        [](const dbf::Table& t) { return fieldWidthIs(t, "ORVOSKOD", 5); }}))
        return false;
    return cleanOrvos(db);
}

bool Crtbeteg(sql::Database& db) {
    return runEnsure(db, {"BETEG", "(beteg)", "order by taj", nullptr});
}

bool Crtmaradv(sql::Database& db) {
    return runEnsure(db, {"MARADV", "(maradv)", "order by midoszak", nullptr});
}

bool Crtelrend(sql::Database& db) {
    if (!runEnsure(db, {"ELREND", "(elrend)", "order by a.idoszak,a.sorsz,a.resz",
                        [](const dbf::Table& t) { return fieldWidthIs(t, "JORVKOD", 5); }}))
        return false;
    return cleanElrend(db);
}

// Sheets before 2005.02 belong to the oldest layout and are not carried over.
bool Crtlapuj(sql::Database& db) {
    if (!runEnsure(db, {"LAP", "(lap_update)", "where a.idoszak>='2005.02' order by a.idoszak,a.sorsz,a.resz",
                        [](const dbf::Table& t) { return t.fieldIndex(u"ORVTIP") < 0; }}))
        return false;
    return cleanLap(db);
}

bool Crtlapb(sql::Database& db) {
    return runEnsure(db, {"LAPB", "(lapb)", "order by a.idoszak,a.sorsz,a.resz", nullptr});
}

bool ownedTables(sql::Database& db) {
    return Crtapol(db) && Crtorvos(db) && Crtbeteg(db) && Crtmaradv(db) && Crtelrend(db) && Crtlapuj(db) && Crtlapb(db);
}

} // namespace ensure
