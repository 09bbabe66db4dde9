#pragma once

#include "sheetlogic/fixture.h"
#include "support/printing.h"
#include "sheetregister/lapkulcs.h"

#include <QDate>
#include <QString>
#include <memory>

namespace opstest {

using sheettest::Fields;
using sheettest::s;

inline LapKulcs key(const char* period, const char* sorsz, const char* resz = " ") {
    return {QString::fromLatin1(period), QString::fromLatin1(sorsz), QString::fromLatin1(resz)};
}

// The sheet fixture with the few extra things the register's commands read: dispatch state, close
// records and today's date.
class OpsTest : public sheettest::SheetTest {
protected:
    void on(const QDate& day) { today = std::make_unique<appclock::FixedToday>(day); }
    void closed(const char* period, const QDate& day);
    // Sets fields of the sheet's LAP row.
    void setLap(const LapKulcs& k, const Fields& fields);
    QString lapField(const LapKulcs& k, const char* field);
    // Live rows of `table` ("lap", "elrend", "lapb") with the key.
    int rows(const char* table, const LapKulcs& k);
};

} // namespace opstest
