/*
 * Drives the import items of the main window's menu. Each item is triggered with a "no" to its
 * first question, and the test checks that exactly two messages appear, ending in that import's
 * warning. The contract import is then run to completion from copies of the home's own tables, and
 * the status bar and the missing progress bar are checked.
 */
#include "fixture.h"

#include "app/fokep.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

class ImportMenu : public ::testing::Test {
protected:
    // argc and argv are declared before app so they are initialised first. QApplication requires
    // both to stay valid for its whole lifetime.
    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QApplication app{argc, argv};
    importtest::Home home;
};

// Each item runs its import; a refusal at the first question changes nothing and says so.
TEST_F(ImportMenu, ItemsRunTheirImports) {
    Tfokep window(home.ctx);
    const struct {
        const char* item;
        const char* refused;
    } items[] = {{"ElszmolsilapokbeolvassaRUKtl1", "Az elszámolt lapok beolvasása elmaradt!"},
                 {"SzerzdsekbeolvassaRUKtl1", "A szerződések beolvasása elmaradt!"},
                 {"Teljesadatllomnybeolvassa1", "Az adatfelülírás elmaradt!"}};
    // Messages are cleared for each item, so the count of two covers that item alone.
    for (const auto& it : items) {
        QAction* action = window.menuAction(QString::fromLatin1(it.item));
        ASSERT_NE(action, nullptr) << it.item;
        EXPECT_TRUE(action->isEnabled()) << it.item;
        home.messages.clear();
        home.messages.answer(false);
        action->trigger();
        ASSERT_EQ(home.messages.texts().size(), 2) << it.item;
        EXPECT_EQ(home.messages.messages().back(), (ui::Message{ui::Kind::Warning, QString::fromUtf8(it.refused)}));
    }
}

// The contract import writes its progress into the status bar and leaves no progress bar behind.
TEST_F(ImportMenu, ContractImportShowsItsProgressInTheStatusBar) {
    Tfokep window(home.ctx);
    // The home's own four tables are copied under the fund's names. The second letter of the
    // prefix picks the table.
    for (const char* prefix : {"As", "Ar", "Ad", "At"}) {
        const QString name = QString::fromLatin1(prefix) + home.intkod + QStringLiteral(".dbf");
        const char* table = prefix[1] == 's'   ? "Szerz.dbf"
                            : prefix[1] == 'r' ? "Terulet.dbf"
                            : prefix[1] == 'd' ? "Szolgsz.dbf"
                                               : "Thely.dbf";
        QFile::copy(home.db->filePath(QString::fromLatin1(table)), QDir(home.source).filePath(name));
    }
    home.messages.answer(true);
    home.choose();
    window.SzerzdsekbeolvassaRUKtl1Click();
    EXPECT_EQ(home.messages.texts().last(), QStringLiteral("A szerződés frissítése befejeződött!!"))
        << home.messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(window.status(0), QStringLiteral("Az indexelés befejeződött!!"));
    EXPECT_EQ(window.status(1), home.ctx.providerLine);
    // No progress bar named "haladas" may remain as a child of the window.
    EXPECT_EQ(window.findChild<QProgressBar*>(QStringLiteral("haladas")), nullptr);
}

} // namespace
