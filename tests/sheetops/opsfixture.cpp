/*
 * Test helpers that reach a sheet's rows through lapiras::sorok, which yields the record numbers
 * of a key in the named table. setLap writes fields into the single matching LAP row. lapField
 * reads a trimmed field, and closed appends a ZARAS close record.
 */
#include "opsfixture.h"

#include "dbf/table.h"
#include "sheetregister/lapiras.h"

namespace opstest {

void OpsTest::closed(const char* period, const QDate& day) {
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QString::fromLatin1(period)}, {"ZARAS", day}, {"LAPOKSZ", 1}});
}

void OpsTest::setLap(const LapKulcs& k, const Fields& fields) {
    dbf::Table& lap = table("LAP");
    std::vector<std::pair<int, QVariant>> values;
    for (const auto& [name, value] : fields)
        values.emplace_back(lap.requireField(QString::fromLatin1(name)), value);
    const auto found = lapiras::sorok(*db, "lap", k);
    // ASSERT_EQ returns from setLap when there is not exactly one LAP row, so nothing is updated.
    ASSERT_EQ(found.size(), 1u);
    lap.updateRecord(found.front(), values);
}

QString OpsTest::lapField(const LapKulcs& k, const char* field) {
    const auto found = lapiras::sorok(*db, "lap", k);
    if (found.empty())
        return QStringLiteral("<none>");
    dbf::Table& lap = table("LAP");
    return lap.record(found.front()).text(lap.requireField(QString::fromLatin1(field))).trimmed();
}

int OpsTest::rows(const char* t, const LapKulcs& k) {
    return int(lapiras::sorok(*db, t, k).size());
}

} // namespace opstest
