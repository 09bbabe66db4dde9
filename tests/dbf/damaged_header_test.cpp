#include "dbf/error.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <functional>
#include <gtest/gtest.h>

using dbf::Table;

namespace {

QByteArray withLengths(QByteArray bytes, int headerLength, int recordLength) {
    if (headerLength > 0) {
        bytes[8] = char(headerLength & 0xFF);
        bytes[9] = char(headerLength >> 8);
    }
    if (recordLength > 0) {
        bytes[10] = char(recordLength & 0xFF);
        bytes[11] = char(recordLength >> 8);
    }
    return bytes;
}

TEST(DamagedHeader, LengthsThatDisagreeWithTheDescriptorsMakeTheTableReadOnly) {
    testsupport::RawDbf raw;
    raw.fields = {{"NEV", 'C', 8}, {"KOD", 'C', 4}, {"DB", 'N', 3}};
    raw.rows = {"Kiss    AB01  1", "Nagy    AB02  2"};
    const QByteArray good = raw.bytes(); // header 129, record 16
    testsupport::RawDbf padded = raw;
    padded.headerPadding = 263;
    const struct {
        const char* what;
        QByteArray bytes;
        bool writable;
    } cases[] = {
        {"sound header", good, true},
        {"padded header", padded.bytes(), true},
        {"header length inside the descriptors", withLengths(good, 65, 0), false},
        {"header length one short of the terminator", withLengths(good, 128, 0), false},
        {"record length above the fields", withLengths(good, 0, 20), false},
        {"record length below the fields", withLengths(good, 0, 12), false},
    };
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> writes = {
        {"post", [](Table& t) { t.appendRow({QStringLiteral("NEW")}); }},
        {"edit",
         [](Table& t) {
             t.first();
             t.setValue(u"NEV", QStringLiteral("NEW"));
             t.post();
         }},
        {"delete", [](Table& t) { t.deleteRecord(1); }},
        {"update",
         [](Table& t) {
             t.updateRecord(1, {{0, QStringLiteral("NEW")}});
         }},
        {"insert", [](Table& t) { t.insertRecords({{QStringLiteral("NEW")}}); }},
        {"pack", [](Table& t) { t.pack(); }},
        {"empty", [](Table& t) { t.empty(); }},
        {"tag", [](Table& t) { t.addTag(QStringLiteral("NEV"), QStringLiteral("NEV")); }},
    };
    testsupport::TempDir dir;
    const QString path = dir.file("Rossz.dbf");
    for (const auto& c : cases) {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            testsupport::writeFile(path, c.bytes);
            auto t = Table::open(path);
            EXPECT_EQ(t->readOnly(), !c.writable);
            if (c.writable) {
                EXPECT_NO_THROW(write(*t));
                continue;
            }
            try {
                write(*t);
                ADD_FAILURE() << "write accepted";
            } catch (const dbf::Error& e) {
                EXPECT_TRUE(e.message().contains(path)) << e.what();
            }
            t.reset();
            EXPECT_EQ(testsupport::readFile(path), c.bytes);
        }
    }
}

} // namespace
