// Tag order under the language driver's collation, the index flags in the table header, and how an open
// decides between the keys in an .mdx and a rebuild from the rows.
#include "dbf/codepage852.h"
#include "dbf/collation.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/index.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using dbf::Table;

namespace {

using dbf::fields::C;

// Names in the order of the "HUN cp852" weights: A(12) < Á(17) < B, capitals (up to 78) before small
// letters (from 79), a(79) < á(84), O(48) < Ó(50) < Ö(51) < Ő(52) < P, a blank (1) before any letter.
const std::vector<QString> kOrdered = {
    QStringLiteral("Agyi"),   QStringLiteral("Antal Katalin"), QStringLiteral("Antal Kálmán"),
    QStringLiteral("Ágyéki"), QStringLiteral("Hegedűs Anna"),  QStringLiteral("Hegedűs Ágnes"),
    QStringLiteral("Nagy"),   QStringLiteral("Nagy Ödön"),     QStringLiteral("Nagyné"),
    QStringLiteral("Oszkár"), QStringLiteral("Óvári"),         QStringLiteral("Ödön"),
    QStringLiteral("Őri"),    QStringLiteral("Péter"),         QStringLiteral("Zoltán"),
    QStringLiteral("abádi"),  QStringLiteral("ábel"),          QStringLiteral("ödön"),
};

// Steps the cursor from first to eof in the active order and collects the field's text, so the
// result shows the order of whichever tag is active.
std::vector<QString> walk(Table& t, const char* field) {
    std::vector<QString> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(t.text(QString::fromLatin1(field)));
    return out;
}

TEST(Collation, WeightsFollowTheLanguageDriver) {
    using dbf::collation::weight;
    // Encodes the character to cp852 and weighs only its first byte, so each argument must be a
    // single character.
    const auto w = [](const char* utf8) { return weight(uchar(dbf::cp852::encode(QString::fromUtf8(utf8))[0])); };
    EXPECT_EQ(weight(' '), 1);
    EXPECT_LT(w("9"), w("A"));
    EXPECT_LT(w("A"), w("Á"));
    EXPECT_LT(w("Á"), w("B"));
    EXPECT_LT(w("Z"), w("a"));
    EXPECT_LT(w("ó"), w("ö"));
    EXPECT_LT(w("ö"), w("ő"));
    EXPECT_LT(w("ű"), w("v"));
    // byteOf inverts weight over all 256 bytes, so no two bytes share a weight and every key byte
    // can be mapped back.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(dbf::collation::byteOf(weight(uchar(b))), b);

    // Checking each adjacent pair both ways fixes the whole kOrdered order; for example, "Nagy
    // Ödön" precedes "Nagyné" because the blank (weight 1) sorts before n.
    for (size_t i = 1; i < kOrdered.size(); ++i) {
        EXPECT_LT(dbf::collation::compareText(kOrdered[i - 1], kOrdered[i]), 0)
            << kOrdered[i - 1].toStdString() << " before " << kOrdered[i].toStdString();
        EXPECT_GT(dbf::collation::compareText(kOrdered[i], kOrdered[i - 1]), 0);
    }
    EXPECT_EQ(dbf::collation::compareText(u"Nagy", u"Nagy"), 0);
}

// A table of names stored in a shuffled order, with a tag on the name and one on the record's code.
class IndexTest : public ::testing::Test {
public:
    testsupport::TempDir dir;
    // The engine keeps the .mdx beside the table under the same base name, and the tests read and
    // damage it there.
    QString dbf = dir.file("Beteg.dbf");
    QString mdx = dir.file("Beteg.mdx");
    const std::vector<dbf::TagInfo> tags = {{QStringLiteral("Beteg2"), QStringLiteral("Nev")},
                                            {QStringLiteral("Beteg1"), QStringLiteral("Taj")}};

    // The fixed seed gives the same shuffle each run. TAJ counts down from 900, zero-padded to
    // nine digits (row 1 gets "000000900"), so the TAJ order is the reverse of record order. The
    // tags are added after the rows, so they are built from existing data and written to the .mdx.
    std::unique_ptr<Table> create() {
        auto t = Table::create(dbf, {C("TAJ", 9), C("NEV", 25)});
        std::vector<QString> names = kOrdered;
        std::shuffle(names.begin(), names.end(), std::mt19937(852));
        for (size_t i = 0; i < names.size(); ++i)
            t->appendRow({QStringLiteral("%1").arg(900 - i, 9, 10, QChar('0')), names[i]});
        t->addTags(tags);
        return t;
    }
};

TEST_F(IndexTest, TagsMdxAndPartialSeekFollowTheCollation) {
    auto t = create();
    t->setActiveTag(QStringLiteral("Beteg2"));
    EXPECT_EQ(walk(*t, "NEV"), kOrdered);
    // The index file lists the keys in the same order, and a reopen takes them from there.
    const auto stored = dbf::mdx::readAll(mdx);
    ASSERT_EQ(stored.size(), 2u);
    std::vector<QString> fromFile;
    for (const auto& e : stored[0].entries)
        fromFile.push_back(dbf::cp852::decode(e.key).trimmed());
    EXPECT_EQ(fromFile, kOrdered);
    // Closing the table here makes the following open take the keys from the .mdx, which the
    // second walk then checks.
    t.reset();
    t = Table::open(dbf);
    t->setActiveTag(QStringLiteral("Beteg2"));
    EXPECT_EQ(walk(*t, "NEV"), kOrdered);

    // seekAll returns the record numbers of every key beginning with the encoded prefix, in tag
    // order; text(1) is the NEV column.
    const auto seek = [&](const char* prefix) {
        std::vector<QString> out;
        for (const uint32_t r : t->seekAll(QStringLiteral("Beteg2"), dbf::cp852::encode(QString::fromUtf8(prefix))))
            out.push_back(t->record(r).text(1));
        return out;
    };
    EXPECT_EQ(seek("Hegedűs "),
              (std::vector<QString>{QStringLiteral("Hegedűs Anna"), QStringLiteral("Hegedűs Ágnes")}));
    // "Nagy " matches Nagy because its stored key continues with padding blanks, while Nagyné has
    // n where the blank is.
    EXPECT_EQ(seek("Nagy "), (std::vector<QString>{QStringLiteral("Nagy"), QStringLiteral("Nagy Ödön")}));
    // Á and A are different bytes, so the prefix Á leaves out every name beginning with A.
    EXPECT_EQ(seek("Á"), (std::vector<QString>{QStringLiteral("Ágyéki")}));
    EXPECT_TRUE(seek("x").empty());
}

// The grids' seek and their rows by position: deleted rows and the filter are skipped by the seek, while
// positions count every row of the active order.
TEST_F(IndexTest, SeekFirstAndPositionsFollowTheActiveOrder) {
    auto t = create();
    const QString tag = QStringLiteral("Beteg2");
    const auto seek = [&](const char* prefix) {
        // seekFirst returns record 0 when nothing matches, since record numbers start at 1; the
        // empty prefix matches the first key in the tag.
        const uint32_t r = t->seekFirst(tag, dbf::cp852::encode(QString::fromUtf8(prefix)));
        return r ? t->record(r).text(1) : QString();
    };
    EXPECT_EQ(seek("Nagy"), QStringLiteral("Nagy"));
    EXPECT_EQ(seek("Á"), QStringLiteral("Ágyéki"));
    EXPECT_EQ(seek(""), QStringLiteral("Agyi"));
    EXPECT_EQ(seek("Nagyx"), QString());
    EXPECT_EQ(seek("zzz"), QString());
    EXPECT_THROW(t->seekFirst(QStringLiteral("Nincs"), "A"), dbf::Error);

    // locate moves the cursor to the first row whose NEV equals the value; remove then marks that
    // row deleted, and seekFirst passes over it.
    ASSERT_TRUE(t->locate(QStringLiteral("NEV"), {QStringLiteral("Nagy")}));
    const uint32_t nagy = t->recNo();
    t->remove();
    EXPECT_EQ(seek("Nagy"), QStringLiteral("Nagy Ödön")) << "a deleted row is skipped";
    // The filter's :1 takes the first listed value, and it applies only once setFiltered(true) is
    // called.
    t->setFilter(QStringLiteral("NEV <> :1"), {QStringLiteral("Nagy Ödön")});
    t->setFiltered(true);
    EXPECT_EQ(seek("Nagy"), QStringLiteral("Nagyné")) << "so is a row the filter hides";
    t->setFiltered(false);

    // Positions in the tag's order count the deleted row too; without a tag they are record numbers.
    t->setActiveTag(tag);
    // recordCount still counts the deleted row, so positions run over all 18 names in kOrdered.
    const uint32_t n = t->recordCount();
    ASSERT_EQ(n, kOrdered.size());
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t r = t->recnoAtPosition(p);
        EXPECT_EQ(t->record(r).text(1), kOrdered[p]);
        EXPECT_EQ(t->positionOf(r), p);
    }
    // Nagy is at index 6 of kOrdered, and the deleted row keeps its place.
    EXPECT_EQ(t->positionOf(nagy), 6u);
    // Position n is past the end and gives record 0; record 0 and n + 1 lie outside 1..n and have
    // no position.
    EXPECT_EQ(t->recnoAtPosition(n), 0u);
    EXPECT_EQ(t->positionOf(0), std::nullopt);
    EXPECT_EQ(t->positionOf(n + 1), std::nullopt);
    t->setActiveTag(QString());
    // With no active tag, the record number is the position plus one, so position 4 is record 5.
    EXPECT_EQ(t->recnoAtPosition(4), 5u);
    EXPECT_EQ(t->positionOf(5), 4u);
}

TEST_F(IndexTest, FieldFlagMarksOnlyFieldsWithATagOfTheirOwn) {
    auto t = Table::create(dbf, {C("TAJ", 9), C("NEV", 25), C("IDOSZAK", 7)});
    // Builds a digit string from header byte 28 followed by byte 31 of each of the three field
    // descriptors.
    const auto flags = [&] {
        const QByteArray b = testsupport::readFile(dbf);
        QString out = QString::number(int(b[28]));
        for (int field = 0; field < 3; ++field)
            out += QString::number(int(b[32 + 32 * field + 31]));
        return out;
    };
    t->addTags({{QStringLiteral("T1"), QStringLiteral("upper(nev)")},
                {QStringLiteral("T2"), QStringLiteral("Taj+Idoszak")},
                {QStringLiteral("T3"), QStringLiteral(" idoszak ")}});
    // 1001: the table flag is set and only IDOSZAK is flagged. " idoszak " is a bare field name
    // once blanks are trimmed, while upper(nev) and Taj+Idoszak are expressions.
    EXPECT_EQ(flags(), QStringLiteral("1001"));
    t->addTag(QStringLiteral("T4"), QStringLiteral("TAJ"));
    EXPECT_EQ(flags(), QStringLiteral("1101"));
    t.reset();
    // After reopening, schema() reports each field's indexed bit as read from byte 31 of its
    // descriptor.
    t = Table::open(dbf); // read back from the header as written
    EXPECT_TRUE(t->schema().at(0).indexed);
    EXPECT_FALSE(t->schema().at(1).indexed);
    t->dropAllTags();
    EXPECT_EQ(flags(), QStringLiteral("0000"));
}

// Captures the engine's log lines while it lives.
class LogCapture {
public:
    // A handler passed to qInstallMessageHandler must convert to a plain function pointer and
    // cannot capture, so it appends to static storage; each capture clears that storage, and the
    // destructor restores the handler it replaced.
    LogCapture() {
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    // Matches the phrase the engine logs when it rebuilds a tag's keys from the rows rather than
    // taking them from the .mdx.
    bool saysRebuilt() const { return lines().join(u'\n').contains(QStringLiteral("rebuilt from the rows")); }

private:
    QtMessageHandler m_previous;
};

// Reads four bytes at the offset as a little-endian unsigned 32-bit value.
uint32_t u32(const QByteArray& b, qsizetype at) {
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8 | uint32_t(uchar(b[at + 2])) << 16 |
           uint32_t(uchar(b[at + 3])) << 24;
}

TEST_F(IndexTest, OpenTakesAConsistentMdxAndRebuildsAnyOther) {
    // The first tag's only leaf: its header page is the first tag table entry, its root the leaf.
    const auto firstLeaf = [](const QByteArray& b) { return qsizetype(u32(b, qsizetype(u32(b, 544)) * 512)) * 512; };
    const auto itemLength = [](const QByteArray& b) {
        // The low 16 bits at offset 18 of the tag header page give the size of one leaf entry;
        // leaf entries start 8 bytes into the leaf.
        return qsizetype(u32(b, qsizetype(u32(b, 544)) * 512 + 18) & 0xFFFF);
    };
    // Each case starts from freshly created files, damages them, and states whether the next open
    // must rebuild the keys from the rows.
    struct Case {
        const char* what;
        std::function<void(IndexTest&)> damage;
        bool rebuilt;
    } cases[] = {
        {"written after the last change", [](IndexTest&) {}, false},
        {"rows edited by another program",
         [](IndexTest& f) {
             QByteArray b = testsupport::readFile(f.dbf);
             // Changes the row's bytes in the .dbf without touching the .mdx, so the stored keys
             // no longer match the data.
             b.replace(b.indexOf("Agyi "), 4, "Zzzz");
             testsupport::writeFile(f.dbf, b);
         },
         true},
        {"a row appended by another program",
         [](IndexTest& f) {
             const QByteArray index = testsupport::readFile(f.mdx);
             auto t = Table::open(f.dbf);
             // Dropping the tags lets the append leave the .mdx alone; restoring byte 28 and the
             // saved index file leaves an index one row short of the table.
             t->dropAllTags();
             t->appendRow({QStringLiteral("000000001"), QStringLiteral("Aba")});
             t.reset();
             QByteArray b = testsupport::readFile(f.dbf);
             b[28] = 1; // the flag back and the old .mdx in place
             testsupport::writeFile(f.dbf, b);
             testsupport::writeFile(f.mdx, index);
         },
         true},
        {"two entries swapped in a leaf, stamp intact",
         [firstLeaf, itemLength](IndexTest& f) {
             QByteArray b = testsupport::readFile(f.mdx);
             const qsizetype leaf = firstLeaf(b);
             const qsizetype length = itemLength(b);
             const QByteArray first = b.mid(leaf + 8, length);
             b.replace(leaf + 8, length, b.mid(leaf + 8 + length, length));
             b.replace(leaf + 8 + length, length, first);
             testsupport::writeFile(f.mdx, b);
         },
         true},
        {"an entry lost in a leaf, stamp intact",
         [firstLeaf, itemLength](IndexTest& f) {
             QByteArray b = testsupport::readFile(f.mdx);
             const qsizetype leaf = firstLeaf(b);
             // Only the low byte of the leaf's entry count is rewritten, which is enough while the
             // count is below 256.
             const uint32_t count = u32(b, leaf) - 1;
             b[leaf] = char(count);
             b.replace(leaf + 8 + qsizetype(count) * itemLength(b), 4, QByteArray(4, '\0')); // leaf mark
             testsupport::writeFile(f.mdx, b);
         },
         true},
        {"another table's index",
         [](IndexTest& f) {
             QByteArray b = testsupport::readFile(f.mdx);
             // Overwrites bytes 4-19, the field that mdx::write fills with the table's base name
             // in the last case.
             b.replace(4, 16, QByteArray("ORVOS").leftJustified(16, '\0'));
             testsupport::writeFile(f.mdx, b);
         },
         true},
        {"another language driver",
         [](IndexTest& f) {
             QByteArray b = testsupport::readFile(f.mdx);
             // Byte 31 now differs from the language driver the table was created with.
             b[31] = 0x1B;
             testsupport::writeFile(f.mdx, b);
         },
         true},
        {"written by another program in byte order",
         [](IndexTest& f) {
             // Writes a well-formed .mdx holding the true keys, sorted by raw byte comparison
             // instead of the collation, so only the order is wrong.
             auto t = Table::open(f.dbf);
             std::vector<dbf::mdx::TagData> data(2);
             for (size_t i = 0; i < 2; ++i) {
                 const dbf::KeyExpression* expr = t->tagExpression(f.tags[i].name);
                 data[i].definition = {f.tags[i].name, f.tags[i].expression, dbf::KeyType::Character, expr->length()};
                 for (uint32_t r = 1; r <= t->recordCount(); ++r)
                     data[i].entries.push_back({expr->evaluate(t->record(r)), 0, r});
                 std::sort(data[i].entries.begin(), data[i].entries.end(),
                           [](const auto& a, const auto& b) { return a.key < b.key; });
             }
             t.reset();
             dbf::mdx::write(f.mdx, QStringLiteral("Beteg"), data);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroying the table from create() writes both files, and the damage then runs against
        // the closed files.
        create().reset();
        c.damage(*this);
        const QByteArray before = testsupport::readFile(mdx);
        LogCapture log;
        auto t = Table::open(dbf);
        // ensureTags returns false when every listed tag already exists, whether it was read from
        // the file or rebuilt.
        EXPECT_FALSE(t->ensureTags(tags)) << "both tags come from the file";
        EXPECT_EQ(log.saysRebuilt(), c.rebuilt) << log.lines().join(u'\n').toStdString();
        t->setActiveTag(QStringLiteral("Beteg2"));
        std::vector<QString> expected = walk(*t, "NEV");
        std::vector<QString> sorted = expected;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return dbf::collation::compareText(a, b) < 0; });
        // Whichever path the open took, the walk must be sorted by compareText and reach every
        // record, including an appended one.
        EXPECT_EQ(expected, sorted);
        EXPECT_EQ(expected.size(), t->recordCount());
        t.reset();
        // A rebuilt index is written anew on close, so the next open takes it; a good one is left alone.
        if (!c.rebuilt) {
            EXPECT_EQ(testsupport::readFile(mdx), before);
        }
        // Constructing again clears the shared lines, so only the second open's messages are
        // checked.
        LogCapture again;
        t = Table::open(dbf);
        EXPECT_FALSE(again.saysRebuilt()) << again.lines().join(u'\n').toStdString();
    }
}

// Damage that leaves the .mdx unreadable or short of tags makes ensureTags add them again and
// return true; the order is still right and the file is rewritten with both tags.
TEST_F(IndexTest, UnreadableOrMissingTagsAreAddedAgain) {
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"truncated", [](QByteArray& b) { b.truncate(b.size() / 2); }},
        {"cut inside the header", [](QByteArray& b) { b.truncate(1000); }},
        {"garbage", [](QByteArray& b) { b.fill('x'); }},
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"a tag missing", [](QByteArray& b) { b[28] = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        create().reset();
        QByteArray b = testsupport::readFile(mdx);
        c.damage(b);
        testsupport::writeFile(mdx, b);
        auto t = Table::open(dbf);
        EXPECT_TRUE(t->ensureTags(tags));
        ASSERT_EQ(t->tags().size(), 2u);
        t->setActiveTag(QStringLiteral("Beteg2"));
        EXPECT_EQ(walk(*t, "NEV"), kOrdered);
        EXPECT_EQ(dbf::mdx::readTags(mdx).size(), 2u) << "written anew";
    }
}

TEST_F(IndexTest, FailedIndexWriteKeepsTheOldFile) {
    create().reset();
    auto t = Table::open(dbf);
    // The append leaves the .mdx out of date, so writeMdx has something to write.
    t->appendRow({QStringLiteral("000000001"), QStringLiteral("Aba")});
    const QByteArray old = testsupport::readFile(mdx);
    namespace faults = dbf::durable::faults;
    bool written = false;
    // Failing the 1st, 2nd, and later writes in turn covers every write step; the old file must
    // survive each failure with no temporary file left, until a run gets through within 49
    // attempts.
    for (long long n = 1; !written && n < 50; ++n) {
        faults::arm(faults::writes() + n, faults::Mode::Fail);
        try {
            t->writeMdx();
            written = true;
        } catch (const dbf::Error&) {
            EXPECT_EQ(testsupport::readFile(mdx), old) << n;
            EXPECT_FALSE(QFile::exists(mdx + QStringLiteral(".tmp"))) << n;
        }
        faults::disarm();
    }
    ASSERT_TRUE(written);
    const dbf::mdx::Reader reader(mdx);
    ASSERT_TRUE(reader.stamp().has_value());
    // The stamp in the new file records the current row count, 19 after the append.
    EXPECT_EQ(reader.stamp()->recordCount, t->recordCount());
}

TEST(OrderedIndex, AdoptsOnlyTheExactIndexOrder) {
    // Keys of records 1..4: "b", "a", "b", "c" -> order 2, 1, 3, 4.
    dbf::OrderedIndex index(1);
    index.reserveRecords(4);
    const char keys[] = "babc";
    for (uint32_t r = 1; r <= 4; ++r)
        *index.keyOf(r) = keys[r - 1];
    const struct {
        std::vector<uint32_t> order;
        bool taken;
    } cases[] = {
        {{2, 1, 3, 4}, true},  {{2, 3, 1, 4}, false}, // equal keys by record number
        {{2, 1, 3}, false},    {{2, 1, 3, 4, 4}, false}, {{2, 1, 1, 4}, false},
        {{0, 1, 3, 4}, false}, {{2, 1, 3, 5}, false},    {{1, 2, 3, 4}, false},
    };
    // adopt accepts only a list holding each of records 1..4 exactly once, sorted by key with ties
    // broken by record number; a rejected list leaves the index empty.
    for (const auto& c : cases) {
        EXPECT_EQ(index.adopt(c.order, 4), c.taken);
        EXPECT_EQ(index.size(), c.taken ? 4u : 0u);
    }
    ASSERT_TRUE(index.adopt({2, 1, 3, 4}, 4));
    index.reserveRecords(5);
    *index.keyOf(5) = 'a';
    index.insert(5);
    std::vector<uint32_t> order;
    index.forEach([&](uint32_t r) { order.push_back(r); });
    // Record 5 with key a comes after record 2 (same key, lower number) and before record 1 (key
    // b).
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 5, 1, 3, 4}));
}

TEST(OrderedIndex, PositionsFollowTheOrderThroughSplitsAndErases) {
    // Enough entries, inserted one by one, to split blocks; then erases that empty some of them.
    dbf::OrderedIndex index(2);
    constexpr uint32_t kCount = 5000;
    index.reserveRecords(kCount);
    std::mt19937 rng(8);
    std::vector<uint32_t> recnos(kCount);
    for (uint32_t r = 1; r <= kCount; ++r) {
        // Keys 0..699 are stored high byte first, so byte order equals numeric order; 5000 rows
        // over 700 keys give many ties.
        const uint32_t key = rng() % 700;
        index.keyOf(r)[0] = char(key >> 8);
        index.keyOf(r)[1] = char(key & 0xFF);
        recnos[r - 1] = r;
    }
    std::shuffle(recnos.begin(), recnos.end(), rng);
    // For every position, checks that posAt and at give the record forEach lists there, and that
    // find plus rank lead back to the same position.
    const auto check = [&index](const char* when) {
        std::vector<uint32_t> order;
        index.forEach([&](uint32_t r) { order.push_back(r); });
        ASSERT_EQ(order.size(), index.size()) << when;
        for (size_t p = 0; p < order.size(); ++p) {
            ASSERT_EQ(index.at(index.posAt(p)), order[p]) << when << " at " << p;
            dbf::OrderedIndex::Pos pos;
            ASSERT_TRUE(index.find(order[p], pos)) << when;
            ASSERT_EQ(index.rank(pos), p) << when;
        }
    };
    // Positions asked for between the inserts are counted again only from the blocks that changed.
    for (size_t i = 0; i < recnos.size(); ++i) {
        index.insert(recnos[i]);
        if (i % 1250 == 0)
            check("between inserts");
    }
    check("after inserts");
    // Erase a long run of the order so that whole blocks go, and scattered rows elsewhere.
    std::vector<uint32_t> order;
    index.forEach([&](uint32_t r) { order.push_back(r); });
    // Removes 1600 consecutive entries, enough to empty whole blocks, and then every 7th entry
    // from position 3000, checking after each 100 erases.
    for (size_t p = 1000; p < 2600; ++p)
        index.erase(order[p]);
    for (size_t p = 3000, n = 1; p < order.size(); p += 7, ++n) {
        index.erase(order[p]);
        if (n % 100 == 0)
            check("between erases");
    }
    check("after erases");
    // build reorders all 5000 records from their keys, and check compares the result with the same
    // invariants.
    index.build(kCount);
    check("after a build");
}

} // namespace
