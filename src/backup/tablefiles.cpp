/*
 * Decides whether a directory holds all fifteen table files as whole dBase tables that fit the
 * catalogue, before a restore changes the Data directory. firstBadFile walks tableFiles() in
 * order, finds each file with findNoCase and passes it to readableTable. readableTable reads the
 * header, lets dbf::tableDisagreement compare it with the file size, then checks the layout with
 * fieldsMatch and every record with recordsWhole. Any read failure or dbf::Error makes the file
 * count as bad instead of reaching the caller.
 */
#include "tablefiles.h"

#include "data/catalogue.h"
#include "data/damaged.h"
#include "dbf/error.h"
#include "dbf/header.h"
#include "dbf/headercheck.h"
#include "dbf/strict.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <string>

namespace backup {

namespace {

// A table that is not owned passes when every name from damaged::requiredFields exists, in any
// position and beside extra fields; an owned table must match the catalogue field by field in
// order, with names compared without case and type, width and decimals compared exactly.
bool fieldsMatch(const dbf::Schema& schema, const catalogue::TableDef& def) {
    if (!def.owned) {
        const QStringList required = damaged::requiredFields(def);
        return std::all_of(required.begin(), required.end(),
                           [&](const QString& name) { return schema.indexOf(name) >= 0; });
    }
    // The counts are compared first so that def.fields[i] below stays in range.
    if (size_t(schema.count()) != def.fields.size())
        return false;
    for (int i = 0; i < schema.count(); ++i) {
        const dbf::FieldDef& have = schema.at(i);
        const dbf::FieldDef& want = def.fields[size_t(i)];
        if (have.name.compare(want.name, Qt::CaseInsensitive) != 0 || have.type != want.type ||
            have.width != want.width || have.decimals != want.decimals)
            return false;
    }
    return true;
}

// Every record must be there and start with a deletion flag, and every value of a live record must be
// one dBase writes for its field (dbf::valueProblem); a cut or overwritten file fails.
bool recordsWhole(QFile& file, const dbf::Header& h) {
    const qint64 length = h.recordLength;
    // The file may be longer than header plus records but never shorter: a header of 353 bytes and
    // 10 records of 100 bytes need at least 1353 bytes.
    if (length <= 0 || file.size() < qint64(h.headerLength) + length * qint64(h.recordCount))
        return false;
    if (!file.seek(h.headerLength))
        return false;
    // About 1 MiB is read at a time: records of 100 bytes give 1048576 / 100 = 10485 rows per
    // chunk, and a record longer than 1 MiB is still read one row per chunk.
    const qint64 perChunk = std::max<qint64>(1, (1 << 20) / length);
    std::string chunk;
    for (qint64 left = h.recordCount; left > 0;) {
        const qint64 rows = std::min(left, perChunk);
        chunk.resize(size_t(rows * length));
        if (file.read(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()))
            return false;
        for (qint64 r = 0; r < rows; ++r) {
            const char* row = chunk.data() + size_t(r * length);
            // Only a space (live) or '*' (deleted) may start a row; any other byte means the rows
            // are out of step with the record length. Deleted rows are skipped without a value
            // check.
            if (row[0] != ' ' && row[0] != '*')
                return false;
            if (row[0] == '*')
                continue;
            const dbf::RecordView view(h.schema, row);
            for (int f = 0; f < h.schema.count(); ++f) {
                if (!dbf::valueProblem(view.raw(f), h.schema.at(f)).isEmpty())
                    return false;
            }
        }
        left -= rows;
    }
    return true;
}

} // namespace

const QStringList& tableFiles() {
    static const QStringList files = {
        QStringLiteral("Szerz.dbf"), QStringLiteral("Szolgsz.dbf"), QStringLiteral("BNOtorzs.dbf"),
        QStringLiteral("Orvos.dbf"), QStringLiteral("Apol.dbf"),    QStringLiteral("Telepul.dbf"),
        QStringLiteral("Beteg.dbf"), QStringLiteral("Terulet.dbf"), QStringLiteral("Thely.dbf"),
        QStringLiteral("Zaras.dbf"), QStringLiteral("Part.dbf"),    QStringLiteral("Maradv.dbf"),
        QStringLiteral("Lap.dbf"),   QStringLiteral("Lapb.dbf"),    QStringLiteral("Elrend.dbf")};
    return files;
}

// The exact spelling is tried first, which needs no listing; otherwise the first listed name equal
// without regard to case wins, hidden and system files included.
QString findNoCase(const QString& directory, const QString& fileName) {
    const QDir dir(directory);
    if (QFileInfo(dir.filePath(fileName)).isFile())
        return dir.filePath(fileName);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

bool readableTable(const QString& path, const QString& fileName) {
    const catalogue::TableDef* def = catalogue::find(fileName);
    if (!def)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The fixed 32-byte prefix holds the header length as a little-endian 16-bit value at offset
    // 8; it is read first so that the whole header can then be read in one piece.
    const QByteArray prefix = file.read(32);
    if (prefix.size() < 32)
        return false;
    const uint16_t headerLength = qFromLittleEndian<quint16>(prefix.constData() + 8);
    // A header length below 33 is rejected before parsing; seek(0) rewinds so that head starts
    // with the prefix again.
    if (headerLength < 33 || !file.seek(0))
        return false;
    const QByteArray head = file.read(headerLength);
    if (head.size() != headerLength)
        return false;
    try {
        const dbf::Header h = dbf::parseHeader(head.constData(), size_t(head.size()));
        // Any text returned by tableDisagreement means the raw header, the parsed header and the
        // file size do not agree.
        if (!dbf::tableDisagreement(std::string_view(head.constData(), size_t(head.size())), h, uint64_t(file.size()))
                 .isEmpty())
            return false;
        // The layout check runs first, so only a table of the expected layout gets the full record
        // scan.
        return fieldsMatch(h.schema, *def) && recordsWhole(file, h);
    } catch (const dbf::Error&) {
        return false;
    }
}

QString firstBadFile(const QString& directory) {
    for (const QString& name : tableFiles()) {
        const QString path = findNoCase(directory, name);
        // A missing file and an unreadable one both report the capitalised catalogue name, and the
        // walk stops at the first such file.
        if (path.isEmpty() || !readableTable(path, name))
            return name.toUpper();
    }
    return {};
}

} // namespace backup
