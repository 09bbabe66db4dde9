#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/contract.h"
#include "data/ensure.h"
#include "demo/generator.h"
#include "rows.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

// The .dbf files of a directory without the header's date of last update.
std::map<QString, QByteArray> tables(const QString& dir) {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.dbf")}, QDir::Files)) {
        QFile f(QDir(dir).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        bytes.replace(1, 3, "\0\0\0", 3);
        out[name] = bytes;
    }
    return out;
}

// A generated home is ready for the program: the contract check passes silently and the owned tables need
// neither creation nor upgrade nor clean-up, so start-up leaves every row as it was.
TEST(Startup, AcceptsAGeneratedHomeWithoutChangingIt) {
    testsupport::TempDir home;
    demo::Options o;
    o.years = 1;
    o.sheetsPerMonth = 25;
    o.until = QStringLiteral("2016.03");
    demo::writeHome(home.path(), o);
    const QString data = home.file(QStringLiteral("DATA"));
    const auto before = tables(data);

    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    Context ctx;
    {
        sql::Database db(data);
        ASSERT_TRUE(contract::Szerz_nyit(db, ctx));
        ASSERT_TRUE(ensure::Crtzaras(db));
        ASSERT_TRUE(ensure::ownedTables(db));
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    const auto contracts = demotest::readRows(data, "Szerz.dbf");
    EXPECT_EQ(ctx.v_finkod, contracts.back().s("FINKOD"));
    EXPECT_TRUE(ctx.providerLine.startsWith(demo::providerCode() + u' '));

    // The fund's tables get their tags (index flags in the header); their rows and every owned table stay.
    const auto after = tables(data);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        const catalogue::TableDef* def = catalogue::find(name);
        ASSERT_NE(def, nullptr) << name.toStdString();
        const int headerLength = uchar(bytes[8]) | uchar(bytes[9]) << 8;
        const int from = def->owned ? 0 : headerLength;
        EXPECT_EQ(after.at(name).mid(from), bytes.mid(from)) << name.toStdString();
    }
}

} // namespace
