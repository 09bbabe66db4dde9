/*
 * Rebuilds the index files of the catalogue tables from their rows. Three fixed name lists set the
 * order in which tables are closed, reopened and tagged. Indexels asks which tables are damaged,
 * closes everything with mindzar, deletes the other index files with indtorol, then runs indexel,
 * which tags each table lacking an index, reopens all through mindnyit and finishes with
 * finkodtolt.
 */
#include "reindex.h"

#include "catalogue.h"
#include "contract.h"
#include "damaged.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/files.h"
#include "ensure.h"
#include "sql/database.h"
#include "tableset.h"

#include <iterator>

namespace reindex {

namespace {

// PART is closed here and reopened by kOpenOrder, but it is absent from kIndexOrder, so these
// functions neither delete its index file nor tag it again.
const char* const kCloseOrder[] = {"SZERZ", "SZOLGSZ",  "PART",   "TELEPUL", "TERULET", "THELY", "APOL", "BETEG",
                                   "ORVOS", "BNOTORZS", "MARADV", "ZARAS",   "ELREND",  "LAP",   "LAPB"};
// LAP and LAPB are opened first here, although kCloseOrder closes them last.
const char* const kOpenOrder[] = {"LAP",  "LAPB",  "SZERZ", "SZOLGSZ",  "PART",   "TELEPUL", "TERULET", "THELY",
                                  "APOL", "BETEG", "ORVOS", "BNOTORZS", "MARADV", "ZARAS",   "ELREND"};
const char* const kIndexOrder[] = {"BNOTORZS", "BETEG",   "APOL",  "ORVOS", "MARADV", "SZERZ", "SZOLGSZ",
                                   "TELEPUL",  "TERULET", "THELY", "ZARAS", "LAP",    "LAPB",  "ELREND"};

} // namespace

void mindzar(sql::Database& db) {
    for (const char* name : kCloseOrder)
        db.close(QString::fromLatin1(name));
}

void indtorol(sql::Database& db, const QStringList& keep) {
    for (const char* name : kIndexOrder) {
        const QString table = QString::fromLatin1(name);
        if (keep.contains(table))
            continue;
        // Counted and flushed like every write. A file that stays is used at the next open only when its
        // stamp matches the rows.
        const QString index = dbf::siblingWithSuffix(dbf::resolveCase(db.filePath(catalogue::get(table).fileName)),
                                                     QStringLiteral(".mdx"));
        // A failed removal is ignored so that the remaining tables are still processed; indexel
        // then finds that index file present and does not tag that table again.
        try {
            dbf::durable::remove(index);
        } catch (const dbf::Error&) {
        }
    }
}

void mindnyit(sql::Database& db) {
    for (const char* name : kOpenOrder)
        tableset::open(db, QString::fromLatin1(name));
}

bool indexel(sql::Database& db, Context& ctx, const std::function<void(int, int)>& progress) {
    // Taken from kIndexOrder, so progress reports 1 of 14 up to 14 of 14.
    const int total = int(std::size(kIndexOrder));
    int done = 0;
    for (const char* name : kIndexOrder) {
        ensure::tagsIfMissing(db, QString::fromLatin1(name), true);
        if (progress)
            progress(++done, total);
    }
    // Tagging works table by table, so every catalogue table is opened again here before the
    // provider line is rewritten.
    mindnyit(db);
    return contract::finkodtolt(db, ctx);
}

bool Indexels(sql::Database& db, Context& ctx) {
    // Asked while the tables are open, where the answer costs nothing.
    const QStringList keep = damaged::names(db);
    // The steps run in this order: close every table, delete the unkept index files, then tag and
    // reopen.
    mindzar(db);
    indtorol(db, keep);
    return indexel(db, ctx);
}

} // namespace reindex
