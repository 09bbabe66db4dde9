/*
 * Test helpers that check an index file against the table it indexes. tableFileStamp takes the
 * stamp straight from the table file's header bytes and its length, without going through the
 * engine. indexFileDisagreement rebuilds each tag's expected (sort key, record number) list from
 * the table's rows, sorts it, and compares it entry by entry with what was read from the index
 * file. It returns the differences as one text. The path overload also compares stamps and turns
 * engine errors into that text. createDeepTagTable builds a three-field table with every field
 * tagged.
 */
#include "mdxcheck.h"

#include "dbf/collation.h"
#include "dbf/error.h"

#include <QFile>
#include <algorithm>

namespace testsupport {

// A file that cannot be opened, or is shorter than 8 bytes, gives a default-constructed Stamp.
dbf::mdx::Stamp tableFileStamp(const QString& dbfPath) {
    QFile dbf(dbfPath);
    if (!dbf.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = dbf.read(8);
    if (head.size() < 8)
        return {};
    const auto b = [&](int i) { return uint32_t(uchar(head[i])); };
    // The first member is the little-endian 32-bit number at offset 4. The third packs bytes 1 to
    // 3 with byte 1 highest, so bytes 0x7C, 0x05, 0x0F give 0x7C050F.
    return {b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24, uint64_t(dbf.size()), b(1) << 16 | b(2) << 8 | b(3)};
}

// An unknown tag name, or a wrong entry count, is noted and that tag is skipped. Otherwise only
// the first differing entry of each tag is reported.
std::string indexFileDisagreement(const dbf::Table& table, const std::vector<dbf::mdx::TagData>& tags) {
    std::string problems;
    for (const auto& tag : tags) {
        const std::string name = tag.definition.name.toStdString();
        const dbf::KeyExpression* expr = table.tagExpression(tag.definition.name);
        if (!expr) {
            problems += name + " unknown; ";
            continue;
        }
        std::vector<std::pair<std::string, uint32_t>> expected;
        // Every record number from 1 to recordCount is expected, deleted rows included.
        for (uint32_t r = 1; r <= table.recordCount(); ++r) {
            std::string key(size_t(expr->sortKeyLength()), '\0');
            expr->sortKey(table.record(r), key.data());
            expected.emplace_back(std::move(key), r);
        }
        // Pairs sort by key bytes and then by record number, so rows with equal keys must appear
        // in ascending record order in the index.
        std::sort(expected.begin(), expected.end());
        if (tag.entries.size() != expected.size()) {
            problems += name + " has " + std::to_string(tag.entries.size()) + " of " + std::to_string(expected.size()) +
                        " rows; ";
            continue;
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& e = tag.entries[i];
            bool same = e.recno == expected[i].second;
            if (same && expr->type() == dbf::KeyType::Character) {
                // A character sort key is the collation weight of each byte the file holds.
                std::string bytes;
                // Only the first length() bytes of the sort key are mapped back through byteOf, so
                // they are compared with the key bytes stored in the entry.
                for (size_t k = 0; k < size_t(expr->length()); ++k)
                    bytes.push_back(char(dbf::collation::byteOf(uchar(expected[i].first[k]))));
                same = e.key == bytes;
            } else if (same) {
                // The stored numeric value must equal the expression evaluated on the record the
                // entry names.
                same = e.value == expr->numericValue(table.record(e.recno));
            }
            if (!same) {
                problems += name + " differs from its rows at entry " + std::to_string(i) + "; ";
                break;
            }
        }
    }
    return problems;
}

// A dbf::Error while reading returns only its message, and drops a stamp problem already noted.
std::string indexFileDisagreement(const dbf::Table& table, const QString& mdx) {
    try {
        std::string problems;
        if (dbf::mdx::Reader(mdx).stamp() != tableFileStamp(table.path()))
            problems += "the stamp does not name the table file; ";
        return problems + indexFileDisagreement(table, dbf::mdx::readAll(mdx));
    } catch (const dbf::Error& e) {
        return e.message().toStdString();
    }
}

// row(i) is called for i = 0 to rows-1, and all rows go in with one insert before the tags are
// added. Each tag is named after the field it indexes.
std::unique_ptr<dbf::Table> createDeepTagTable(const QString& path, int rows,
                                               const std::function<std::vector<QVariant>(int)>& row) {
    using namespace dbf::fields;
    auto t = dbf::Table::create(path, {C("NEV", 100), N("SZAM", 6, 1), D("DATUM")});
    std::vector<std::vector<QVariant>> values;
    for (int i = 0; i < rows; ++i)
        values.push_back(row(i));
    t->insertRecords(values);
    t->addTags({{QStringLiteral("NEV"), QStringLiteral("NEV")},
                {QStringLiteral("SZAM"), QStringLiteral("SZAM")},
                {QStringLiteral("DATUM"), QStringLiteral("DATUM")}});
    return t;
}

} // namespace testsupport
