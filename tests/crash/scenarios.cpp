/*
 * Defines the crash-test scenarios and the checks run on their directories. Each Scenario has a
 * setup that builds tables, a list of files to open, and a run function that works on them.
 * openAll opens the files in list order, so run sees them as t[0], t[1] and so on. snapshot
 * captures the raw bytes of every row. tagProblems compares each tag's walk order with keys worked
 * out from the rows. indexFileProblems reads each .mdx as it lies on disk, before any table is
 * opened.
 */
#include "scenarios.h"

#include "dbf/error.h"
#include "dbf/mdx.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "support/mdxcheck.h"

#include <QFile>
#include <QFileInfo>

#include <QDir>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace crashtest {

namespace {

using dbf::Table;
using dbf::fields::C;
using dbf::fields::N;

QString at(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name));
}

// The number is zero-padded to four digits, so name("S", 7) gives "S0007" and name("A", 2999)
// gives "A2999".
QString name(const char* prefix, int i) {
    return QStringLiteral("%1%2").arg(QString::fromUtf8(prefix)).arg(i, 4, 10, QLatin1Char('0'));
}

// Builds 30 Lap rows, 30 Elrend rows and 90 Lapb rows, three per sheet, then adds the tags, so
// each index is built over the full table.
void sheets(const QString& dir) {
    auto lap = Table::create(at(dir, "Lap.dbf"), {C("SORSZ", 6), C("NEV", 20), N("OSSZEG", 8, 1)});
    auto elrend = Table::create(at(dir, "Elrend.dbf"), {C("SORSZ", 6), C("KOD", 5)});
    auto lapb = Table::create(at(dir, "Lapb.dbf"), {C("SORSZ", 6), N("NAP", 2), C("TEV", 10)});
    for (int i = 1; i <= 30; ++i) {
        // NEV counts down while SORSZ counts up: record 30 gets name number 0001. Under LAP2,
        // record 30 therefore comes first.
        lap->insertRecord({name("S", i), name("Név ", 31 - i), i * 1.5});
        elrend->insertRecord({name("S", i), name("K", i % 7)});
        for (int d = 1; d <= 3; ++d)
            lapb->insertRecord({name("S", i), d * 3, name("Tev", i * d)});
    }
    lap->addTag(QStringLiteral("LAP1"), QStringLiteral("SORSZ"));
    lap->addTag(QStringLiteral("LAP2"), QStringLiteral("upper(NEV)+SORSZ"));
    elrend->addTag(QStringLiteral("ELREND1"), QStringLiteral("KOD+SORSZ"));
    lapb->addTag(QStringLiteral("LAPB1"), QStringLiteral("SORSZ+str(NAP,2)"));
    lapb->addTag(QStringLiteral("LAPB2"), QStringLiteral("NAP"));
}

// A sheet save: edits through the cursor, inserts, deletes and updates by record number on three
// tables, one SQL-style batch among them.
void saveSheets(std::vector<Table*>& t) {
    // The indices follow the Scenario's file list: Lap, Elrend, Lapb.
    Table& lap = *t[0];
    Table& elrend = *t[1];
    Table& lapb = *t[2];
    // Every change up to commit on these three tables belongs to one transaction.
    dbf::Transaction tx({&lap, &elrend, &lapb});
    lap.setActiveTag(QStringLiteral("LAP2"));
    // first lands on record 30, which has the lowest LAP2 key; the new name sorts after every
    // other name, so posting it moves the row within LAP2.
    lap.first();
    lap.setValue(u"NEV", QStringLiteral("Zsámboki Ödön"));
    lap.next(); // posts
    lap.append();
    lap.setValue(u"SORSZ", QStringLiteral("S0031"));
    lap.setValue(u"NEV", QStringLiteral("Ábel Anna"));
    lap.setValue(u"OSSZEG", 12.5);
    lap.post();
    lap.deleteRecord(7);
    // Field indices count from 0, so index 1 here is KOD, and on Lapb below it is NAP.
    elrend.updateRecord(3, {{1, QStringLiteral("K9")}});
    elrend.insertRecord({QStringLiteral("S0031"), QStringLiteral("K1")});
    // locate positions the cursor on the row whose SORSZ is S0010, and remove then deletes that
    // row.
    elrend.locate(QStringLiteral("SORSZ"), {QStringLiteral("S0010")});
    elrend.remove();
    lapb.beginWrites();
    // Records 10 through 20 inclusive, which makes eleven updates, set NAP to 28 inside the
    // beginWrites/endWrites bracket.
    for (uint32_t r = 10; r <= 20; ++r)
        lapb.updateRecord(r, {{1, 28}});
    lapb.deleteRecord(40);
    lapb.endWrites();
    lapb.insertRecords({{QStringLiteral("S0031"), 1, QStringLiteral("Első")},
                        {QStringLiteral("S0031"), 2, QStringLiteral("Második")}});
    // The crash tests accept either every change above or none of them.
    tx.commit();
}

void withDeletedRows(const QString& dir) {
    sheets(dir);
    auto lapb = Table::open(at(dir, "Lapb.dbf"));
    // Marks every fourth Lapb record for deletion, starting with record 1.
    for (uint32_t r = 1; r <= lapb->recordCount(); r += 4)
        lapb->deleteRecord(r);
}

void packVisits(std::vector<Table*>& t) {
    // t[0] is Lapb, the only file this scenario opens.
    t[0]->pack();
}

void withDeletedTail(const QString& dir) {
    sheets(dir);
    auto lapb = Table::open(at(dir, "Lapb.dbf"));
    // Record 76 is the first deleted row, so only rows 78 to 82 and 84 to 90 have to move.
    for (const uint32_t r : {76u, 77u, 83u})
        lapb->deleteRecord(r);
}

// Only the rows after the first deleted one move: the pack runs in a transaction of its own.
void packTail(std::vector<Table*>& t) {
    // std::logic_error is not a dbf::Error, so the failure test does not take it for an injected
    // failure; it escapes and fails the test.
    if (!t[0]->packsInPlace())
        throw std::logic_error("the pack would rewrite the whole table");
    t[0]->pack();
}

// A sheet deleted near the end of its tables: its rows marked, then the three tables packed in place,
// all in one transaction, the writes of each table kept for the end of its batch.
void deleteAndPack(std::vector<Table*>& t) {
    // Sheet 27 owns Lap and Elrend record 27 and Lapb records 79 to 81, because sheet i holds Lapb
    // rows 3i-2 to 3i.
    dbf::Transaction tx({t[0], t[1], t[2]});
    std::vector<std::unique_ptr<dbf::WriteBatch>> batches;
    for (Table* table : t)
        batches.push_back(std::make_unique<dbf::WriteBatch>(*table));
    t[0]->deleteRecord(27);
    t[1]->deleteRecord(27);
    for (const uint32_t r : {79u, 80u, 81u})
        t[2]->deleteRecord(r);
    for (Table* table : t) {
        if (!table->packsInPlace())
            throw std::logic_error("the pack would rewrite the whole table");
        table->pack();
    }
    // Each batch is finished after all three packs and before the commit.
    for (auto& batch : batches)
        batch->done();
    tx.commit();
}

std::vector<std::vector<QVariant>> manyVisits() {
    std::vector<std::vector<QVariant>> rows;
    // NAP takes i % 31, from 0 to 30, which fits the two-digit field; TEV values run from Nagy0000
    // to Nagy2999.
    for (int i = 0; i < 3000; ++i)
        rows.push_back({name("A", i), i % 31, name("Nagy", i)});
    return rows;
}

void appendVisits(std::vector<Table*>& t) {
    // These 3000 rows are inserted into Lapb with no transaction around them.
    t[0]->insertRecords(manyVisits());
}

void sheetsAndArchive(const QString& dir) {
    sheets(dir);
    // Archiv has the same fields as Lapb, so appendAll can copy its rows.
    auto archive = Table::create(at(dir, "Archiv.dbf"), {C("SORSZ", 6), N("NAP", 2), C("TEV", 10)});
    archive->insertRecords(manyVisits());
}

// Another table's rows and a batch of new ones arrive together.
void appendInTransaction(std::vector<Table*>& t) {
    // t[0] is Lapb and t[1] is Archiv: Lapb takes all of Archiv's rows and 3000 new ones, and
    // Archiv loses record 5, all in one commit.
    dbf::Transaction tx({t[0], t[1]});
    t[0]->appendAll(*t[1]);
    t[0]->insertRecords(manyVisits());
    t[1]->deleteRecord(5);
    tx.commit();
}

// One edit outside a transaction that moves a row in a tag: the table runs it in a transaction of its own.
void postOutside(std::vector<Table*>& t) {
    // This is the same edit as the first one in saveSheets, but here no Transaction is open.
    Table& lap = *t[0];
    lap.setActiveTag(QStringLiteral("LAP2"));
    lap.first();
    lap.setValue(u"NEV", QStringLiteral("Zsámboki Ödön"));
    lap.post();
}

} // namespace

const std::vector<Scenario>& scenarios() {
    // Each entry gives a name, a setup, the files to open and the work; the names match the values
    // the crash tests instantiate.
    static const std::vector<Scenario> all = {
        {"transaction", sheets, {"Lap.dbf", "Elrend.dbf", "Lapb.dbf"}, saveSheets},
        {"pack", withDeletedRows, {"Lapb.dbf"}, packVisits},
        {"packTail", withDeletedTail, {"Lapb.dbf"}, packTail},
        {"deleteAndPack", sheets, {"Lap.dbf", "Elrend.dbf", "Lapb.dbf"}, deleteAndPack},
        {"append", sheets, {"Lapb.dbf"}, appendVisits},
        {"appendAll", sheetsAndArchive, {"Lapb.dbf", "Archiv.dbf"}, appendInTransaction},
        {"post", sheets, {"Lap.dbf"}, postOutside},
    };
    return all;
}

const Scenario& scenario(const std::string& wanted) {
    for (const auto& s : scenarios()) {
        if (wanted == s.name)
            return s;
    }
    // An unknown name throws instead of returning a default scenario.
    throw std::runtime_error("no scenario " + wanted);
}

Tables openAll(const QString& dir, const Scenario& s) {
    Tables out;
    for (const char* file : s.tables)
        out.push_back(Table::open(at(dir, file)));
    return out;
}

Snapshot snapshot(const QString& dir, const Scenario& s) {
    return snapshot(openAll(dir, s));
}

// Each row is copied as recordLength bytes, so the deletion flag and every field are compared byte
// for byte.
Snapshot snapshot(const Tables& tables) {
    Snapshot out;
    for (const auto& t : tables) {
        std::vector<std::string> rows;
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            const dbf::RecordView rec = t->record(r);
            rows.emplace_back(rec.data(), t->header().recordLength);
        }
        out.push_back(std::move(rows));
    }
    return out;
}

// For each tag, works out the key of every live row and sorts the (key, record number) pairs, so
// equal keys fall into record order. The tag walk must list the same record numbers in that same
// order.
std::string tagProblems(const QString& dir, const Scenario& s) {
    std::string problems;
    for (const auto& t : openAll(dir, s)) {
        for (const auto& tag : t->tags()) {
            const dbf::KeyExpression* expr = t->tagExpression(tag.name);
            // sortKey fills a buffer of exactly this fixed length.
            const size_t len = size_t(expr->sortKeyLength());
            std::vector<std::pair<std::string, uint32_t>> expected;
            for (uint32_t r = 1; r <= t->recordCount(); ++r) {
                if (t->record(r).deleted())
                    continue;
                std::string key(len, '\0');
                expr->sortKey(t->record(r), key.data());
                expected.emplace_back(std::move(key), r);
            }
            std::sort(expected.begin(), expected.end());
            std::vector<uint32_t> walked;
            // Changing the active tag only affects these tables, which openAll opened just for
            // this check.
            t->setActiveTag(tag.name);
            for (t->first(); !t->eof(); t->next())
                walked.push_back(t->recNo());
            bool same = walked.size() == expected.size();
            for (size_t i = 0; same && i < walked.size(); ++i)
                same = walked[i] == expected[i].second;
            if (!same)
                problems += t->path().toStdString() + " tag " + tag.name.toStdString() + " disagrees with its rows; ";
        }
    }
    return problems;
}

std::string indexFileProblems(const QString& dir, const Scenario& s) {
    // The files are read before any table opens: an open would mend a stale index.
    struct OnDisk {
        QString table;
        std::vector<dbf::mdx::TagData> tags;
    };
    std::vector<OnDisk> files;
    std::string problems;
    for (const char* file : s.tables) {
        const QString table = at(dir, file);
        const QString mdx =
            QDir(QFileInfo(table).path()).filePath(QFileInfo(table).completeBaseName() + QStringLiteral(".mdx"));
        if (!QFileInfo::exists(mdx))
            continue; // a table without tags
        try {
            // A stamp that does not match skips the key check for that file, and a read error
            // becomes problem text.
            if (dbf::mdx::Reader(mdx).stamp() != testsupport::tableFileStamp(table)) {
                problems += table.toStdString() + ": the index stamp does not name the table file; ";
                continue;
            }
            files.push_back({table, dbf::mdx::readAll(mdx)});
        } catch (const dbf::Error& e) {
            problems += mdx.toStdString() + ": " + e.message().toStdString() + "; ";
        }
    }
    for (const OnDisk& d : files) {
        // Tables open only here, after every index file has been read into memory, so a mend made
        // by an open cannot hide a stale file.
        const std::string disagreement = testsupport::indexFileDisagreement(*Table::open(d.table), d.tags);
        if (!disagreement.empty())
            problems += d.table.toStdString() + ": " + disagreement;
    }
    return problems;
}

} // namespace crashtest
