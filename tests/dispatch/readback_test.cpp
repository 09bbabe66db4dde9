// Before any sheet counts as sent the written files are read back and compared with the marked sheets.

#include "fixture.h"

#include "dbf/table.h"
#include "exchange/kuldadat.h"
#include "exchange/kuldformak.h"
#include "exchange/kuldiras.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace dispatchtest;

// Two sheets of 2024.05 are sent to the three files, and read-back must first find nothing. After
// the files are damaged it must report each difference against the marked sheets.
TEST_F(DispatchTest, ReadBackFindsWhatTheFilesLack) {
    usePeriod(QStringLiteral("2024.05"));
    // The expected lines below show what these two yield: sheet 12 has two visit rows and sheet 14
    // has one.
    add({"2024.05", "00012", "", {2, 3}});
    add({"2024.05", "00014", "", {5}});
    const kuldformak::Formak formak = kuldformak::formak(ctx.mIdoszak);
    const kuldadat::Kuldemeny k = kuldadat::gyujt(*db, formak, ctx.mIdoszak);
    // Collecting must report no errors; on failure the errors are printed one per line.
    ASSERT_TRUE(k.hibak.isEmpty()) << k.hibak.join(u'\n').toStdString();
    // With the code 9876 the names come out as Szka9876.Dbf, Szkb9876.Dbf and Szkc9876.Dbf, as the
    // expected lines show.
    const kuldiras::Allomanyok nevek = kuldiras::nevek(ctx.kkuld, QStringLiteral("9876"));
    std::vector<kuldadat::Rekord> fejek, diagnozisok;
    // Each sheet gives one header record, and all diagnoses go into one list in sheet order.
    for (const auto& lap : k.lapok) {
        fejek.push_back(lap.fej);
        diagnozisok.insert(diagnozisok.end(), lap.diagnozisok.begin(), lap.diagnozisok.end());
    }
    ASSERT_EQ(kuldiras::ir(formak.fej, nevek.fej, fejek), kuldiras::Iras::Rendben);
    ASSERT_EQ(kuldiras::ir(formak.vizit, nevek.vizit, k.vizitek), kuldiras::Iras::Rendben);
    ASSERT_EQ(kuldiras::ir(formak.diag, nevek.diag, diagnozisok), kuldiras::Iras::Rendben);
    // The expectation is taken from the database, not from the files, so it still holds after the
    // files are damaged.
    const kuldiras::Elvart elvart = kuldiras::elvart(*db, formak);
    EXPECT_EQ(kuldiras::ellenoriz(nevek, elvart), QStringList());
    // Each header carries the day of the program's clock (the fixture's 2024.06.20), not the machine's.
    for (const QString& path : {nevek.fej, nevek.vizit, nevek.diag}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Offsets 1 to 3 of a dBase header hold the last-update date, so the version byte at
        // offset 0 is skipped.
        EXPECT_EQ(file.read(4).mid(1), QByteArray("\x7c\x06\x14", 3)) << path.toStdString();
    }

    // A visit of the first sheet lost, the second sheet's number changed, the diagnoses gone.
    {
        // The braces end this table's scope before the next file is opened and before read-back.
        auto t = dbf::Table::open(nevek.vizit);
        // Record numbers count from one. Record 1 of the visit file belongs to sheet 12, whose
        // count drops from 2 to 1.
        t->deleteRecord(1);
    }
    {
        auto t = dbf::Table::open(nevek.fej);
        // Record 2 of the header file is sheet 14, so sheet 14 has no header left and sheet 99 has
        // one it should not have.
        t->updateRecord(2, {{t->fieldIndex(u"SORSZAM"), 99}});
    }
    QFile::remove(nevek.diag);
    const QStringList lines = kuldiras::ellenoriz(nevek, elvart);
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    // Header-file lines come first. In the visit file the total count comes before the per-sheet
    // line.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{s("A(z) Szka9876.Dbf: a(z) 202405 14 lapnak 0 rekordja van, 1 helyett"),
                                            s("A(z) Szka9876.Dbf: a(z) 202405 99 lapnak 1 rekordja van, 0 helyett"),
                                            s("A(z) Szkb9876.Dbf 2 rekordot tartalmaz, 3 helyett"),
                                            s("A(z) Szkb9876.Dbf: a(z) 202405 12 lapnak 1 rekordja van, 2 helyett")}));
    // Only the start of the missing file's line is compared; the rest is left open.
    EXPECT_TRUE(lines[4].startsWith(s("A(z) Szkc9876.Dbf nem olvasható vissza:"))) << lines[4].toStdString();
}

} // namespace
