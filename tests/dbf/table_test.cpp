/*
 * Exercises dbf::Table end to end on files in a temporary directory. The tests cover values
 * written and read back, values refused when they don't fit, and tags that order the cursor,
 * follow edits, are saved to the .mdx and come back on reopen. They also cover delete, pack and
 * empty; locate and lookup; filters; copying with appendAll; the file lock; cancel and bookmarks;
 * and files left by other writers, truncated or garbage. The TableTest fixture's people() creates
 * Beteg.dbf with four rows, and walk collects one field's text in cursor order.
 */
#include "dbf/error.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <QProcess>
#include <gtest/gtest.h>

using dbf::FieldDef;
using dbf::FieldType;
using dbf::Table;

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Starts from first() and stops at eof, so the list follows the active tag and filter.
std::vector<QString> walk(Table& t, const char* field) {
    std::vector<QString> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(t.text(QString::fromLatin1(field)));
    return out;
}

class TableTest : public ::testing::Test {
protected:
    // Each test gets its own directory, so the files one test leaves never reach another.
    testsupport::TempDir dir;
    std::unique_ptr<Table> people() {
        // TAJ C(9), NEV C(25), SZULI a date and FT N(10,2). The third row has a null date and 0,
        // which gives the blank-date cases used later.
        auto t = Table::create(dir.file("Beteg.dbf"), {C("TAJ", 9), C("NEV", 25), D("SZULI"), N("FT", 10, 2)});
        const struct {
            const char *taj, *nev;
            QDate born;
            double ft;
        } rows[] = {{"123456788", "Zoltán Péter", QDate(1950, 2, 28), 10.5},
                    {"111111110", "Ádám Éva", QDate(1944, 2, 29), -3},
                    {"222222220", "Ödön Ágnes", QDate(), 0},
                    {"333333330", "Oszkár Béla", QDate(1960, 12, 31), 1234567.89}};
        // Values go by field position.
        for (const auto& r : rows)
            t->appendRow({QString::fromLatin1(r.taj), QString::fromUtf8(r.nev), r.born, r.ft});
        return t;
    }
};

TEST_F(TableTest, ValuesRoundTripThroughTheFile) {
    // The table is closed at once, because a second open of a file that is still open is refused,
    // as shown further down.
    people().reset();
    auto t = Table::open(dir.file("BETEG.DBF")); // file names match without regard to case
    ASSERT_EQ(t->recordCount(), 4u);
    t->first();
    EXPECT_EQ(t->text(u"nev"), QStringLiteral("Zoltán Péter"));
    EXPECT_EQ(t->date(u"Szuli"), QDate(1950, 2, 28));
    EXPECT_DOUBLE_EQ(t->number(u"FT"), 10.5);
    t->next();
    EXPECT_EQ(t->value(u"NEV").toString(), QStringLiteral("Ádám Éva"));
    // The text of a date field is written as yyyy.MM.dd.
    EXPECT_EQ(t->text(u"SZULI"), QStringLiteral("1944.02.29"));
    EXPECT_DOUBLE_EQ(t->value(u"FT").toDouble(), -3.0);
    t->next();
    EXPECT_TRUE(t->value(u"SZULI").isNull());
    EXPECT_TRUE(t->isBlank(u"szuli"));
    EXPECT_EQ(t->text(u"SZULI"), QString());
    t->next();
    // raw(3) gives the stored characters of FT, and 1234567.89 fills all ten places of N(10,2).
    EXPECT_EQ(t->record(4).raw(3), "1234567.89");
    EXPECT_THROW(t->value(u"NOPE"), dbf::Error);
}

TEST_F(TableTest, ValuesThatDoNotFitAreRefusedAndNothingIsWritten) {
    auto t = people();
    const QByteArray before = testsupport::readFile(dir.file("Beteg.dbf"));
    t->first();
    // 12345678.5 written with two decimals is 12345678.50, which is 11 characters.
    EXPECT_THROW(t->setValue(u"FT", 12345678.5), dbf::Error); // 11 characters in a N(10,2)
    // Ten characters do not fit C(9).
    EXPECT_THROW(t->setValue(u"TAJ", QStringLiteral("1234567890")), dbf::Error);
    // 2023 is not a leap year, so this day does not exist.
    EXPECT_THROW(t->setValue(u"SZULI", QStringLiteral("2023.02.29")), dbf::Error);
    // After the refused values and the cancel, the file must be byte for byte as it was.
    t->cancel();
    EXPECT_EQ(testsupport::readFile(dir.file("Beteg.dbf")), before);
    // The double nearest 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. The expected 1.01 comes from rounding the decimal form.
    t->setValue(u"FT", 1.005);                        // rounded on its decimal value: 1.01
    t->setValue(u"TAJ", QStringLiteral("12345    ")); // trailing blanks are not content
    t->post();
    // The number is right-aligned in ten places: six blanks, then 1.01.
    EXPECT_EQ(t->record(1).raw(3), "      1.01");
    EXPECT_EQ(t->text(u"TAJ"), QStringLiteral("12345"));
}

TEST_F(TableTest, TagsOrderTheCursorAndFollowEveryWrite) {
    auto t = people();
    t->addTag(QStringLiteral("Beteg1"), QStringLiteral("TAJ"));
    t->addTag(QStringLiteral("Beteg2"), QStringLiteral("Nev"));
    // Tag names match without regard to case, and activeTag reports the name in upper case.
    t->setActiveTag(QStringLiteral("beteg2"));
    EXPECT_EQ(t->activeTag(), QStringLiteral("BETEG2"));
    // Ödön comes after Oszkár, so Ö is not ordered as a plain O.
    EXPECT_EQ(walk(*t, "NEV"), (std::vector<QString>{QStringLiteral("Ádám Éva"), QStringLiteral("Oszkár Béla"),
                                                     QStringLiteral("Ödön Ágnes"), QStringLiteral("Zoltán Péter")}));
    // An edit moves the row to its new place; an append lands in order.
    ASSERT_TRUE(t->locate(QStringLiteral("TAJ"), {QStringLiteral("123456788")}));
    // Renaming Zoltán Péter to Bali Ede moves the row from the end to the middle of the NEV order.
    t->setValue(u"NEV", QStringLiteral("Bali Ede"));
    t->post();
    // Only TAJ and NEV are given here, and the row still lands first in NEV order.
    t->appendRow({QStringLiteral("444444440"), QStringLiteral("Aba Ottó")});
    EXPECT_EQ(walk(*t, "NEV"),
              (std::vector<QString>{QStringLiteral("Aba Ottó"), QStringLiteral("Ádám Éva"), QStringLiteral("Bali Ede"),
                                    QStringLiteral("Oszkár Béla"), QStringLiteral("Ödön Ágnes")}));
    t->last();
    EXPECT_EQ(t->text(u"NEV"), QStringLiteral("Ödön Ágnes"));
    t->prior();
    EXPECT_EQ(t->text(u"NEV"), QStringLiteral("Oszkár Béla"));
    // With no tag the cursor goes in record order, so the first appended row comes first.
    t->setActiveTag(QString());
    EXPECT_EQ(walk(*t, "TAJ").front(), QStringLiteral("123456788"));
    EXPECT_THROW(t->setActiveTag(QStringLiteral("Beteg9")), dbf::Error);

    // Tags come back from the .mdx on the next open, rebuilt from the rows.
    t.reset();
    // The tags are read back in the order they were added, and each keeps its expression as it was
    // written (Nev, not upper-cased).
    t = Table::open(dir.file("Beteg.dbf"));
    ASSERT_EQ(t->tags().size(), 2u);
    EXPECT_EQ(t->tags()[1].expression, QStringLiteral("Nev"));
    t->setActiveTag(QStringLiteral("Beteg1"));
    EXPECT_EQ(walk(*t, "TAJ"), (std::vector<QString>{QStringLiteral("111111110"), QStringLiteral("123456788"),
                                                     QStringLiteral("222222220"), QStringLiteral("333333330"),
                                                     QStringLiteral("444444440")}));
    // 2222 is matched as a leading part of the key and matches only 222222220.
    EXPECT_EQ(t->seekAll(QStringLiteral("Beteg1"), "2222").size(), 1u);
    EXPECT_EQ(t->level(), 4);
    t->dropAllTags();
    EXPECT_TRUE(t->tags().empty());
    EXPECT_TRUE(t->activeTag().isEmpty());
    // Dropping the last tag also removes the .mdx file.
    EXPECT_FALSE(QFile::exists(dir.file("Beteg.mdx")));
}

TEST_F(TableTest, IndexFileHoldsEveryKeyInTagOrder) {
    auto t = people();
    t->addTag(QStringLiteral("Beteg2"), QStringLiteral("upper(Nev)"));
    t->addTag(QStringLiteral("Szul"), QStringLiteral("szuli"));
    t->appendRow({QStringLiteral("444444440"), QStringLiteral("Aba Ottó"), QDate(1930, 1, 2)});
    // The .mdx is written out and then read back with mdx::readAll, so the check is on the file
    // itself, not on the table's memory.
    t->writeMdx();
    const auto tags = dbf::mdx::readAll(t->mdxPath());
    ASSERT_EQ(tags.size(), 2u);
    std::vector<uint32_t> order;
    std::vector<std::string> keys;
    for (const auto& e : tags[0].entries) {
        order.push_back(e.recno);
        keys.push_back(e.key);
    }
    // The keys are upper(Nev), and Aba Ottó, added last as row 5, comes first.
    EXPECT_EQ(order, (std::vector<uint32_t>{5, 2, 4, 3, 1})); // ABA, ÁDÁM, OSZKÁR, ÖDÖN, ZOLTÁN
    // Each stored key has to equal the expression evaluated on the row the entry points to.
    const dbf::KeyExpression expr(QStringLiteral("upper(Nev)"), t->schema());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(keys[i], expr.evaluate(t->record(order[i]))) << i;
    // Date keys: by day, the blank date first.
    std::vector<uint32_t> byDate;
    for (const auto& e : tags[1].entries)
        byDate.push_back(e.recno);
    // Row 3 has the blank date, then 1930 (row 5), 1944, 1950 and 1960.
    EXPECT_EQ(byDate, (std::vector<uint32_t>{3, 5, 2, 1, 4}));
}

TEST_F(TableTest, IndexFlagsFollowTheTags) {
    auto t = people();
    const auto flags = [&] {
        const QByteArray b = testsupport::readFile(dir.file("Beteg.dbf"));
        // Reads header byte 28 and byte 31 of the first 32-byte field descriptor, which starts at
        // offset 32. These are the file's index flag and the index flag of TAJ, the first field.
        return std::make_pair(int(uchar(b[28])), int(uchar(b[32 + 31])));
    };
    EXPECT_EQ(flags(), std::make_pair(0, 0));
    t->addTag(QStringLiteral("Beteg1"), QStringLiteral("taj"));
    // A tag on the first field sets both flags and creates the .mdx.
    EXPECT_EQ(flags(), std::make_pair(1, 1));
    EXPECT_TRUE(QFile::exists(dir.file("Beteg.mdx")));
    t->dropAllTags();
    EXPECT_EQ(flags(), std::make_pair(0, 0));
}

TEST_F(TableTest, DeletePackAndEmpty) {
    auto t = people();
    t->addTag(QStringLiteral("Beteg2"), QStringLiteral("NEV"));
    ASSERT_TRUE(t->locate(QStringLiteral("TAJ"), {QStringLiteral("111111110")}));
    // remove() only marks the row as deleted. recordCount still counts it, liveCount does not, and
    // the cursor moves on to the next row.
    t->remove();
    EXPECT_EQ(t->text(u"TAJ"), QStringLiteral("222222220")); // the next row becomes current
    EXPECT_EQ(t->recordCount(), 4u);
    EXPECT_EQ(t->liveCount(), 3u);
    EXPECT_EQ(walk(*t, "TAJ").size(), 3u);
    EXPECT_FALSE(t->locate(QStringLiteral("TAJ"), {QStringLiteral("111111110")}));
    // headerLength + recordLength is the first byte of record 2, which holds the deletion mark;
    // that is '*' for the removed row 111111110.
    EXPECT_EQ(testsupport::readFile(dir.file("Beteg.dbf"))[t->header().headerLength + t->header().recordLength], '*');

    // pack drops the marked row from the file, so the count falls to three.
    t->pack();
    EXPECT_EQ(t->recordCount(), 3u);
    t->setActiveTag(QStringLiteral("Beteg2"));
    // With Ádám Éva gone, Oszkár Béla is first in NEV order.
    EXPECT_EQ(walk(*t, "NEV").front(), QStringLiteral("Oszkár Béla"));
    t.reset();
    t = Table::open(dir.file("Beteg.dbf"));
    EXPECT_EQ(t->recordCount(), 3u);
    // Three records after the header, and one byte more for the end-of-file mark.
    EXPECT_EQ(testsupport::readFile(dir.file("Beteg.dbf")).size(),
              t->header().headerLength + 3 * t->header().recordLength + 1);

    // empty() removes every row; the reopen checks that the file holds none.
    t->empty();
    EXPECT_TRUE(t->isEmpty());
    EXPECT_TRUE(t->eof());
    t.reset();
    EXPECT_EQ(Table::open(dir.file("Beteg.dbf"))->recordCount(), 0u);
}

TEST_F(TableTest, LocateExactPartialAndCaseInsensitive) {
    auto t = people();
    struct Case {
        const char* fields;
        std::vector<QVariant> values;
        dbf::LocateOptions options;
        const char* found; // TAJ of the row, or nullptr
    } cases[] = {
        {"TAJ", {QStringLiteral("333333330")}, 0, "333333330"},
        {"nev", {QStringLiteral("Ödön")}, 0, nullptr},
        {"nev", {QStringLiteral("Ödön")}, int(dbf::LocateOption::PartialKey), "222222220"},
        {"nev", {QStringLiteral("ödön ágnes")}, 0, nullptr},
        {"nev", {QStringLiteral("ödön ágnes")}, int(dbf::LocateOption::CaseInsensitive), "222222220"},
        {"nev",
         {QStringLiteral("OSZK")},
         int(dbf::LocateOption::CaseInsensitive) | int(dbf::LocateOption::PartialKey),
         "333333330"},
        {"TAJ;SZULI", {QStringLiteral("111111110"), QDate(1944, 2, 29)}, 0, "111111110"},
        {"TAJ;SZULI", {QStringLiteral("111111110"), QStringLiteral("1944.02.28")}, 0, nullptr},
        {"Szuli", {QVariant()}, 0, "222222220"},
        {"FT", {1234567.89}, 0, "333333330"},
    };
    for (const auto& c : cases) {
        // Each case starts from the first row.
        t->first();
        const bool found = t->locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.found != nullptr) << c.fields << " " << c.values[0].toString().toStdString();
        if (found && c.found) {
            EXPECT_EQ(t->text(u"TAJ"), QString::fromLatin1(c.found));
        }
    }
    EXPECT_EQ(t->lookup(QStringLiteral("TAJ"), {QStringLiteral("123456788")}, QStringLiteral("NEV")).toString(),
              QStringLiteral("Zoltán Péter"));
    EXPECT_TRUE(t->lookup(QStringLiteral("TAJ"), {QStringLiteral("000000000")}, QStringLiteral("NEV")).isNull());
    // Two field names given with a single value are refused.
    EXPECT_THROW(t->locate(QStringLiteral("TAJ;NEV"), {QStringLiteral("1")}), dbf::Error);
}

TEST_F(TableTest, FilterSwitchesOnAndOffAndKeepsItsText) {
    auto t = people();
    // The string '1945.01.01' is compared as a date, and szuli=null takes the row with the blank
    // date.
    t->setFilter(QStringLiteral("szuli>='1945.01.01' or szuli=null"));
    // Setting a filter does not apply it until setFiltered(true).
    EXPECT_EQ(walk(*t, "TAJ").size(), 4u); // set, not switched on
    t->setFiltered(true);
    // Only the 1944 row fails both tests.
    EXPECT_EQ(walk(*t, "TAJ"), (std::vector<QString>{QStringLiteral("123456788"), QStringLiteral("222222220"),
                                                     QStringLiteral("333333330")}));
    t->setFiltered(false);
    EXPECT_EQ(t->filter(), QStringLiteral("szuli>='1945.01.01' or szuli=null"));
    EXPECT_EQ(walk(*t, "TAJ").size(), 4u);
    t->setFilter(QStringLiteral("taj='nothing'"));
    t->setFiltered(true);
    // When no row passes, the table is empty and eof and bof hold at once.
    EXPECT_TRUE(t->isEmpty());
    EXPECT_TRUE(t->eof() && t->bof());
    // An unknown field name is refused when the filter is set.
    EXPECT_THROW(t->setFilter(QStringLiteral("nosuchfield='x'")), dbf::Error);
}

TEST_F(TableTest, AppendAllCopiesRowsByFieldPosition) {
    auto src = people();
    src->first();
    // Removes the first row (Zoltán Péter), so the copy must leave it out.
    src->remove();
    // The names differ and the widths are larger; appendAll matches fields by position, not by
    // name.
    auto dst = Table::create(dir.file("Copy.dbf"), {C("T", 9), C("N", 30), D("S"), N("F", 12, 2)});
    dst->addTag(QStringLiteral("N1"), QStringLiteral("T"));
    dst->appendAll(*src);
    EXPECT_EQ(dst->recordCount(), 3u); // deleted rows stay behind
    dst.reset();
    dst = Table::open(dir.file("Copy.dbf"));
    dst->setActiveTag(QStringLiteral("N1"));
    dst->first();
    // In the T order the first row is 111111110, Ádám Éva.
    EXPECT_EQ(dst->text(u"N"), QStringLiteral("Ádám Éva"));
    EXPECT_EQ(dst->date(u"S"), QDate(1944, 2, 29));
    EXPECT_DOUBLE_EQ(dst->number(u"F"), -3);

    // A value that does not fit the target refuses the whole append and leaves the table as it was.
    auto narrow = Table::create(dir.file("Narrow.dbf"), {C("T", 9), C("N", 30), D("S"), N("F", 4, 2)});
    // The one-row table gives a known state, and its bytes must stay the same after the refused
    // append.
    narrow->appendRow({QStringLiteral("x")});
    const QByteArray before = testsupport::readFile(dir.file("Narrow.dbf"));
    // The append is refused as a whole: the row count and the file's bytes stay as they were.
    EXPECT_THROW(narrow->appendAll(*src), dbf::Error); // 1234567.89 in N(4,2)
    EXPECT_EQ(narrow->recordCount(), 1u);
    EXPECT_EQ(testsupport::readFile(dir.file("Narrow.dbf")), before);
}

TEST_F(TableTest, SecondOpenIsRefusedInThisAndInAnotherProcess) {
    auto t = people();
    // Both a second open and a create over the open file are refused from this same process.
    EXPECT_THROW(Table::open(dir.file("Beteg.dbf")), dbf::Error);
    EXPECT_THROW(Table::create(dir.file("Beteg.dbf"), {C("X", 1)}), dbf::Error);
    // flock(1) from util-linux tries the same lock from another process.
    const int code = QProcess::execute(QStringLiteral("flock"),
                                       {QStringLiteral("-n"), dir.file("Beteg.dbf"), QStringLiteral("true")});
    // QProcess::execute returns a negative value when flock cannot be run, and the check is
    // skipped then. With -n, flock gives a nonzero exit while the lock is held.
    if (code >= 0) {
        EXPECT_NE(code, 0);
    }
    t.reset();
    // Closing the table releases the lock.
    EXPECT_NO_THROW(Table::open(dir.file("Beteg.dbf")));
}

TEST_F(TableTest, EditCancelAndBookmarks) {
    auto t = people();
    t->first();
    t->next();
    // The bookmark is taken on row 2, Ádám Éva.
    const uint32_t mark = t->bookmark();
    t->setValue(u"NEV", QStringLiteral("Changed"));
    t->cancel();
    EXPECT_EQ(t->text(u"NEV"), QStringLiteral("Ádám Éva"));
    t->last();
    ASSERT_TRUE(t->gotoBookmark(mark));
    EXPECT_EQ(t->text(u"TAJ"), QStringLiteral("111111110"));
    // A cancelled append adds no row, neither in the table nor in the file that is read after
    // reopen.
    t->append();
    t->setValue(u"TAJ", QStringLiteral("999"));
    t->cancel();
    EXPECT_EQ(t->recordCount(), 4u);
    t.reset();
    EXPECT_EQ(Table::open(dir.file("Beteg.dbf"))->recordCount(), 4u);
}

// Files as other dBase writers leave them.
TEST(TableForeignFiles, ReadsWhatIsThere) {
    testsupport::TempDir dir;
    using testsupport::RawDbf;
    // Every case uses these three fields and the same three rows. Row 2 pads N and D with NUL
    // bytes, and row 3 has N full of stars and D all zeros.
    const std::vector<testsupport::RawField> fields = {{"NAME", 'C', 6}, {"N", 'N', 5, 1}, {"D", 'D', 8}};
    const std::string row1 = std::string("\x81lo   ", 6) + " 12.5" + "20000229";
    const std::string row2 = std::string("abc   ") + std::string("\0\0\0\0\0", 5) + std::string(8, '\0');
    const std::string row3 = std::string("xyz   ") + "*****" + "00000000";
    struct Case {
        const char* what;
        RawDbf raw;
        int rows;
    };
    std::vector<Case> cases;
    {
        RawDbf r;
        r.fields = fields;
        r.rows = {row1, row2, row3};
        cases.push_back({"dBase III, no driver", r, 3});
        // Each case builds on the settings of the one before: the version byte, header padding,
        // missing 0x1A, missing 0x0D, and a declared count below or above the real rows. In every
        // case three rows are expected, whatever the header's count says.
        r.version = 0x83;
        r.headerPadding = 263;
        r.eofByte = false;
        cases.push_back({"memo version, padded header, no 0x1A", r, 3});
        r.version = 0x8B;
        r.terminator = false;
        r.headerPadding = 0;
        cases.push_back({"no 0x0D", r, 3});
        r.terminator = true;
        r.declaredCount = 2;
        cases.push_back({"count below the rows", r, 3});
        r.declaredCount = 9;
        cases.push_back({"count above the rows", r, 3});
    }
    for (const auto& c : cases) {
        const QString path = dir.file(QStringLiteral("f.dbf"));
        testsupport::writeFile(path, c.raw.bytes());
        auto t = Table::open(path);
        ASSERT_EQ(int(t->recordCount()), c.rows) << c.what;
        t->first();
        EXPECT_EQ(t->text(u"name"), QStringLiteral("ülo")) << c.what;
        EXPECT_DOUBLE_EQ(t->number(u"n"), 12.5) << c.what;
        EXPECT_EQ(t->date(u"d"), QDate(2000, 2, 29)) << c.what;
        t->next();
        // Fields padded with NUL bytes read as null.
        EXPECT_TRUE(t->value(u"n").isNull()) << c.what;
        EXPECT_TRUE(t->value(u"d").isNull()) << c.what;
        t->next();
        EXPECT_TRUE(t->value(u"n").isNull()) << c.what; // overflow stars
        // A date of all zeros gives an invalid QDate.
        EXPECT_FALSE(t->date(u"d").isValid()) << c.what;
        EXPECT_EQ(t->text(u"NAME"), QStringLiteral("xyz")) << c.what;
    }
}

TEST(TableForeignFiles, TruncatedFileShowsItsWholeRowsAndTakesNoWrite) {
    testsupport::TempDir dir;
    testsupport::RawDbf r;
    r.fields = {{"A", 'C', 10}};
    r.rows = {"first", "second", "third"};
    QByteArray bytes = r.bytes();
    // Chopping seven bytes removes the 0x1A and the last 6 of the third row's ten characters,
    // which leaves two whole rows.
    bytes.chop(1 + 6); // lose the 0x1A and the end of the third row
    const QString path = dir.file("cut.dbf");
    testsupport::writeFile(path, bytes);
    auto t = Table::open(path);
    // A cut file opens read-only, shows its whole rows, refuses the append and is not written to
    // on close.
    EXPECT_TRUE(t->readOnly());
    ASSERT_EQ(t->recordCount(), 2u);
    t->last();
    EXPECT_EQ(t->text(u"A"), QStringLiteral("second"));
    EXPECT_THROW(t->appendRow({QStringLiteral("fourth")}), dbf::Error);
    t.reset();
    EXPECT_EQ(testsupport::readFile(path), bytes);
}

TEST(TableForeignFiles, GarbageGivesAClearError) {
    testsupport::TempDir dir;
    const QString path = dir.file("bad.dbf");
    // A file too short for a header, 64 'x' bytes and 40 NUL bytes all raise an Error whose
    // message names the file.
    for (const QByteArray& bytes : {QByteArray("short"), QByteArray(64, 'x'), QByteArray(40, '\0')}) {
        testsupport::writeFile(path, bytes);
        try {
            Table::open(path);
            ADD_FAILURE() << "opened garbage";
        } catch (const dbf::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.dbf"))) << e.what();
        }
    }
    EXPECT_THROW(Table::open(dir.file("none.dbf")), dbf::Error);
}

// Repeated keys come from the tag alone: runs of equal keys in the tag's order, deleted rows left out, and
// a NUL byte in any key told (a caller that trims blanks counts it as one; the tag does not).
TEST(TableRepeatedKeys, RunsOfEqualKeysWithoutDeletedRowsAndNulsTold) {
    testsupport::TempDir dir;
    testsupport::RawDbf raw;
    raw.fields = {{"K", 'C', 4}, {"N", 'C', 2}};
    // K is C(4) and N is C(2). Row 5 is written with a leading '*', so it is deleted, and b (rows
    // 2 and 5) has no run.
    raw.rows = {"ab  1 ", "b   2 ", "ab  3 ", "c   4 ", "*b   5 ", "ab  6 ", "c   7 ", "d   8 "};
    testsupport::writeFile(dir.file("Rep.dbf"), raw.bytes());
    {
        auto t = Table::open(dir.file("Rep.dbf"));
        t->addTag(QStringLiteral("Rep1"), QStringLiteral("K"));
        const Table::Repeats r = t->repeatedKeys(QStringLiteral("Rep1"));
        // Runs follow the tag's order, and each run lists its rows in ascending order.
        EXPECT_EQ(r.runs, (std::vector<std::vector<uint32_t>>{{1, 3, 6}, {4, 7}}));
        EXPECT_FALSE(r.nulInKeys);
        t->deleteRecord(3);
        t->deleteRecord(7);
        // With 3 and 7 deleted, ab keeps rows 1 and 6, and c is left with one row and so has no
        // run. The tag name matches without regard to case.
        EXPECT_EQ(t->repeatedKeys(QStringLiteral("rep1")).runs, (std::vector<std::vector<uint32_t>>{{1, 6}}));
        EXPECT_THROW(t->repeatedKeys(QStringLiteral("Rep9")), dbf::Error);
    }
    // Row 2 pads ab with NUL bytes instead of blanks, and row 3 is deleted.
    raw.rows = {"ab  1 ", std::string("ab\0\0", 4) + "2 ",
                std::string("*zz\0\0"
                            "3 ",
                            7)};
    testsupport::writeFile(dir.file("Nul.dbf"), raw.bytes());
    auto t = Table::open(dir.file("Nul.dbf"));
    t->addTag(QStringLiteral("Nul1"), QStringLiteral("K"));
    const Table::Repeats r = t->repeatedKeys(QStringLiteral("Nul1"));
    // ab padded with blanks and ab padded with NULs are different keys in the tag, so there is no
    // run, and nulInKeys reports the NUL.
    EXPECT_TRUE(r.runs.empty());
    EXPECT_TRUE(r.nulInKeys);
}

} // namespace
