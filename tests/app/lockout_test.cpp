#include "app/fokep.h"
#include "app/startup.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/bytes.h"
#include "support/fundfiles.h"
#include "support/tempdir.h"
#include "widgettest.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// The real start-up with the real login and period dialogs, typed into as the clerk would: a damaged
// close-record or password table never keeps the clerk out for good. Either the main window opens with the
// damaged table read only (the restore is reachable), or the message says what to move where, and doing
// so lets the next start in.
class LockoutTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    appclock::FixedToday today{QDate(2024, 6, 15)};
    Context ctx;
    std::unique_ptr<sql::Database> db;
    std::unique_ptr<Tfokep> window;
    int periodTries = 0;

    QString data() const { return QDir(home.path()).filePath(QStringLiteral("DATA")); }
    QString file(const char* name) const { return QDir(data()).filePath(QString::fromLatin1(name)); }

    std::map<QString, QByteArray> hashes() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : QDir(data()).entryList(QDir::Files))
            out[name] = QCryptographicHash::hash(testsupport::readFile(QDir(data()).filePath(name)),
                                                 QCryptographicHash::Sha256);
        return out;
    }

    // Types the password and the period into whichever dialog is up; a period dialog that keeps coming
    // back is left after three tries (the program then ends: the lock-out).
    startup::Result start() {
        widgettest::application();
        window.reset();
        db = std::make_unique<sql::Database>(data());
        ctx = Context{};
        ctx.db = db.get();
        ctx.gdir = home.path();
        window = std::make_unique<Tfokep>(ctx);
        periodTries = 0;
        auto* typist = new QTimer(qApp);
        typist->setInterval(5);
        QObject::connect(typist, &QTimer::timeout, qApp, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto* password = modal->findChild<QLineEdit*>(QStringLiteral("Password"))) {
                password->setText(QStringLiteral("titok"));
                QTest::keyClick(password, Qt::Key_Return);
            } else if (auto* period = modal->findChild<QLineEdit*>(QStringLiteral("ME1"))) {
                if (++periodTries > 3) {
                    modal->close();
                    return;
                }
                period->setText(QStringLiteral("2024.05"));
                QTest::keyClick(period, Qt::Key_Return);
            }
        });
        typist->start();
        const startup::Result result = startup::run(*window, ctx, startup::dialogs(window.get()));
        typist->stop();
        typist->deleteLater();
        return result;
    }

    void stop() {
        window.reset();
        db.reset();
    }

    void SetUp() override {
        QDir().mkpath(data());
        testsupport::writeFundFiles(data());
        ASSERT_EQ(start(), startup::Result::Run);
        stop();
        messages.clear();
    }
    void TearDown() override { stop(); }
};

TEST_F(LockoutTest, ADamagedCloseRecordTableStillReachesTheMainWindowWithTheRestore) {
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"empty Zaras.dbf", [&] { testsupport::writeFile(file("Zaras.dbf"), QByteArray()); }},
        {"Zaras.dbf of another layout",
         [&] { testsupport::writeFile(file("Zaras.dbf"), testsupport::readFile(file("Maradv.dbf"))); }},
    };
    const QByteArray zaras = testsupport::readFile(file("Zaras.dbf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(file("Zaras.dbf"), zaras);
        c.damage();
        const auto before = hashes();
        messages.clear();
        EXPECT_EQ(start(), startup::Result::Run);
        EXPECT_EQ(periodTries, 1);
        EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.05"));
        const QStringList texts = messages.texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts[0].contains(QStringLiteral("Zaras.dbf"))) << texts[0].toStdString();
        EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("Hiba a lefutásban"))) << texts.join(u'|').toStdString();
        QAction* restore = window->menuAction(QStringLiteral("Visszatlts1"));
        ASSERT_NE(restore, nullptr);
        EXPECT_TRUE(restore->isEnabled());
        stop();
        EXPECT_EQ(hashes(), before);
    }
}

TEST_F(LockoutTest, ADamagedPasswordTableSaysWhereToMoveItAndThenLetsTheClerkIn) {
    testsupport::writeFile(file("sys.dbf"), QByteArray("garbage"));
    const auto before = hashes();
    EXPECT_EQ(start(), startup::Result::Quit);
    stop();
    EXPECT_EQ(hashes(), before);
    ASSERT_EQ(messages.texts().size(), 1);
    const QString text = messages.texts()[0];
    EXPECT_TRUE(text.contains(
        QStringLiteral("Helyezze át a(z) sys.dbf állományt a(z) %1 könyvtárból").arg(QDir::toNativeSeparators(data()))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("biztonsági mentés"))) << text.toStdString();
    // The advice followed: the file moved away, the next start asks for a new password and goes on.
    ASSERT_TRUE(QFile::rename(file("sys.dbf"), file("sys.hibas")));
    messages.clear();
    EXPECT_EQ(start(), startup::Result::Run);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

} // namespace
