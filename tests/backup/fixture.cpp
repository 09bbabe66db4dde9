/*
 * Provides file helpers and fixtures for the backup tests. tableBytes snapshots a directory's .dbf
 * files so that two directories holding the same data compare equal. RecordingHost stores each
 * status text, counts progress steps and hands out queued restore sources in order. Home generates
 * a demo home in a temporary directory, opens its database on DATA, tags the tables, stores a
 * password row in SYS and installs the scripted messenger and chooser. Its destructor closes the
 * database and reinstalls the previous messenger and chooser.
 */
#include "fixture.h"

#include "data/contract.h"
#include "data/ensure.h"
#include "data/password.h"
#include "data/tableset.h"
#include "dbf/table.h"
#include "demo/generator.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace backuptest {

std::map<QString, QByteArray> tableBytes(const QString& dir) {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files)) {
        QByteArray bytes = readFile(QDir(dir).filePath(name));
        // Bytes 1 to 3 of a dBASE header hold the date of last update, so zeroing them lets copies
        // written on different days compare equal; files of four bytes or fewer are kept as read.
        if (bytes.size() > 4)
            bytes.replace(1, 3, "\0\0\0", 3);
        // Keyed lower-case, so Lap.dbf and LAP.DBF land on one entry, and the later name in the
        // listing wins.
        out[name.toLower()] = bytes;
    }
    return out;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as an empty array rather than failing, so callers compare
    // it as empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE here returns from writeFile only: the failure is recorded, but the caller goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

void RecordingHost::progress(int done, int total) {
    // A total of zero hides the bar, so only calls with a positive total count as steps;
    // progressDone ends up true only when the latest call had total zero.
    if (total > 0) {
        ++progressSteps;
        EXPECT_LE(done, total);
    }
    progressDone = total == 0;
}

backup::RestoreSource RecordingHost::restoreSource() {
    // Throwing when nothing is queued makes a test that forgot to prepare an answer fail visibly
    // instead of blocking on a dialog.
    if (sources.empty())
        throw ui::Unanswered("no restore source prepared");
    const backup::RestoreSource s = sources.front();
    // Answers are used first in, first out, one per call.
    sources.erase(sources.begin());
    return s;
}

Home::Home() {
    demo::Options o;
    o.years = 1;
    o.sheetsPerMonth = 20;
    o.until = QStringLiteral("2016.03");
    demo::writeHome(m_dir.path(), o);
    // install returns the one it replaced, which the destructor puts back.
    m_previousMessenger = ui::install(&messages);
    m_previousChooser = ui::install(&chooser);
    ctx.gdir = m_dir.path();
    ctx.kadat = data();
    ctx.ktemp = m_dir.file(QStringLiteral("TEMP"));
    ctx.mentdir = ment();
    QDir().mkpath(ctx.ktemp);
    QDir().mkpath(ctx.mentdir);
    // The database is opened only after writeHome has filled DATA.
    db = std::make_unique<sql::Database>(data());
    ctx.db = db.get();
    ctx.mIdoszak = QStringLiteral("2016.03");
    EXPECT_TRUE(contract::Szerz_nyit(*db, ctx));
    EXPECT_TRUE(ensure::Crtzaras(*db));
    EXPECT_TRUE(ensure::ownedTables(*db));
    tableset::openAll(*db);
    dbf::Table* sys = password::openSys(*db);
    EXPECT_TRUE(sys);
    sys->append();
    sys->setValue(u"P_W", password::storedForm(QStringLiteral("titok")));
    sys->post();
    // Any message raised while setting up fails the test and prints the texts.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}

Home::~Home() {
    // The database is released first, then the chooser and messenger are reinstalled in the
    // reverse order of their installation.
    db.reset();
    ui::install(m_previousChooser);
    ui::install(m_previousMessenger);
}

QString Home::data() const {
    return m_dir.file(QStringLiteral("DATA"));
}

QString Home::ment() const {
    return QDir(data()).filePath(QStringLiteral("MENT"));
}

void Home::changeData() {
    // Removing the first BETEG row and adding ORVOS 999999 makes backupSet differ from the state
    // before.
    dbf::Table& beteg = db->table(QStringLiteral("BETEG"));
    beteg.first();
    beteg.remove();
    dbf::Table& orvos = db->table(QStringLiteral("ORVOS"));
    orvos.append();
    orvos.setValue(u"ORVOSKOD", QStringLiteral("999999"));
    orvos.setValue(u"ONEV", QStringLiteral("Utólag Felvett"));
    orvos.post();
}

QString Home::storedPassword() const {
    dbf::Table& sys = db->table(QStringLiteral("SYS"));
    sys.first();
    return sys.text(u"P_W");
}

} // namespace backuptest
