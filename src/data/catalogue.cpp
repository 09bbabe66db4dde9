/*
 * Builds the table catalogue once, on the first call to tables(), and answers lookups against it
 * by table name or file name. build() assembles each entry through two helpers. owned() makes the
 * tables whose field layout is listed here, and fund() makes tables with no fields that are marked
 * not owned. Some entries get extra settings through t.back() right after being pushed, such as a
 * filter, case-insensitive filtering or a lookup field. find, get, fundTables and ownedTables hand
 * out pointers and references into the one static vector; it is never modified after it is built,
 * so these stay valid for the rest of the run.
 */
#include "catalogue.h"

#include <stdexcept>

namespace catalogue {

namespace {

using dbf::FieldDef;
using dbf::FieldType;

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;
// Names and expressions here are plain ASCII literals, so Latin-1 conversion keeps them exact.
TagDef T(const char* n, const char* e) {
    return {QString::fromLatin1(n), QString::fromLatin1(e)};
}

// When reindexActive is null, the rebuild tag falls back to active. APOL ends up with activeTag
// "Apol1" and reindexActiveTag "Apol2", while LAP gets "Lap1" for both.
TableDef owned(const char* name, const char* component, const char* file, std::vector<FieldDef> fields,
               std::vector<TagDef> tags, const char* active, const char* reindexActive = nullptr) {
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.component = QString::fromLatin1(component);
    t.fileName = QString::fromLatin1(file);
    t.owned = true;
    t.fields = std::move(fields);
    t.tags = std::move(tags);
    t.activeTag = QString::fromLatin1(active);
    t.reindexActiveTag = QString::fromLatin1(reindexActive ? reindexActive : active);
    return t;
}

// Tags in the order they are added; `active` is made current afterwards.
TableDef fund(const char* name, const char* component, const char* file, std::vector<TagDef> tags, const char* active) {
    // Reuses owned() with an empty field list, then clears the flag, so fund tables carry tags but
    // no layout to create from.
    TableDef t = owned(name, component, file, {}, std::move(tags), active);
    t.owned = false;
    return t;
}

std::vector<TableDef> build() {
    std::vector<TableDef> t;
    t.push_back(
        owned("ZARAS", "Zaras", "Zaras.dbf",
              {C("IDOSZAK", 7), D("ZARAS"), N("LAPOKSZ", 5), D("RUKKULD"), N("ALAPDIJ", 10, 5), N("ELOLEG", 10, 1)},
              {T("Zaras", "Idoszak+dtos(Zaras)")}, ""));
    // Only ZARAS sets this; every other entry keeps the default false.
    t.back().filterCaseInsensitive = true;
    // An empty active tag means record order; SYS also has no tags at all.
    t.push_back(owned("SYS", "Sys", "sys.dbf", {C("P_W", 40)}, {}, ""));
    t.push_back(fund("BNOTORZS", "bno", "Bnotorzs.dbf", {T("BNO1", "Kod10"), T("BNO2", "nev")}, "BNO1"));
    t.push_back(owned("ORVOS", "Orvos", "Orvos.dbf", {C("ORVOSKOD", 6), C("ONEV", 25)},
                      {T("Orvos1", "Orvoskod"), T("Orvos2", "Onev")}, "Orvos2"));
    t.push_back(owned("BETEG", "Beteg", "Beteg.dbf",
                      {C("TAJ", 9), C("NEV", 25), C("NEME", 1), C("AZTIP", 1), C("KOZIGKOD", 7), C("CIME1", 25),
                       C("CIME2", 25), C("SZULH", 25), D("SZULI")},
                      {T("Beteg1", "TAJ"), T("Beteg2", "Nev")}, "Beteg2"));
    // PART has neither tags nor an active tag, so it stays in record order.
    t.push_back(fund("PART", "Part", "Part.dbf", {}, ""));
    t.push_back(fund("SZERZ", "szerz", "Szerz.dbf", {T("Szerz1", "szkezd")}, "Szerz1"));
    t.push_back(fund("SZOLGSZ", "szolgsz", "Szolgsz.dbf",
                     {T("Szolgsz1", "dtoc(kezd)+str(ssorszam,5)"), T("Szolgsz2", "nev")}, "Szolgsz1"));
    t.push_back(fund("TELEPUL", "telep", "Telepul.dbf", {T("Tel1", "kozigkod"), T("Tel2", "helynev")}, "Tel1"));
    // Tags are added in list order, so Ter2 comes before Ter1 even though Ter1 is made active.
    t.push_back(
        fund("TERULET", "terul", "Terulet.dbf", {T("Ter2", "kozigkod+dtoc(kezd)"), T("Ter1", "kozigkod")}, "Ter1"));
    t.push_back(fund("THELY", "thely", "Thely.dbf", {T("Thely1", "str(tsorszam,5)+dtoc(kezd)")}, "Thely1"));
    t.push_back(owned("APOL", "Apol", "Apol.dbf", {C("APTAJ", 9), C("ANEV", 25)},
                      {T("Apol1", "Aptaj"), T("Apol2", "Anev")}, "Apol1", "Apol2"));
    t.push_back(owned("MARADV", "maradv", "Maradv.dbf", {C("INTKOD", 4), C("MIDOSZAK", 7), N("FT", 10)},
                      {T("Mar1", "MIdoszak")}, "Mar1"));
    t.push_back(owned("LAP", "lap", "Lap.dbf",
                      {C("IDOSZAK", 7),   C("INTKOD", 4),   C("FINKOD", 9),  C("SORSZ", 5),   C("RESZ", 1),
                       C("TAJ", 9),       C("KOZIGKOD", 7), C("TPOTL", 1),   C("BNOKI", 5),   C("BNOROV", 5),
                       D("ELB"),          N("APNAP", 3),    C("BNOFO", 5),   C("BNOMELL", 5), C("BNOELL", 5),
                       C("ORVOSKOD", 6),  C("ORVTIP", 1),   N("ELSZVIZ", 3), N("ELSZAM", 3),  D("LEZDAT"),
                       C("TEVKODOK", 34), C("APTAJ1", 9),   C("APTAJ2", 9),  C("AZTIP", 1),   C("TERKAT", 2),
                       C("ALLAMP", 3),    N("SZVIZ", 2),    C("TELE", 1),    C("JELOLES", 1), C("ELKULDVE", 7),
                       C("ALLAPOT", 1),   C("MODTIPUS", 1)},
                      {T("Lap1", "Sorsz+Resz"), T("Lap2", "Taj+Idoszak"), T("Lap3", "Idoszak+Sorsz+Resz")}, "Lap1"));
    // As plain text comparison, this works because "YYYY.MM" periods sort in date order: "1999.10"
    // >= "1999.04" holds, while "1999.03" fails.
    t.back().filter = QStringLiteral("idoszak>='1999.04'");
    // For each LAP row, this shows the NEV of the BETEG row whose TAJ equals the sheet's TAJ, 30
    // characters wide, under the given label.
    t.back().lookups.push_back({QStringLiteral("bnev"), QStringLiteral("Beteg neve"), 30, QStringLiteral("TAJ"),
                                QStringLiteral("BETEG"), QStringLiteral("TAJ"), QStringLiteral("NEV")});
    t.push_back(owned("ELREND", "elrend", "Elrend.dbf",
                      {C("IDOSZAK", 7), C("INTKOD", 4), C("FINKOD", 9), C("SORSZ", 5), C("RESZ", 1), C("JORVKOD", 6),
                       D("ELREND"), D("SZAKVET"), C("GYAK", 15), N("ELVIZDB", 3), N("ENGSZAM", 4), D("ENGDAT"),
                       C("JELOLES", 1), C("ELKULDVE", 7)},
                      {T("Rend1", "Sorsz+Resz"), T("Rend2", "Idoszak+Sorsz+Resz")}, "Rend1"));
    t.push_back(owned("LAPB", "lapb", "Lapb.dbf",
                      {C("IDOSZAK", 7), C("INTKOD", 4), C("FINKOD", 9), C("SORSZ", 5), C("RESZ", 1), C("TEVKOD", 2),
                       N("ELLTIP", 2), N("ONKEP", 2), D("APDATUM"), C("APTAJ", 9), N("VIZITDB", 2), C("ELIDO", 7),
                       C("JELOLES", 1), C("ELKULDVE", 7)},
                      {T("Lapb1", "Sorsz+Resz"), T("Lapb2", "Idoszak+Sorsz+Resz")}, ""));
    return t;
}

} // namespace

const std::vector<TableDef>& tables() {
    // A function-local static is built once, on first use, and its initialisation is thread-safe
    // under C++11 and later.
    static const std::vector<TableDef> all = build();
    return all;
}

const TableDef* find(const QString& nameOrFile) {
    // Surrounding spaces are ignored, and either name matches without regard to case, so "lap", "
    // LAP " and "lap.DBF" all give the LAP entry. The first match in catalogue order wins.
    const QString key = nameOrFile.trimmed();
    for (const auto& t : tables()) {
        if (t.name.compare(key, Qt::CaseInsensitive) == 0 || t.fileName.compare(key, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const TableDef& get(const QString& name) {
    const TableDef* t = find(name);
    // Because get goes through find, a file name such as "Lap.dbf" is accepted here too.
    if (!t)
        throw std::out_of_range("no table " + name.toStdString() + " in the catalogue");
    return *t;
}

// Catalogue order gives BNOTORZS, PART, SZERZ, SZOLGSZ, TELEPUL, TERULET and THELY: seven entries.
std::vector<const TableDef*> fundTables() {
    std::vector<const TableDef*> out;
    for (const auto& t : tables()) {
        if (!t.owned)
            out.push_back(&t);
    }
    return out;
}

// Catalogue order gives ZARAS, SYS, ORVOS, BETEG, APOL, MARADV, LAP, ELREND and LAPB.
std::vector<const TableDef*> ownedTables() {
    std::vector<const TableDef*> out;
    for (const auto& t : tables()) {
        if (t.owned)
            out.push_back(&t);
    }
    return out;
}

} // namespace catalogue
