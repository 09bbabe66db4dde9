/*
 * Checks that parseListing accepts the archiver's listing text only when it can read the listing
 * whole. Every numbered entry must read completely and in order, and the entries must match the
 * file count and size sum of the closing total line. On success it returns the entries' names and
 * sizes; anything else yields no value. Each listing is assembled from fixed fragments, so every
 * refused case differs from an accepted one by a single part.
 */
#include "backup/archiver.h"

#include <gtest/gtest.h>

namespace {

// Header lines above the column block, which the parser has to pass over.
const char* const kHead = "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\n"
                          "Processing archive: t.arj\n"
                          "Archive created: 2026-12-13 10:43:48, modified: 2026-12-13 10:43:48\n";
const char* const kColumns = "Sequence/Pathname/Comment/Chapters\n"
                             "Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
                             "------------ ---------- ---------- ----- ----------------- -------------- -----\n";
const char* const kEntry1 = "001) a.dbf\n"
                            " 11 UNIX              5          5 1.000 26-12-13 10:43:48 -rw-r--r-- ---   0  \n"
                            "                                   DTA   26-12-13 10:43:48\n"
                            "                                   DTC   26-12-13 10:43:48\n";
// The second entry keeps its subdirectory in its name; the expected result shows the name returned
// as written.
const char* const kEntry2 = "002) sub/evil.dbf\n"
                            " 11 UNIX              6          6 1.000 26-12-13 10:43:48 -rw-r--r-- ---  +0  \n";
// A comment whose second line looks like a path; it is accepted above the columns and refused
// below an entry's name.
const char* const kComment = "a comment line\n../../x.dbf\n\n";
// The rule under the last entry, just before the total line.
const char* const kRule = "------------ ---------- ---------- -----\n";

// Joins the fragments as Latin-1, which covers every character they contain.
QString listing(std::initializer_list<const char*> parts) {
    QString out;
    for (const char* p : parts)
        out += QString::fromLatin1(p);
    return out;
}

// Every numbered entry is counted, against arj's own total; anything it cannot read whole is refused.
TEST(ArjListing, TakesOnlyAListingItReadsWhole) {
    const auto whole = archiver::parseListing(
        listing({kHead, kColumns, kEntry1, kEntry2, kRule, "     2 files         11         11 1.000 \n"}));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole,
              (std::vector<archiver::Entry>{{QStringLiteral("a.dbf"), 5}, {QStringLiteral("sub/evil.dbf"), 6}}));
    // The archive's own comment stands before the columns and is no entry.
    EXPECT_TRUE(archiver::parseListing(
                    listing({kHead, kComment, kColumns, kEntry1, kRule, "     1 files          5          5 1.000 \n"}))
                    .has_value());

    // Each refused listing breaks one rule: a comment between an entry's name and its details, one
    // entry against a count of 2, sizes summing to 11 against 12, no total, numbering that starts
    // at 002, a second listing after the total, or empty text.
    const struct {
        const char* what;
        QString text;
    } refused[] = {
        {"an entry's comment below its name",
         listing({kHead, kColumns, kEntry1, "002) sub/evil.dbf\n", kComment,
                  " 11 UNIX              6          6 1.000 26-12-13 10:43:48 -rw-r--r-- ---  +0  \n", kRule,
                  "     2 files         11         11 1.000 \n"})},
        {"fewer entries than the total",
         listing({kHead, kColumns, kEntry1, kRule, "     2 files         11         11 1.000 \n"})},
        {"sizes that do not add up",
         listing({kHead, kColumns, kEntry1, kEntry2, kRule, "     2 files         12         12 1.000 \n"})},
        {"no total line", listing({kHead, kColumns, kEntry1, kRule})},
        {"entries numbered out of order",
         listing({kHead, kColumns, kEntry2, kRule, "     1 files          6          6 1.000 \n"})},
        {"a listing in the archive's comment",
         listing({kHead, kColumns, kEntry1, kRule, "     1 files          5          5 1.000 \n", kColumns, kEntry1,
                  kEntry2, kRule, "     2 files         11         11 1.000 \n"})},
        {"nothing", QString()},
    };
    // Refusal is an empty optional; the case's description is printed if one is accepted.
    for (const auto& r : refused)
        EXPECT_FALSE(archiver::parseListing(r.text).has_value()) << r.what;
}

} // namespace
