/*
 * Tests password hashing and the password table. It checks PBKDF2-SHA256 against known answers,
 * the stored form password::storedForm produces and password::matches accepts, and password::check
 * run on sys.dbf across simulated program starts. SysTest opens a fresh Database on a temporary
 * directory, and restart() replaces it before calling password::openSys, so each check sees the
 * table as the previous run left it. The last tests cover a directory where the table cannot be
 * created and damaged sys.dbf files. They check the messages shown through the installed
 * ScriptedMessenger and that the damaged file's bytes do not change.
 */
#include "common/messages.h"
#include "data/password.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/bytes.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using password::Result;

// One known-answer case: the inputs to pbkdf2Sha256 and the expected key in lower-case hex.
struct Pbkdf2Case {
    const char* password;
    const char* salt;
    int iterations;
    int length;
    const char* hex;
};

// Published vectors (RFC 7914 section 11 and the SHA-256 versions of RFC 6070's), plus a key longer than
// the hash block, which HMAC hashes first.
TEST(Pbkdf2, KnownAnswers) {
    const Pbkdf2Case cases[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "salt",
         2, 32, "d43a18cd77bafc1a4b0c6025dbbf29c7e6d67acce6ad02a736d4a3003b6a3c26"},
    };
    for (const auto& c : cases) {
        // toHex yields lower-case hex to match the literals, and a failure names the password and
        // iteration count of its case.
        EXPECT_EQ(password::pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex))
            << c.password << " / " << c.iterations;
    }
}

TEST(StoredForm, FitsTheFieldHidesTheTextAndMatchesExactly) {
    // Text with capitals and letters outside ASCII, so the checks below catch case folding and any
    // loss in conversion.
    const QString typed = QStringLiteral("Öt kis Ügyes őz 1999");
    const QString stored = password::storedForm(typed);
    // Forty characters is the width of the P_W field the stored form must fit into.
    EXPECT_LE(stored.size(), 40);
    for (QChar c : stored)
        EXPECT_LT(c.unicode(), 0x80) << "stored form must survive code page 852 unchanged";
    // A plain word of the typed text must not appear in what is stored.
    EXPECT_FALSE(stored.contains(QStringLiteral("kis")));
    EXPECT_NE(password::storedForm(typed), stored) << "every store takes a fresh salt";

    EXPECT_TRUE(password::matches(stored, typed));
    // Each variant differs from the stored text by case, a dropped last character or a trailing
    // space, or is empty, and none may match.
    for (const QString& other : {QStringLiteral("öt kis ügyes őz 1999"), QStringLiteral("Öt kis Ügyes őz 199"),
                                 QStringLiteral("Öt kis Ügyes őz 1999 "), QString()})
        EXPECT_FALSE(password::matches(stored, other)) << other.toStdString();
}

TEST(StoredForm, LongPasswordsAreWholeAndForeignTextsMatchNothing) {
    // Fourteen characters repeated twenty times gives 280, far beyond the 40 the stored form may
    // take, so the form must come from the whole text.
    const QString longText = QStringLiteral("hosszú jelszó ").repeated(20);
    const QString stored = password::storedForm(longText);
    EXPECT_LE(stored.size(), 40);
    EXPECT_TRUE(password::matches(stored, longText));
    // Dropping only the last character already fails, which a form built from a prefix would not.
    EXPECT_FALSE(password::matches(stored, longText.chopped(1)));

    // Cut, edited, or another program's digits: never a match, whatever is typed.
    for (const QString& foreign :
         {stored.chopped(1), QLatin1Char('B') + stored.mid(1), stored.left(13) + QStringLiteral("!").repeated(24),
          QStringLiteral("104101108108111"), QString()})
        EXPECT_FALSE(password::matches(foreign, longText)) << foreign.toStdString();
}

// Members are built in declaration order, so the directory and the installed messenger exist
// before the first Database opens.
class SysTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    std::unique_ptr<sql::Database> db = std::make_unique<sql::Database>(dir.path());

    // A new run of the program on the same Data directory.
    dbf::Table& restart() {
        db = std::make_unique<sql::Database>(dir.path());
        dbf::Table* sys = password::openSys(*db);
        EXPECT_NE(sys, nullptr);
        return *sys;
    }

    // Reads P_W of the first row; these tests keep the table at one live row, so that row holds
    // the stored form.
    QString storedText() {
        dbf::Table& sys = db->table(QStringLiteral("sys"));
        sys.first();
        return sys.text(u"P_W");
    }
};

TEST_F(SysTest, FirstStartStoresTheTextAndLaterStartsAcceptOnlyIt) {
    ASSERT_FALSE(QFile::exists(dir.file("sys.dbf")));
    // sys.dbf does not exist before this call, so openSys creates it with a single P_W field 40
    // wide.
    dbf::Table* sys = password::openSys(*db);
    ASSERT_NE(sys, nullptr);
    ASSERT_TRUE(QFile::exists(dir.file("sys.dbf")));
    EXPECT_EQ(sys->schema().count(), 1);
    EXPECT_EQ(sys->field(u"P_W").width, 40);

    // With no password stored yet, the first text typed is stored and Stored is returned.
    EXPECT_EQ(password::check(*sys, QStringLiteral("Titok"), false), Result::Stored);
    EXPECT_EQ(sys->liveCount(), 1u);
    EXPECT_FALSE(storedText().contains(QStringLiteral("Titok"), Qt::CaseInsensitive));

    // Each call uses a new Database: the same word in another case is refused, the exact text is
    // accepted, and neither adds a row.
    EXPECT_EQ(password::check(restart(), QStringLiteral("titok"), false), Result::Wrong);
    EXPECT_EQ(password::check(restart(), QStringLiteral("Titok"), false), Result::Ok);
    EXPECT_EQ(db->table(QStringLiteral("sys")).liveCount(), 1u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(SysTest, EmptiedPasswordOrChangeModeStoresWhateverIsTyped) {
    dbf::Table* sys = password::openSys(*db);
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(password::check(*sys, QStringLiteral("régi"), false), Result::Stored);

    // Emptied by hand with a dBase tool.
    sys->first();
    // Blanking P_W and posting it leaves the table as if the password had been cleared.
    sys->setValue(u"P_W", QString());
    sys->post();
    // With the field empty, whatever is typed next is stored, and the following run accepts it.
    EXPECT_EQ(password::check(restart(), QStringLiteral("új"), false), Result::Stored);
    EXPECT_EQ(password::check(restart(), QStringLiteral("új"), false), Result::Ok);

    // Change mode: the old password is not asked for.
    EXPECT_EQ(password::check(restart(), QStringLiteral("harmadik"), true), Result::Stored);
    EXPECT_EQ(password::check(restart(), QStringLiteral("új"), false), Result::Wrong);
    EXPECT_EQ(password::check(restart(), QStringLiteral("harmadik"), false), Result::Ok);
    EXPECT_EQ(db->table(QStringLiteral("sys")).liveCount(), 1u);
}

TEST_F(SysTest, EmptyEntryChangesNothing) {
    dbf::Table* sys = password::openSys(*db);
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(password::check(*sys, QStringLiteral("Titok"), false), Result::Stored);
    const QString before = storedText();
    // An empty entry returns Empty in both modes and writes nothing.
    EXPECT_EQ(password::check(*sys, QString(), false), Result::Empty);
    EXPECT_EQ(password::check(*sys, QString(), true), Result::Empty);
    EXPECT_EQ(storedText(), before);
}

TEST_F(SysTest, TableWithoutRowGetsOne) {
    // Created at an earlier start that ended before anything was typed.
    db->create(QStringLiteral("sys.dbf"), {{QStringLiteral("P_W"), dbf::FieldType::Character, 40}});
    // The table exists with the right field but no row; the check adds the row and stores the
    // text, leaving exactly one row.
    EXPECT_EQ(password::check(restart(), QStringLiteral("Titok"), false), Result::Stored);
    EXPECT_EQ(password::check(restart(), QStringLiteral("Titok"), false), Result::Ok);
    EXPECT_EQ(db->table(QStringLiteral("sys")).liveCount(), 1u);
}

TEST_F(SysTest, DataDirectoryThatCannotHoldTheTableShowsBothMessages) {
    // A path below a directory that does not exist, so sys.dbf cannot be created there.
    db = std::make_unique<sql::Database>(dir.file("nincs/ilyen"));
    EXPECT_EQ(password::openSys(*db), nullptr);
    EXPECT_EQ(messages.messages(),
              (std::vector<ui::Message>{{ui::Kind::Plain, QStringLiteral("Hiba a lefutásban")},
                                        {ui::Kind::Plain, QStringLiteral("Hiba a készítésben!!!")}}));
}

// A damaged sys.dbf is reported as damaged, never as a wrong password, and nothing is written into it.
TEST_F(SysTest, DamagedTableIsNoAnswerAboutThePassword) {
    // A sound table holding a stored password is made first; every case starts from its bytes.
    ASSERT_EQ(password::check(restart(), QStringLiteral("Titok"), false), Result::Stored);
    db.reset();
    const QString path = dir.file("sys.dbf");
    const QByteArray sound = testsupport::readFile(path);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"header length 8 too large",
         [&] {
             QByteArray b = sound;
             // Byte 8 is the low byte of the DBF header length, so adding 8 claims a header 8
             // bytes longer than the one present.
             b[8] = char(uchar(b[8]) + 8);
             return b;
         }(),
         "fejléc hossza"},
        {"cut inside its row", sound.chopped(20), "rekordja van"},
        {"another table's layout", QByteArray(), "P_W"},
        {"empty file", QByteArray(), "sys.dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // This case and the empty file both carry no bytes; this one is told apart by name and
        // made as a real table whose only field is NEV, so P_W is missing.
        if (QByteArray(c.what) == "another table's layout") {
            QFile::remove(path);
            dbf::Table::create(path, {{QStringLiteral("NEV"), dbf::FieldType::Character, 40}});
        } else {
            testsupport::writeFile(path, c.bytes);
        }
        // The bytes as written are the reference that nothing below may change.
        const QByteArray before = testsupport::readFile(path);
        db = std::make_unique<sql::Database>(dir.path());
        dbf::Table* sys = password::openSys(*db);
        QString shown;
        // If openSys still gives a table, both check modes must report Damaged and the text comes
        // from damagedMessage; if it gives null, openSys must have shown exactly one message
        // itself.
        if (sys) {
            EXPECT_EQ(password::check(*sys, QStringLiteral("Titok"), false), Result::Damaged);
            EXPECT_EQ(password::check(*sys, QStringLiteral("más"), true), Result::Damaged);
            shown = password::damagedMessage(QStringLiteral("sys.dbf"), password::damage(*sys));
        } else {
            ASSERT_EQ(messages.texts().size(), 1);
            shown = messages.texts()[0];
        }
        // Either way the text must name sys.dbf as damaged and hold the case's clue, such as the
        // header length or the missing field.
        EXPECT_TRUE(shown.contains(QStringLiteral("sys.dbf sérült"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.says))) << shown.toStdString();
        // The Database is released before the final read, so the comparison also covers anything
        // written on closing.
        db.reset();
        EXPECT_EQ(testsupport::readFile(path), before);
    }
}

} // namespace
