// The grids' case-insensitive prefix search on a tag, and the variants it keeps between keystrokes.
#include "dbf/field.h"
#include "dbf/table.h"
#include "masterdata/tagsearch.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

using dbf::fields::C;

class TagSearchTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> t;
    masterdata::TagSearch search;
    const QString tag = QStringLiteral("NEVEK");

    void SetUp() override {
        t = dbf::Table::create(dir.file(QStringLiteral("Nevek.dbf")), {C("KOD", 3), C("NEV", 20)});
        int kod = 0;
        for (const char* name :
             {"Kiss Anna", "kovács ödön", "KOVÁCS ÉVA", "Kovács Béla", "Kocsis Imre", "Ács Éva", "ács Péter", "Nagy"})
            add(QString::number(++kod), QString::fromUtf8(name));
        t->addTag(tag, QStringLiteral("NEV"));
        t->setActiveTag(tag);
    }
    void add(const QString& kod, const QString& name) { t->appendRow({kod, name}); }
    QString find(const char* text) {
        const uint32_t r = search.find(*t, tag, QString::fromUtf8(text));
        return r ? t->record(r).text(1) : QString();
    }
};

// Typed text is upper case; the first row in the tag's order (capitals first) that starts with it in any
// case is found.
TEST_F(TagSearchTest, FindsTheFirstRowThatStartsWithTheTextInAnyCase) {
    const struct {
        const char* text;
        const char* found; // "" for none
    } cases[] = {
        {"K", "KOVÁCS ÉVA"},
        {"KO", "KOVÁCS ÉVA"},
        {"KOC", "Kocsis Imre"},
        {"KOVÁCS B", "Kovács Béla"},
        {"KOVÁCS Ö", "kovács ödön"},
        {"KI", "Kiss Anna"},
        {"Á", "Ács Éva"},
        {"ÁCS P", "ács Péter"},
        {"NAGY ", "Nagy"},
        {"X", ""},
        {"KOX", ""},
        {"", ""},
        {"  ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(c.text), QString::fromUtf8(c.found)) << c.text;
    // The same texts typed one character at a time, and taken back, give the same rows.
    for (const char* text : {"KOVÁCS Ö", "KOVÁCS B", "KOVÁCS", "KOVÁCSX", "KOVÁCS B", "K", "KOC"}) {
        masterdata::TagSearch fresh;
        const uint32_t expected = fresh.find(*t, tag, QString::fromUtf8(text));
        EXPECT_EQ(search.find(*t, tag, QString::fromUtf8(text)), expected) << text;
    }
}

// What was found for the earlier keystrokes is not trusted once the rows, the order or the filter change.
TEST_F(TagSearchTest, ChangesToTheTableAreSeenAtTheNextKeystroke) {
    EXPECT_EQ(find("KOZ"), QString());
    add(QStringLiteral("9"), QStringLiteral("kozma Ede"));
    EXPECT_EQ(find("KOZ"), QStringLiteral("kozma Ede")) << "a new row";

    EXPECT_EQ(find("KOV"), QStringLiteral("KOVÁCS ÉVA"));
    ASSERT_TRUE(t->locate(QStringLiteral("NEV"), {QStringLiteral("KOVÁCS ÉVA")}));
    t->remove();
    EXPECT_EQ(find("KOV"), QStringLiteral("Kovács Béla")) << "a deleted row";

    t->setFilter(QStringLiteral("KOD <> :1"), {QStringLiteral("4")});
    t->setFiltered(true);
    EXPECT_EQ(find("KOV"), QStringLiteral("kovács ödön")) << "a row the filter hides";
    t->setFiltered(false);
    EXPECT_EQ(find("KOV"), QStringLiteral("Kovács Béla"));

    ASSERT_TRUE(t->locate(QStringLiteral("NEV"), {QStringLiteral("Kovács Béla")}));
    t->setValue(QStringLiteral("NEV"), QStringLiteral("Béla Kovács"));
    t->post();
    EXPECT_EQ(find("KOV"), QStringLiteral("kovács ödön")) << "a changed key";
}

} // namespace
