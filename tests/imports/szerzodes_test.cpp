/*
 * Tests the contract import, which takes the fund's AS, Ar, Ad and At files, plus Pa when present,
 * and replaces SZERZ, SZOLGSZ, THELY and, if Pa is given, PART. writeFund builds the source files,
 * with switches to leave out FINKOD, the contract row or Pa, or to widen FINKOD. run confirms,
 * queues the chooser and starts the import. The refusal cases rebuild the source directory each
 * time and require every Data file and TEMP to stay unchanged.
 */
#include "fixture.h"
#include "support/dbfbytes.h"

#include "dbf/table.h"
#include "exchange/szerzodes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

const QString kDone = QStringLiteral("A szerződés frissítése befejeződött!!");

class Contracts : public ::testing::Test {
public:
    // The fund's new contract files: a contract period with its own financing code, one area, one staff
    // member, one site and (unless left out) a renamed provider.
    void writeFund(bool withPart, bool withFinkod = true, bool withContractRow = true, int finkodWidth = 9) {
        std::vector<dbf::FieldDef> szerz = {D("SZKEZD"),     D("SZVEG"),     C("SZSZAM", 20),
                                            N("TERVVIZ", 6), N("APTVIZ", 6), N("SZAKTVIZ", 6)};
        if (withFinkod)
            szerz.push_back(C("FINKOD", finkodWidth));
        std::vector<importtest::Row> rows;
        if (withContractRow)
            rows.push_back({{"SZKEZD", QDate(2016, 1, 1)}, {"TERVVIZ", 500}, {"FINKOD", QStringLiteral("777777777")}});
        // FINKOD is the last pair of the row. It is removed when the table has no such field.
        if (!withFinkod && !rows.empty())
            rows.front().pop_back();
        importtest::writeTable(home.sourceFile(QStringLiteral("AS")), szerz, rows);
        importtest::writeTable(home.sourceFile(QStringLiteral("Ar")),
                               {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7), C("HELYNEV", 25)},
                               {{{"TSORSZAM", 1}, {"KOZIGKOD", QStringLiteral("1234567")}}});
        importtest::writeTable(home.sourceFile(QStringLiteral("Ad")),
                               {N("SSORSZAM", 5), D("KEZD"), D("VEG"), N("TAJ", 9), C("NEV", 30)},
                               {{{"SSORSZAM", 1}, {"KEZD", QDate(2016, 1, 1)}, {"NEV", QStringLiteral("Új Ápoló")}}});
        importtest::writeTable(home.sourceFile(QStringLiteral("At")),
                               {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7), C("CIM", 40)},
                               {{{"TSORSZAM", 1}, {"CIM", QStringLiteral("Új utca 2.")}}});
        if (withPart)
            importtest::writeTable(home.sourceFile(QStringLiteral("Pa")), {C("INTKOD", 4), C("INTE", 50)},
                                   {{{"INTKOD", home.intkod}, {"INTE", QStringLiteral("Megújult Ápolási Kft.")}}});
    }

    // Queues both answers on each call, so a loop of cases can call it repeatedly.
    void run() {
        home.messages.answer(true);
        home.choose();
        beolv::SzerzdsekbeolvassaRUKtl(home.ctx, home.importHost);
    }

    // Reads the field from the table's first record.
    QString firstText(const char* table, const char16_t* field) {
        dbf::Table& t = home.db->table(QString::fromLatin1(table));
        t.first();
        return t.text(field);
    }

    importtest::Home home;
};

TEST_F(Contracts, ReplacesTheContractTablesAndTheProviderWhenSupplied) {
    writeFund(true);
    run();
    ASSERT_EQ(home.messages.texts().last(), kDone) << home.messages.texts().join(u'\n').toStdString();
    // The code is set from the newly read SZERZ, not from the generated one.
    EXPECT_EQ(home.ctx.v_finkod, QStringLiteral("777777777")); // the contract check reads the new SZERZ
    EXPECT_EQ(home.db->table(QStringLiteral("SZERZ")).liveCount(), 1u);
    EXPECT_EQ(firstText("SZOLGSZ", u"NEV"), QStringLiteral("Új Ápoló"));
    EXPECT_EQ(firstText("THELY", u"CIM"), QStringLiteral("Új utca 2."));
    EXPECT_EQ(firstText("PART", u"INTE"), QStringLiteral("Megújult Ápolási Kft."));
    // The import builds the index of the new SZERZ.
    EXPECT_TRUE(QFile::exists(QDir(home.data()).filePath(QStringLiteral("Szerz.mdx"))));
    EXPECT_EQ(home.importHost.statuses.back(), QStringLiteral("Az indexelés befejeződött!!"));
    EXPECT_TRUE(QDir(home.ctx.ktemp).entryList(QDir::Files).isEmpty());
}

TEST_F(Contracts, WithoutTheProviderFileKeepsTheProvider) {
    writeFund(false);
    // The provider table's bytes before the run, compared with those after it.
    const QByteArray part = backuptest::readFile(home.db->filePath(QStringLiteral("Part.dbf")));
    run();
    ASSERT_EQ(home.messages.texts().last(), kDone) << home.messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(home.ctx.v_finkod, QStringLiteral("777777777"));
    EXPECT_EQ(backuptest::readFile(home.db->filePath(QStringLiteral("Part.dbf"))), part);
}

// Each case empties the source directory, writes its files, snapshots Data, then expects its
// message and no change to Data or TEMP.
TEST_F(Contracts, RefusedFilesChangeNothing) {
    const struct {
        const char* name;
        std::function<void(Contracts&)> prepare;
        const char* message;
    } cases[] = {
        {"ThelyMissing",
         [](Contracts& t) {
             t.writeFund(true);
             QFile::remove(t.home.sourceFile(QStringLiteral("At")));
         },
         "Nincs a megadott helyen szerződés állomány !!\rSzerződéses adatok betöltése megszakadt!!"},
        {"ContractWithoutFinkod", [](Contracts& t) { t.writeFund(true, false); }, "nincs FINKOD mező"},
        {"ContractWithoutRows", [](Contracts& t) { t.writeFund(true, true, false); }, "üres"},
        {"ContractCutInsideARow",
         [](Contracts& t) {
             t.writeFund(true);
             testsupport::damageTable(t.home.sourceFile(QStringLiteral("AS")), testsupport::Damage::CutInsideARow);
         },
         "Hibás beolvasandó állomány!\rA(z) AS{intkod}.dbf sérült"},
        // Taken over byte for byte, so every value must be one: the figures would read "12a4" as 0.
        {"ContractVisitsNoNumber",
         [](Contracts& t) {
             t.writeFund(true);
             // TERVVIZ is N(6), so the quoted value comes back as „  12a4”: two spaces and four
             // characters.
             testsupport::spoilField(t.home.sourceFile(QStringLiteral("AS")), 1, "TERVVIZ", "12a4");
         },
         "A(z) AS{intkod}.dbf állomány 1. sorában a(z) TERVVIZ mező értéke („  12a4”) nem szám"},
        {"AreaDateNoDate",
         [](Contracts& t) {
             t.writeFund(true);
             testsupport::spoilField(t.home.sourceFile(QStringLiteral("Ar")), 1, "VEG", "2024x301");
         },
         "A(z) Ar{intkod}.dbf állomány 1. sorában a(z) VEG mező"},
        // Every sheet gets the financing code in a field nine wide.
        {"FinancingCodeWiderThanOurs", [](Contracts& t) { t.writeFund(true, true, true, 15); },
         "A(z) AS{intkod}.dbf állomány FINKOD mezője C(15), a programé C(9): nem fér el"},
        {"ContractCountAboveItsRows",
         [](Contracts& t) {
             t.writeFund(true);
             testsupport::damageTable(t.home.sourceFile(QStringLiteral("AS")), testsupport::Damage::CountAboveTheRows);
         },
         "rekordja van"},
        {"StaffHeaderLengthLies",
         [](Contracts& t) {
             t.writeFund(true);
             testsupport::damageTable(t.home.sourceFile(QStringLiteral("Ad")), testsupport::Damage::HeaderLengthLies);
         },
         "fejléc hossza"},
        {"AreaNotATable",
         [](Contracts& t) {
             // Pa is left out, so Ar, written as plain text, is the only bad file.
             t.writeFund(false);
             backuptest::writeFile(t.home.sourceFile(QStringLiteral("Ar")), "garbage");
         },
         "nem olvasható"},
    };
    // Files of the previous case are removed, so each case sees only what its prepare writes.
    for (const auto& c : cases) {
        for (const QString& name : QDir(home.source).entryList(QDir::Files))
            QFile::remove(QDir(home.source).filePath(name));
        home.messages.clear();
        c.prepare(*this);
        const auto before = importtest::dataBytes(home.data());
        run();
        const QString last = home.messages.texts().last();
        EXPECT_TRUE(
            last.contains(QString(QString::fromUtf8(c.message)).replace(QStringLiteral("{intkod}"), home.intkod)))
            << c.name << ": " << last.toStdString();
        // The fund's file is named: never our own intact table, nor the copy in TEMP.
        for (const char* ours : {"Szerz.dbf", "Terulet.dbf", "Szolgsz.dbf", "Thely.dbf", "Part.dbf"})
            EXPECT_FALSE(last.contains(QLatin1String(ours))) << c.name << ": " << last.toStdString();
        EXPECT_FALSE(last.contains(home.ctx.ktemp)) << c.name;
        // A refusal leaves every Data file, including the index files, exactly as it was.
        EXPECT_EQ(importtest::changedFiles(before, importtest::dataBytes(home.data())), QStringList()) << c.name;
        EXPECT_TRUE(QDir(home.ctx.ktemp).entryList(QDir::Files).isEmpty()) << c.name;
    }
}

} // namespace
