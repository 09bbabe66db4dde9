/*
 * Rebuilds a table file with a new field layout and swaps it in through a sibling "_new.dbf" file.
 * upgradedFile produces the complete file bytes from the rows of the open old table. replace
 * writes those bytes beside the closed table and renames them over it. recover runs at start-up
 * and resolves the leftover "_new"/"_old" files that an interrupted swap leaves behind.
 */
#include "tableswap.h"

#include "common/clock.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/files.h"
#include "dbf/header.h"
#include "dbf/record.h"
#include "dbf/table.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <optional>

namespace tableswap {

namespace {

// completeBaseName drops only the last suffix: "dir/Lap.dbf" with "_new.dbf" gives
// "dir/Lap_new.dbf".
QString sibling(const QString& tablePath, const char* suffix) {
    const QFileInfo info(tablePath);
    return dbf::resolveCase(info.dir().filePath(info.completeBaseName() + QLatin1String(suffix)));
}

bool sameLayout(const dbf::FieldDef& a, const dbf::FieldDef& b) {
    return a.type == b.type && a.width == b.width && a.decimals == b.decimals;
}

// The branches are tried in order: a matching layout copies the bytes verbatim; a blank source
// gives a blank target; text is re-encoded through writeText; a date is copied as bytes; anything
// else goes through a QVariant value.
void copyField(char* out, const dbf::FieldDef& to, const dbf::RecordView& rec, int from) {
    const dbf::FieldDef& source = rec.schema().at(from);
    const std::string_view raw = rec.raw(from);
    if (sameLayout(source, to)) {
        std::memcpy(out, raw.data(), raw.size());
    } else if (dbf::codec::isBlank(raw)) {
        dbf::codec::writeBlank(out, to);
    } else if (source.type == dbf::FieldType::Character && to.type == dbf::FieldType::Character) {
        dbf::codec::writeText(out, to, rec.text(from));
    } else if (source.type == dbf::FieldType::Date && to.type == dbf::FieldType::Date) {
        // The copy is cut to the target width so that it never writes past the field.
        std::memcpy(out, raw.data(), std::min<size_t>(raw.size(), size_t(to.width)));
    } else {
        dbf::codec::writeValue(out, to, rec.value(from));
    }
}

// Rows of a table file that is not open; nothing when it cannot be read (then nothing is moved).
std::optional<uint32_t> liveRows(const QString& path) {
    try {
        // Opens the file on its own, apart from any table the database holds open.
        return dbf::Table::open(path)->liveCount();
    } catch (const dbf::Error& e) {
        qDebug() << "cannot count the rows of" << path << ":" << e.message();
        return std::nullopt;
    }
}

} // namespace

QString newPath(const QString& tablePath) {
    return sibling(tablePath, "_new.dbf");
}

QString oldPath(const QString& tablePath) {
    return sibling(tablePath, "_old.dbf");
}

std::string upgradedFile(const dbf::Table& old, const std::vector<uint32_t>& recnos,
                         const std::vector<dbf::FieldDef>& fields) {
    dbf::Header h;
    // No production index is claimed, since replace removes the table's .mdx.
    h.version = 0x03;
    h.languageDriver = dbf::kLanguageDriverHun852;
    h.productionIndex = false;
    h.lastUpdate = appclock::today();
    h.schema = dbf::Schema(fields);
    h.recordCount = uint32_t(recnos.size());
    std::string out = dbf::buildHeader(h);
    const size_t length = size_t(h.schema.recordLength());
    const size_t start = out.size();
    // One buffer holds the header, every row and one end byte. With 3 rows of length 50, it grows
    // by 151 bytes. The space fill also leaves each row's deletion flag as a space, which marks
    // the row live.
    out.resize(start + length * recnos.size() + 1, ' ');
    std::vector<int> source;
    for (const auto& f : h.schema.fields())
        source.push_back(old.fieldIndex(f.name));
    char* row = out.data() + start;
    for (const uint32_t recno : recnos) {
        const dbf::RecordView rec = old.record(recno);
        for (int i = 0; i < h.schema.count(); ++i) {
            const dbf::FieldDef& f = h.schema.at(i);
            if (source[size_t(i)] < 0)
                dbf::codec::writeBlank(row + f.offset, f);
            else
                copyField(row + f.offset, f, rec, source[size_t(i)]);
        }
        row += length;
    }
    // The extra byte becomes the dBASE end-of-file marker.
    out.back() = '\x1A';
    return out;
}

void replace(const QString& tablePath, const std::string& bytes) {
    const QString fresh = newPath(tablePath);
    try {
        dbf::durable::writeFile(fresh, bytes.data(), bytes.size());
    } catch (...) {
        // The partial new file is removed so that recover does not later take it for a finished
        // one; the original error is then rethrown.
        if (QFileInfo(fresh).isFile())
            dbf::durable::remove(fresh);
        throw;
    }
    // The old index goes first: a crash after it leaves the old table without one, which the next start
    // rebuilds or upgrades again; never a new table beside the old table's index.
    dbf::durable::remove(dbf::siblingWithSuffix(tablePath, QStringLiteral(".mdx")));
    // Only after this rename does the table path hold the new rows; up to this point the table
    // file itself is unchanged.
    dbf::durable::renameOver(fresh, tablePath);
}

bool recover(const QString& tablePath) {
    const QString table = dbf::resolveCase(tablePath);
    const QString fresh = newPath(table);
    const QString old = oldPath(table);
    const bool hasTable = QFileInfo(table).isFile();
    const bool hasNew = QFileInfo(fresh).isFile();
    const bool hasOld = QFileInfo(old).isFile();
    const QString mdx = dbf::siblingWithSuffix(table, QStringLiteral(".mdx"));
    // When the table is missing, "_old" takes priority over "_new"; both branches return at once,
    // so the later checks see only an existing table.
    if (!hasTable && hasOld) {
        qDebug() << "restoring" << old << "interrupted upgrade";
        dbf::durable::remove(mdx);
        dbf::durable::renameOver(old, table);
        if (hasNew)
            dbf::durable::remove(fresh);
        return true;
    }
    if (!hasTable && hasNew) {
        qDebug() << "completing" << fresh << "interrupted upgrade";
        dbf::durable::remove(mdx);
        dbf::durable::renameOver(fresh, table);
        return true;
    }
    bool changed = false;
    if (hasTable && hasNew) {
        qDebug() << "removing" << fresh << "unfinished upgrade";
        dbf::durable::remove(fresh);
        changed = true;
    }
    // liveRows(table) == 0u is false when the table cannot be read, so an unreadable table is
    // never overwritten; an unreadable "_old" counts as 0 rows and is not restored.
    if (hasTable && hasOld && liveRows(table) == 0u && liveRows(old).value_or(0) > 0) {
        qDebug() << "restoring" << old << "over an empty table";
        dbf::durable::remove(mdx);
        dbf::durable::renameOver(old, table);
        changed = true;
    }
    return changed;
}

} // namespace tableswap
