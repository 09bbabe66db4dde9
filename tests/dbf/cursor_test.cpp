/*
 * Exercises the table cursor: locate with partial, exact, caseless, multi-field and numeric keys,
 * both in record order and in a tag's order, plus lookup of another field's value. It then checks
 * that every cursor move, filter change or tag change posts a pending edit or append that changed
 * a field and drops one that did not, leaving the table in Browse state.
 */
#include "dbf/error.h"
#include "dbf/table.h"
#include "support/tempdir.h"

#include <functional>
#include <gtest/gtest.h>

using dbf::Table;
using dbf::fields::C;
using dbf::fields::N;

namespace {

// Builds five rows in record order: 1 Nagyné, 2 Nagy, 3 Kiss, 4 Nagy Ede, 5 Ábel. All are from
// Pécs and aged 40 except Kiss. It then adds a tag NEV ordered by NEV+VAROS, which the tag-order
// cases rely on.
std::unique_ptr<Table> names(const testsupport::TempDir& dir) {
    auto t = Table::create(dir.file("Nevek.dbf"), {C("NEV", 12), C("VAROS", 8), N("KOR", 3)});
    for (const char* n : {"Nagyné", "Nagy", "Kiss", "Nagy Ede", "Ábel"})
        t->insertRecord({QString::fromUtf8(n), QStringLiteral("Pécs"), 40});
    // Field index 2 is KOR and record 3 is Kiss, so exactly one row holds 0 for the numeric cases.
    t->updateRecord(3, {{2, 0}}); // Kiss is 0 years old
    t->addTag(QStringLiteral("NEV"), QStringLiteral("NEV+VAROS"));
    return t;
}

TEST(Locate, PartialKeysExactKeysAndNumbers) {
    testsupport::TempDir dir;
    auto t = names(dir);
    using dbf::LocateOption;
    const int partial = int(LocateOption::PartialKey);
    const int caseless = int(LocateOption::CaseInsensitive);
    const struct {
        const char* fields;
        std::vector<QVariant> values;
        int options;
        uint32_t recno;          // in record order; 0: not found
        uint32_t inTagOrder = 0; // where the tag's order finds another row first
    } cases[] = {
        {"NEV", {QStringLiteral("Nagy ")}, partial, 2}, // the blank is part of the key: not Nagyné
        {"NEV", {QStringLiteral("Nagy E")}, partial, 4},
        {"NEV", {QStringLiteral("Nagy")}, partial, 1, 2},
        {"NEV", {QStringLiteral("nagy e")}, partial | caseless, 4},
        {"NEV", {QStringLiteral("Nagy ")}, 0, 2}, // an exact key ignores trailing blanks
        {"NEV", {QStringLiteral("nagy")}, caseless, 2},
        {"NEV", {QStringLiteral("Nag")}, 0, 0},
        {"NEV;VAROS", {QStringLiteral("Kiss"), QStringLiteral("Pécs")}, 0, 3},
        {"NEV;VAROS", {QStringLiteral("Kiss"), QStringLiteral("Pápa")}, 0, 0},
        {"KOR", {QStringLiteral("abc")}, 0, 0}, // not a number: no row, not the one holding 0
        {"KOR", {QStringLiteral("0")}, 0, 3},
        {"KOR", {0}, 0, 3},
        {"NEV", {QStringLiteral("€")}, partial, 0},
    };
    // Every case runs twice: first with no active tag, which gives record order, then with the NEV
    // tag, where the partial key Nagy finds record 2 first, as the case's inTagOrder column says.
    for (const char* tag : {"", "NEV"}) {
        t->setActiveTag(QString::fromLatin1(tag));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.fields) + " " + c.values[0].toString().toStdString() + " tag " + tag);
            // Each case starts on the first row, so a failed locate can be checked to leave the
            // cursor on the row it held.
            t->first();
            const uint32_t before = t->recNo();
            EXPECT_EQ(t->locate(QString::fromLatin1(c.fields), c.values, c.options), c.recno != 0);
            // With a tag active and a case that names a tag-order row, that row is expected;
            // otherwise the record-order answer is. Zero means not found, and then the cursor must
            // not have moved.
            const uint32_t expected = *tag && c.inTagOrder ? c.inTagOrder : c.recno;
            EXPECT_EQ(t->recNo(), expected ? expected : before);
        }
    }
    // Back in record order, lookup finds Kiss and returns its KOR, which is 0.
    t->setActiveTag({});
    EXPECT_EQ(t->lookup(QStringLiteral("NEV"), {QStringLiteral("Kiss")}, QStringLiteral("KOR")).toInt(), 0);
    // KOR is numeric and x is no number, so no row matches and lookup yields a null value.
    EXPECT_TRUE(t->lookup(QStringLiteral("KOR"), {QStringLiteral("x")}, QStringLiteral("NEV")).isNull());
    // Naming two fields but giving one value is an error, not a failed search.
    EXPECT_THROW(t->locate(QStringLiteral("NEV;VAROS"), {QStringLiteral("Kiss")}), dbf::Error);
}

// Every move of the cursor posts an edit that changed something and drops one that did not.
TEST(CursorRule, EveryMovePostsAModifiedEditAndCancelsAnUnmodifiedOne) {
    // Each entry moves the cursor or changes what it shows; lookup, the filter setters and the tag
    // setter count as moves here.
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> moves = {
        {"first", [](Table& t) { t.first(); }},
        {"last", [](Table& t) { t.last(); }},
        {"next", [](Table& t) { t.next(); }},
        {"prior", [](Table& t) { t.prior(); }},
        {"locate", [](Table& t) { t.locate(QStringLiteral("NEV"), {QStringLiteral("Kiss")}); }},
        {"lookup", [](Table& t) { t.lookup(QStringLiteral("NEV"), {QStringLiteral("Kiss")}, QStringLiteral("KOR")); }},
        {"bookmark", [](Table& t) { t.gotoBookmark(1); }},
        {"filter text", [](Table& t) { t.setFilter(QStringLiteral("KOR > '5'")); }},
        {"filter on", [](Table& t) { t.setFiltered(true); }},
        {"tag", [](Table& t) { t.setActiveTag(QStringLiteral("NEV")); }},
    };
    // Every move is tried on a fresh table for each of the four combinations of edit or append and
    // modified or not.
    for (const auto& [name, move] : moves) {
        for (const bool insert : {false, true}) {
            for (const bool modified : {false, true}) {
                SCOPED_TRACE(std::string(name) + (insert ? " insert" : " edit") + (modified ? " modified" : ""));
                testsupport::TempDir dir;
                auto t = names(dir);
                // The cursor sits on record 2, Nagy, which the edit variant may rename.
                t->first();
                t->next();
                if (insert)
                    t->append();
                else
                    t->edit();
                if (modified)
                    t->setValue(u"NEV", QStringLiteral("Zoltán"));
                move(*t);
                EXPECT_EQ(t->state(), Table::State::Browse);
                // Only an append that set a field adds a sixth row; an unmodified append is
                // dropped.
                EXPECT_EQ(t->recordCount(), insert && modified ? 6u : 5u);
                // Zoltán can be found only if the pending change was posted.
                const bool stored = t->locate(QStringLiteral("NEV"), {QStringLiteral("Zoltán")});
                EXPECT_EQ(stored, modified);
                if (!insert) {
                    // An edit works on record 2, so its NEV shows whether the move posted or
                    // cancelled the change.
                    EXPECT_EQ(t->record(2).text(0), modified ? QStringLiteral("Zoltán") : QStringLiteral("Nagy"));
                }
            }
        }
    }
}

} // namespace
