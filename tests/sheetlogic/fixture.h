#pragma once

#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "sheetlogic/lapadat.h"
#include "sql/database.h"
#include "support/tempdir.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace sheettest {

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// TAJ numbers with a right check digit.
inline const QString kPatient = QStringLiteral("111111110");
inline const QString kNurse = QStringLiteral("123456788");
inline const QString kOtherNurse = QStringLiteral("222222220");

// A row to store, field name -> value.
using Fields = std::vector<std::pair<const char*, QVariant>>;
void insert(dbf::Table& table, const Fields& fields);

// A sheet already recorded: its LAP, ELREND and one LAPB row per visit day.
struct Stored {
    QString period;
    QString sorsz;
    QString resz;
    QString taj = kPatient;
    int elszam = 1;
    QString lezdat;
    QString szakvet; // default: the period's first day
    std::vector<int> days;
    QString aptaj = kNurse;
    QString elido;
    QString elkuldve;
    QString modtipus;
};
inline Stored sheet(const char* period, const char* sorsz, const char* resz, std::vector<int> days,
                    const QString& taj = kPatient) {
    Stored out;
    out.period = QString::fromLatin1(period);
    out.sorsz = QString::fromLatin1(sorsz);
    out.resz = QString::fromLatin1(resz);
    out.days = std::move(days);
    out.taj = taj;
    return out;
}

// A Data directory with the fund's files (two nurses on the staff list), every owned table with its tags,
// the context of `period` and a scripted message box.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void usePeriod(const QString& period);
    void store(const Stored& sheet);
    // A complete sheet of the current period that passes every check: patient kPatient (not yet in
    // BETEG), visits on `days` by kNurse with care type 2 and activity 1.
    lapadat::Lap validSheet(const QString& sorsz = QStringLiteral("00001"), const QString& resz = {},
                            std::initializer_list<int> days = {3, 5, 7});
    dbf::Table& table(const char* name) { return db->table(QString::fromLatin1(name)); }
    // Live rows of a table whose field equals a value, as text by field.
    std::vector<std::vector<QString>> select(const QString& statement, const std::vector<QVariant>& values = {});
    QStringList texts() const { return messages.texts(); }

    testsupport::TempDir dir;
    QString dataDir;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    ui::ScriptedMessenger messages;
    std::unique_ptr<ui::Installed<ui::Messenger>> installed;
    std::unique_ptr<appclock::FixedToday> today;

private:
    int m_runs = 0;
};

} // namespace sheettest
