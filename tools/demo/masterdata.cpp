// The master data behind the sheets: patients, doctors, nurses and remainders.

#include "sheetwriter.h"

namespace demo {

// Writes BETEG, ORVOS and APOL, each created, filled by one insert and then tagged, so the tags
// are built over all rows. MARADV is written last. Each blank() row holds every field of its
// layout. Columns are located by name, and fields that are not set keep their blank value.
void SheetWriter::writeMasterData() {
    const Layout beteg("BETEG"), orvos("ORVOS"), apol("APOL"), maradv("MARADV");
    std::vector<std::vector<QVariant>> rows;
    for (const Patient& p : m_patients) {
        auto r = beteg.blank();
        r[size_t(beteg("TAJ"))] = p.taj;
        r[size_t(beteg("NEV"))] = p.name;
        r[size_t(beteg("NEME"))] = p.sex;
        r[size_t(beteg("AZTIP"))] = QStringLiteral("1");
        // KOZIGKOD and CIME1 both come from the patient's settlement index into the provider's
        // settlements.
        r[size_t(beteg("KOZIGKOD"))] = m_provider.settlements[size_t(p.settlement)].code;
        r[size_t(beteg("CIME1"))] = m_provider.settlements[size_t(p.settlement)].name;
        r[size_t(beteg("CIME2"))] = p.street;
        r[size_t(beteg("SZULH"))] = p.birthPlace;
        r[size_t(beteg("SZULI"))] = p.birth;
        rows.push_back(std::move(r));
    }
    auto t = createOwned(m_dir, beteg);
    t->insertRecords(rows);
    addTags(*t, beteg);

    rows.clear();
    for (const Doctor& d : m_doctors) {
        auto r = orvos.blank();
        r[size_t(orvos("ORVOSKOD"))] = d.code;
        r[size_t(orvos("ONEV"))] = d.name;
        rows.push_back(std::move(r));
    }
    t = createOwned(m_dir, orvos);
    t->insertRecords(rows);
    addTags(*t, orvos);

    rows.clear();
    // Each entry of the provider's staff gives one row, so a slot's successive holders each appear
    // once.
    for (const Staff& s : m_provider.staff) {
        auto r = apol.blank();
        r[size_t(apol("APTAJ"))] = s.taj;
        r[size_t(apol("ANEV"))] = s.name;
        rows.push_back(std::move(r));
    }
    t = createOwned(m_dir, apol);
    t->insertRecords(rows);
    addTags(*t, apol);

    // MARADV gets a file and its tags but no rows.
    t = createOwned(m_dir, maradv);
    addTags(*t, maradv);
}

} // namespace demo
