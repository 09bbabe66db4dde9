#pragma once

#include "sheetlogic/fixture.h"

#include <QString>
#include <QVariant>

namespace printtest {

using sheettest::Fields;
using sheettest::s;

// A sheet header: LAP and ELREND rows. Marked for printing unless told otherwise.
struct Sheet {
    QString period;
    QString sorsz;
    QString resz;       // empty for a full invoice
    Fields lap = {};    // further LAP fields, overriding the defaults
    Fields elrend = {}; // further ELREND fields
};

// Sheets with their day rows in a Data directory with the fund's files, two nurses and contract numbers
// on both contract periods (2010.01.01-2019.12.31 "SZ-2010", from 2020.01.01 "SZ-2020").
class PrintTest : public sheettest::SheetTest {
protected:
    void SetUp() override;

    void add(const Sheet& sheet);
    // A day row of the sheet on `day` of its period; care type 2, ability 1, activity "1", one visit,
    // nurse kNurse unless `fields` says otherwise.
    void day(const Sheet& sheet, int day, const Fields& fields = {});
    void days(const Sheet& sheet, std::initializer_list<int> list, const Fields& fields = {});
    void nurse(const QString& aptaj, const QString& name);
    int markedCount();
};

} // namespace printtest
