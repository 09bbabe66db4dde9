#include "dbf/durable.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using dbf::fields::C;
using dbf::fields::N;

unsigned modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return unsigned(st.st_mode & 0777);
}

// The files hold health data: whatever the engine writes is the account's alone, whatever the process's
// umask, and a file it writes anew loses wider rights it had.
TEST(PrivateFiles, EveryFileTheEngineWritesIsTheAccountsAlone) {
    const mode_t saved = ::umask(022);
    testsupport::TempDir dir;
    const QString table = dir.file(QStringLiteral("Beteg.dbf"));
    const QString mdx = dir.file(QStringLiteral("Beteg.mdx"));
    const QString journal = dir.file(QString::fromLatin1(dbf::journal::kFileName));
    testsupport::writeFile(table, "an older file with wider rights, replaced");
    ::chmod(QFile::encodeName(table).constData(), 0644);
    {
        auto t = dbf::Table::create(table, {C("TAJ", 9), N("DB", 3)});
        EXPECT_EQ(modeOf(table), 0600u) << "create";
        t->addTag(QStringLiteral("Beteg1"), QStringLiteral("TAJ"));
        EXPECT_EQ(modeOf(mdx), 0600u) << "index";
        for (int i = 0; i < 5; ++i)
            t->insertRecord({QStringLiteral("00000000%1").arg(i), i});
        {
            dbf::Transaction tx({t.get()});
            t->updateRecord(1, {{1, 7}});
            EXPECT_EQ(modeOf(journal), 0600u) << "journal";
            tx.commit();
        }
        ::chmod(QFile::encodeName(table).constData(), 0644);
        ::chmod(QFile::encodeName(mdx).constData(), 0644);
        t->empty(); // written whole beside the old files and renamed over them, as a pack is
        EXPECT_EQ(modeOf(table), 0600u) << "rewrite";
        EXPECT_EQ(modeOf(mdx), 0600u) << "rewritten index";
    }
    const QString plain = dir.file(QStringLiteral("sor.txt"));
    dbf::durable::writeFile(plain, "x", 1);
    EXPECT_EQ(modeOf(plain), 0600u) << "whole file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "nothing else left";
    ::umask(saved);
}

} // namespace
