/*
 * Provides the DataTest fixture: each test gets its own temporary home with a DATA directory
 * holding the fund's files and empty owned tables, opened as one database. Messages go to a
 * scripted messenger and today's date is fixed to 2024-06-15. The context points at the database
 * with 2024.05 as the current period. Helpers append rows either as field lists or as sheets keyed
 * by period and serial number.
 */
#pragma once

#include "app/widgettest.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/ensure.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/fundfiles.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace mdtest {

using widgettest::application;

// A Data directory with the fund's files (tagged as at start-up) and the owned tables, empty.
class DataTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    ui::ScriptedMessenger messages;
    // Declared after messages, so it is destroyed before the messenger it installed.
    ui::Installed<ui::Messenger> installed{messages};
    appclock::FixedToday today{QDate(2024, 6, 15)};
    // Created in SetUp after the files exist and reset in TearDown, so the database is closed
    // before the temporary home is removed.
    std::unique_ptr<sql::Database> db;
    Context ctx;

    void SetUp() override {
        application();
        const QString data = home.file(QStringLiteral("DATA"));
        QDir().mkpath(data);
        testsupport::writeFundFiles(data);
        db = std::make_unique<sql::Database>(data);
        // These two fund tables get the catalogue's tags and active tag here.
        for (const char* name : {"TELEPUL", "BNOTORZS"}) {
            const catalogue::TableDef& def = catalogue::get(QString::fromLatin1(name));
            dbf::Table& t = db->table(def.fileName);
            for (const auto& tag : def.tags)
                t.addTag(tag.name, tag.expression);
            t.setActiveTag(def.activeTag);
        }
        // A failure to create the owned tables ends SetUp, and the test does not run.
        ASSERT_TRUE(ensure::ownedTables(*db));
        ctx.db = db.get();
        ctx.gdir = home.path();
        ctx.mIdoszak = QStringLiteral("2024.05");
        // Clearing here drops anything setup printed, so a test sees only the messages it caused.
        messages.clear();
    }
    void TearDown() override { db.reset(); }

    dbf::Table& table(const char* name) { return db->table(QString::fromLatin1(name)); }

    // The values fill the table's fields in field order, and any fields left over stay blank.
    void add(const char* name, const std::vector<QVariant>& values) { table(name).appendRow(values); }
    // A row of LAP with the key, the patient and the nurses given; the other fields blank.
    void addSheet(const QString& idoszak, const QString& sorsz, const QString& taj, const QString& orvos = {},
                  const QString& aptaj1 = {}) {
        dbf::Table& lap = table("Lap");
        // Each sheet is one append, then the set values, then post to write the row.
        lap.append();
        lap.setValue(u"IDOSZAK", idoszak);
        lap.setValue(u"SORSZ", sorsz);
        lap.setValue(u"TAJ", taj);
        lap.setValue(u"ORVOSKOD", orvos);
        lap.setValue(u"APTAJ1", aptaj1);
        lap.post();
    }
};

} // namespace mdtest
