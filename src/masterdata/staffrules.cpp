/*
 * Describes the two staff tables and supplies the rules their maintenance window applies: whether
 * both edits are filled, whether a key is already used in the table, whether SQL tables still
 * refer to a key, and how a row is written. The two Staff values are built once and handed out by
 * reference. keyExists reads the table through its index for a non-blank key and walks every row
 * for a blank one. save runs the duplicate check only when appending, because a changed row keeps
 * its key.
 */
#include "staffrules.h"

#include "dbf/codepage852.h"
#include "dbf/table.h"
#include "sql/database.h"

namespace masterdata::staff {

namespace {

// Orvos description: a 6-character key with no TAJ check, and rows whose key is blank cannot be
// modified.
Staff orvos() {
    Staff s;
    s.kind = Kind::Orvos;
    s.windowName = QStringLiteral("Orvosfel");
    s.caption = QStringLiteral("Orvosok megjelenítése");
    s.hint = QStringLiteral("Az orvosok adatainak felvitele");
    s.table = QStringLiteral("Orvos");
    s.keyField = QStringLiteral("ORVOSKOD");
    s.nameField = QStringLiteral("ONEV");
    s.keyTag = QStringLiteral("Orvos1");
    s.keyEdit = QStringLiteral("OP");
    s.nameEdit = QStringLiteral("Onev");
    s.keyLength = 6;
    s.keyHint = QStringLiteral("Az orvos pecsétszáma");
    s.nameHint = QStringLiteral("Az orvos neve");
    s.panelLabel = QStringLiteral("Orvos pecsétszáma és neve");
    s.ujHint = QStringLiteral("Új orvos felvitele");
    s.modosHint = QStringLiteral("Orvos módosítása");
    s.torolHint = QStringLiteral("Orvos törlése");
    s.doneHint = QStringLiteral("Az orvos adatai rögzítésének vége");
    s.status = QStringLiteral("Új orvos rögzítése");
    s.saveQuestion = QStringLiteral("Elmenti az orvos adatait ?");
    s.duplicate = QStringLiteral("Ilyen orvos már létezik !");
    s.fillIn = QStringLiteral("Az orvos adatait ki kell tölteni!");
    s.inUse = QStringLiteral("Az orvos szerepel az elszámolásban, az adatai nem törölhetők!!");
    s.deleteQuestion = QStringLiteral("Biztosan törli az orvos adatait ?");
    s.checksTaj = false;
    s.refusesEmptyKey = true;
    return s;
}

// Apol description: a 9-character key that is TAJ-checked, and blank-key rows may still be
// modified.
Staff apol() {
    Staff s;
    s.kind = Kind::Apol;
    s.windowName = QStringLiteral("Apolfel");
    s.caption = QStringLiteral("Szakápolók megjelenítése");
    s.hint = QStringLiteral("A szakápolók adatainak felvitele");
    s.table = QStringLiteral("Apol");
    s.keyField = QStringLiteral("APTAJ");
    s.nameField = QStringLiteral("ANEV");
    s.keyTag = QStringLiteral("Apol1");
    s.keyEdit = QStringLiteral("Etaj");
    s.nameEdit = QStringLiteral("Enev");
    s.keyLength = 9;
    s.keyHint = QStringLiteral("Az ápoló TAJ-száma");
    s.nameHint = QStringLiteral("Az ápoló neve");
    s.panelLabel = QStringLiteral("Szakápoló TAJ száma és neve");
    s.ujHint = QStringLiteral("Új szakápoló felvitele");
    s.modosHint = QStringLiteral("Szakápoló módosítása");
    s.torolHint = QStringLiteral("Szakápoló törlése");
    s.doneHint = QStringLiteral("Az ápoló adatai rögzítésének vége");
    s.status = QStringLiteral("Új szakápoló rögzítése");
    s.saveQuestion = QStringLiteral("Elmenti az ápoló adatait ?");
    s.duplicate = QStringLiteral("Ilyen ápoló már létezik !");
    s.fillIn = QStringLiteral("Az ápoló adatait ki kell tölteni!");
    s.inUse = QStringLiteral("Az ápoló szerepel az elszámolásban, az adatai nem törölhetők!!");
    s.deleteQuestion = QStringLiteral("Biztosan törli az ápoló adatait ?");
    s.checksTaj = true;
    s.refusesEmptyKey = false;
    return s;
}

// Binds `key` once as parameter 1; statements that use ?1 twice compare both columns to that same
// value. The result is true as soon as one row comes back.
bool any(sql::Database& db, const QString& statement, const QString& key) {
    sql::Query q(db, statement);
    q.bind(1, key);
    return q.next();
}

} // namespace

// Both descriptions are function-local statics, built on the first call and living until exit, so
// callers may keep the returned reference. Any kind other than Orvos yields the Apol description.
const Staff& staff(Kind kind) {
    static const Staff o = orvos();
    static const Staff a = apol();
    return kind == Kind::Orvos ? o : a;
}

// Nothing is trimmed here, so a key of " " passes as filled.
bool filled(const QString& key, const QString& name) {
    return !key.isEmpty() && !name.isEmpty();
}

bool keyExists(const dbf::Table& table, const Staff& s, const QString& key, uint32_t except) {
    const int field = table.fieldIndex(s.keyField);
    // The search uses the trimmed key, so " 123 " is looked up as "123".
    const QString wanted = key.trimmed();
    if (wanted.isEmpty()) {
        // A blank key has no index prefix to look up; walk the rows.
        for (uint32_t r = 1; r <= table.recordCount(); ++r) {
            const dbf::RecordView rec = table.record(r);
            if (r != except && !rec.deleted() && rec.text(field).isEmpty())
                return true;
        }
        return false;
    }
    // The exact text comparison below discards any row that seekAll returns whose key only begins
    // with the wanted text.
    for (const uint32_t r : table.seekAll(s.keyTag, dbf::cp852::encode(wanted))) {
        if (r != except && table.record(r).text(field) == wanted)
            return true;
    }
    return false;
}

// A blank key is never reported as referenced, so a blank row can always be offered for deletion.
bool referenced(sql::Database& db, const Staff& s, const QString& key) {
    const QString k = key.trimmed();
    if (k.isEmpty())
        return false;
    // Thanks to ||, the second table is queried only when the first has no match.
    if (s.kind == Kind::Orvos)
        return any(db, QStringLiteral("select 1 from lap where orvoskod = ?1 limit 1"), k) ||
               any(db, QStringLiteral("select 1 from elrend where jorvkod = ?1 limit 1"), k);
    return any(db, QStringLiteral("select 1 from lap where aptaj1 = ?1 or aptaj2 = ?1 limit 1"), k) ||
           any(db, QStringLiteral("select 1 from lapb where aptaj = ?1 limit 1"), k);
}

SaveResult save(dbf::Table& table, const Staff& s, const QString& key, const QString& name, uint32_t recno) {
    // The duplicate check runs only on append (recno 0); a modification keeps the stored key and
    // so cannot create a duplicate.
    if (!recno && keyExists(table, s, key))
        return SaveResult::Duplicate;
    try {
        if (recno) {
            // A record number that can no longer be reached is reported as Failed before any edit
            // starts.
            if (!table.gotoBookmark(recno))
                return SaveResult::Failed;
            table.edit();
        } else {
            table.append();
            // The key is written only for a new row; modifying a row changes the name field alone.
            table.setValue(s.keyField, key);
        }
        table.setValue(s.nameField, name);
        table.post();
        return SaveResult::Saved;
    } catch (const std::exception&) {
        // An exception from append, setValue or post leaves the table in an edit state; cancel
        // returns it to Browse so the next operation starts clean.
        if (table.state() != dbf::Table::State::Browse)
            table.cancel();
        return SaveResult::Failed;
    }
}

} // namespace masterdata::staff
