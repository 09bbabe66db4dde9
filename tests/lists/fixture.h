#pragma once

#include "common/messages.h"
#include "data/context.h"
#include "reports/band/report.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace liststest {

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

inline const QDateTime kPrinted(QDate(2024, 11, 20), QTime(8, 15, 0));
inline const QString kProvider = QStringLiteral("9876"); // INTKOD of the fund files' PART row

using Fields = std::vector<std::pair<const char*, QVariant>>;

// A Data directory with the fund's files (provider 9876 in county 13, an empty staff list) and every table
// of the program, a context on it and a scripted message box.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a row to a table, unnamed fields empty.
    void add(const char* table, const Fields& fields);
    // A sheet with its order record (unless `elrend` is false): the key and whatever else is given.
    void sheet(const QString& period, const QString& sorsz, const QString& resz, const QString& taj,
               const Fields& more = {}, bool elrend = true);
    // A visit row of a sheet.
    void visit(const QString& period, const QString& sorsz, const QString& resz, const Fields& fields);
    // Lays the report out as printed at kPrinted, writes it as a PDF and reads its pages back, blanks squeezed.
    QStringList render(band::Report& report, const QString& name = QStringLiteral("lista.pdf"));

    testsupport::TempDir dir;
    QString dataDir;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    ui::ScriptedMessenger messages;
    std::unique_ptr<ui::Installed<ui::Messenger>> installed;
};

} // namespace liststest
