/*
 * Tests check that the ui free functions (error, warning, information, plain, confirm) reach
 * whichever Messenger a ui::Installed guard has put in place, and that the desktop helpers
 * chooseDirectory and openExternal reach the installed DirectoryChooser and ExternalOpener in the
 * same way. The scripted doubles record every call with its kind or mode. They answer questions
 * from queues filled in advance by answer(). Guards nest, and the previous object returns when a
 * guard leaves scope. Once no guard is left, the fallbacks throw ui::Unanswered instead of
 * answering.
 */
#include "common/desktop.h"
#include "common/messages.h"
#include "support/printing.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ui::Kind;
using ui::Message;

// Two answers are queued, and the two confirm calls take them in order: the first gets true, the
// second false. The other four kinds of message take no answer, so the queue ends at zero.
TEST(Messages, EveryKindReachesTheInstalledMessengerInOrder) {
    ui::ScriptedMessenger script;
    // The guard holds for the rest of the test, so every ui call below lands in script.
    ui::Installed<ui::Messenger> installed(script);
    script.answer({true, false});

    ui::error(QStringLiteral("Hiba a lefutásban!"));
    EXPECT_TRUE(ui::confirm(QStringLiteral("Elmenti a beteg adatait ?")));
    ui::warning(QStringLiteral("Az adatfelülírás elmaradt!"));
    EXPECT_FALSE(ui::confirm(QStringLiteral("Biztosan törli a beteg adatait ?")));
    ui::information(QStringLiteral("A sztornózás megtörtént!"));
    ui::plain(QStringLiteral("Hiba a készítésben!!!"));

    const std::vector<Message> expected = {
        {Kind::Error, QStringLiteral("Hiba a lefutásban!")},
        {Kind::Confirmation, QStringLiteral("Elmenti a beteg adatait ?")},
        {Kind::Warning, QStringLiteral("Az adatfelülírás elmaradt!")},
        {Kind::Confirmation, QStringLiteral("Biztosan törli a beteg adatait ?")},
        {Kind::Information, QStringLiteral("A sztornózás megtörtént!")},
        {Kind::Plain, QStringLiteral("Hiba a készítésben!!!")},
    };
    // Each Message holds a kind and a text, and confirmations are recorded in the same list as the
    // other kinds, in call order.
    EXPECT_EQ(script.messages(), expected);
    EXPECT_EQ(script.pendingAnswers(), 0u);
}

TEST(Messages, AQuestionWithoutAPreparedAnswerFailsLoudly) {
    ui::ScriptedMessenger script;
    ui::Installed<ui::Messenger> installed(script);
    // With an empty queue, confirm throws rather than returning a default answer.
    EXPECT_THROW(ui::confirm(QStringLiteral("Rendben van a lezárás ?")), ui::Unanswered);
    // The question is still on record, so a failing test shows what was asked.
    EXPECT_EQ(script.messages(),
              (std::vector<Message>{{Kind::Confirmation, QStringLiteral("Rendben van a lezárás ?")}}));
}

// While both guards are alive, the inner one wins; when it ends, outer is the target again.
TEST(Messages, InstallationIsScopedAndTheFallbackNeverAnswers) {
    ui::ScriptedMessenger outer;
    ui::ScriptedMessenger inner;
    {
        ui::Installed<ui::Messenger> first(outer);
        {
            ui::Installed<ui::Messenger> second(inner);
            ui::error(QStringLiteral("belső"));
        }
        ui::error(QStringLiteral("külső"));
    }
    // Each messenger holds only the text sent while it was the innermost installation.
    EXPECT_EQ(inner.texts(), QStringList{QStringLiteral("belső")});
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("külső")});
    // Both guards are gone here, and the fallback refuses to answer the question.
    EXPECT_THROW(ui::confirm(QStringLiteral("Elmenthetők ?")), ui::Unanswered);
}

TEST(Desktop, TheChooserAnswersFromItsScriptAndRecordsEachRequest) {
    ui::ScriptedDirectoryChooser chooser;
    ui::Installed<ui::DirectoryChooser> installed(chooser);
    // Each DirectoryChoice pairs a flag with a path and is returned as queued; the second one
    // returns false together with a path.
    chooser.answer({true, QStringLiteral("/media/pendrive")});
    chooser.answer({false, QStringLiteral("/home")});

    EXPECT_EQ(ui::chooseDirectory(QStringLiteral("Mentés helyének kiválasztása"), ui::ChooserMode::Backup),
              (ui::DirectoryChoice{true, QStringLiteral("/media/pendrive")}));
    EXPECT_EQ(ui::chooseDirectory(QStringLiteral("Visszatöltés helyének kiválsztása"), ui::ChooserMode::Restore),
              (ui::DirectoryChoice{false, QStringLiteral("/home")}));
    // The queue is empty after two answers, yet the third request is still recorded, as the
    // expected list below shows.
    EXPECT_THROW(ui::chooseDirectory(QStringLiteral("harmadik"), ui::ChooserMode::Copy), ui::Unanswered);

    const std::vector<ui::ChooserRequest> expected = {
        {QStringLiteral("Mentés helyének kiválasztása"), ui::ChooserMode::Backup},
        {QStringLiteral("Visszatöltés helyének kiválsztása"), ui::ChooserMode::Restore},
        {QStringLiteral("harmadik"), ui::ChooserMode::Copy},
    };
    EXPECT_EQ(chooser.requests(), expected);
}

TEST(Desktop, TheOpenerRecordsTargetsWithoutStartingAnything) {
    ui::ScriptedOpener opener;
    {
        ui::Installed<ui::ExternalOpener> installed(opener);
        const QUrl help = QUrl::fromLocalFile(QStringLiteral("/opt/velmora/help/index.html"));
        EXPECT_TRUE(ui::openExternal(help));
        // Calls after this one report failure, but their targets are still recorded.
        opener.setSucceeds(false);
        EXPECT_FALSE(ui::openExternal(QUrl(QStringLiteral("https://example.org/ejelentes"))));
        // Both targets are kept in call order, whether or not opening succeeded.
        EXPECT_EQ(opener.opened(), (std::vector<QUrl>{help, QUrl(QStringLiteral("https://example.org/ejelentes"))}));
    }
    // Outside the guard, the fallback opener throws as well.
    EXPECT_THROW(ui::openExternal(QUrl(QStringLiteral("https://example.org"))), ui::Unanswered);
    // No chooser was installed in this test, so the fallback chooser throws too.
    EXPECT_THROW(ui::chooseDirectory(QStringLiteral("x"), ui::ChooserMode::Backup), ui::Unanswered);
}

} // namespace
