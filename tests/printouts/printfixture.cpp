/*
 * Implements the PrintTest helpers. SetUp gives the two contract rows their numbers. add, day and
 * days insert LAP, ELREND and LAPB rows through sheettest::insert, each built from defaults merged
 * with the caller's fields.
 */
#include "printfixture.h"

#include "dbf/table.h"

#include <map>
#include <string>

namespace printtest {

namespace {

// Defaults first, then the caller's fields by name.
Fields merged(Fields defaults, const Fields& more) {
    // Each caller field replaces every default of the same name. Names not among the defaults are
    // appended after them in the caller's order.
    for (const auto& [name, value] : more) {
        bool replaced = false;
        for (auto& d : defaults)
            if (std::string(d.first) == name) {
                d.second = value;
                replaced = true;
            }
        if (!replaced)
            defaults.emplace_back(name, value);
    }
    return defaults;
}

QVariant orNull(const QString& text) {
    // An empty part code is stored as null, so a full invoice has a null RESZ.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

void PrintTest::SetUp() {
    SheetTest::SetUp();
    // Contract rows are matched by their start dates, one for each contract period.
    sql::Query(*db, QStringLiteral("update szerz set szszam='SZ-2010' where szkezd='2010.01.01'")).exec();
    sql::Query(*db, QStringLiteral("update szerz set szszam='SZ-2020' where szkezd='2020.01.01'")).exec();
}

void PrintTest::add(const Sheet& sheet) {
    // By default a sheet is a first order without supplement, with a fixed provider code and the
    // fixture's patient, and is marked "*" for printing.
    sheettest::insert(table("LAP"), merged({{"IDOSZAK", sheet.period},
                                            {"INTKOD", QStringLiteral("9876")},
                                            {"SORSZ", sheet.sorsz},
                                            {"RESZ", orNull(sheet.resz)},
                                            {"TAJ", sheettest::kPatient},
                                            {"TPOTL", QStringLiteral("N")},
                                            {"ELSZAM", 1},
                                            {"JELOLES", QStringLiteral("*")}},
                                           sheet.lap));
    // The order starts on the first day of the period: "2020.05" gives SZAKVET "2020.05.01".
    sheettest::insert(table("ELREND"), merged({{"IDOSZAK", sheet.period},
                                               {"SORSZ", sheet.sorsz},
                                               {"RESZ", orNull(sheet.resz)},
                                               {"SZAKVET", sheet.period + QStringLiteral(".01")},
                                               {"ELVIZDB", 14}},
                                              sheet.elrend));
}

void PrintTest::day(const Sheet& sheet, int d, const Fields& fields) {
    // The day is zero-padded into the date: day 3 of "2020.05" gives APDATUM "2020.05.03".
    sheettest::insert(table("LAPB"),
                      merged({{"IDOSZAK", sheet.period},
                              {"SORSZ", sheet.sorsz},
                              {"RESZ", orNull(sheet.resz)},
                              {"APDATUM", sheet.period + QStringLiteral(".%1").arg(d, 2, 10, QLatin1Char('0'))},
                              {"TEVKOD", QStringLiteral("1")},
                              {"ELLTIP", 2},
                              {"ONKEP", 1},
                              {"APTAJ", sheettest::kNurse},
                              {"VIZITDB", 1}},
                             fields));
}

void PrintTest::days(const Sheet& sheet, std::initializer_list<int> list, const Fields& fields) {
    for (const int d : list)
        day(sheet, d, fields);
}

void PrintTest::nurse(const QString& aptaj, const QString& name) {
    sheettest::insert(table("APOL"), {{"APTAJ", aptaj}, {"ANEV", name}});
}

int PrintTest::markedCount() {
    sql::Query q(*db, QStringLiteral("select count(*) from lap where jeloles='*'"));
    // -1 when the count query returns no row.
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace printtest
