#pragma once

#include "app/fokep.h"
#include "app/startup.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "sql/database.h"
#include "support/tempdir.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// A home directory with DATA inside, started through the whole start-up sequence with a scripted login
// and period (the answers can be changed before `start`).
class StartupFixture : public ::testing::Test {
protected:
    testsupport::TempDir home;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    appclock::FixedToday today{QDate(2024, 6, 15)};
    Context ctx;
    std::unique_ptr<sql::Database> db;
    std::unique_ptr<Tfokep> window;
    bool loginAnswer = true;
    QString periodAnswer = QStringLiteral("2024.05"); // empty: the period dialog is left

    QString data() const { return QDir(home.path()).filePath(QStringLiteral("DATA")); }
    startup::Result start();
    void stop();
    void TearDown() override { stop(); }
};
