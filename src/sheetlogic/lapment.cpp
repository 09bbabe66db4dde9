/*
 * Writes a checked sheet to the LAP, ELREND, LAPB, BETEG and ORVOS tables in one transaction. ment
 * does nothing in view mode; otherwise it runs lapell, asks for confirmation, and then, inside
 * sqlhelp::guarded, refuses a new sheet whose key already exists. For a modified sheet it decides
 * from the stored row and the period's closing whether the save is new, a correction or a
 * cancellation. ir then writes every table through Row, which finds its target record with an SQL
 * select of rowid and either updates only the changed fields or inserts a record, and finally sets
 * the episode's TELE flag before the write batches finish and the transaction commits.
 */
#include "lapment.h"

#include "lapell.h"
#include "sqlhelp.h"

#include "common/clock.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/record.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "sql/database.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lapment {

using lapadat::Lap;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

QVariant text(const QString& value) {
    return sqlhelp::text(value);
}

// "2024.03.15" becomes QDate(2024, 3, 15), built from the characters at positions 0-3, 5-6 and
// 8-9; a blank date is stored as null.
QVariant date(const QString& value) {
    if (lapadat::uresDatum(value))
        return {};
    return QDate(value.left(4).toInt(), value.mid(5, 2).toInt(), value.mid(8, 2).toInt());
}

// Anything that egesz refuses, a blank included, is stored as 0.
int number(const QString& value) {
    return lapadat::egesz(value).value_or(0);
}

// Field values of one row, by name, written as an update of a row or as a new row.
class Row {
public:
    explicit Row(dbf::Table& table) : m_table(table) {}
    Row& set(const char* field, const QVariant& value) {
        // Values are kept by field index in call order; nothing reaches the table until write
        // runs.
        m_values.emplace_back(m_table.schema().require(QString::fromLatin1(field)), value);
        return *this;
    }
    void write(uint32_t recno) {
        // Record number 0 means no row was found, and the values become a new record.
        if (recno != 0) {
            // Only what changes: a table the save leaves as it was is not written (nor flushed) at all.
            const dbf::RecordView current = m_table.record(recno);
            std::vector<std::pair<int, QVariant>> changed;
            std::string bytes;
            for (const auto& [field, value] : m_values) {
                const dbf::FieldDef& f = m_table.schema().at(field);
                // Each value is encoded into a buffer of the field's width exactly as the table
                // stores it and compared with the stored bytes, so a value that encodes the same,
                // such as an unchanged date, is not rewritten.
                bytes.assign(size_t(f.width), ' ');
                dbf::codec::writeValue(bytes.data(), f, value);
                if (current.raw(field) != bytes)
                    changed.emplace_back(field, value);
            }
            if (!changed.empty())
                m_table.updateRecord(recno, changed);
            return;
        }
        // Fields that were never set stay null QVariants in the new record.
        std::vector<QVariant> all(size_t(m_table.schema().count()));
        for (const auto& [field, value] : m_values)
            all[size_t(field)] = value;
        m_table.insertRecord(all);
    }

private:
    dbf::Table& m_table;
    std::vector<std::pair<int, QVariant>> m_values;
};

// Record numbers of the rows a keyed select finds (its first column is rowid).
std::vector<uint32_t> rows(sql::Query& q) {
    std::vector<uint32_t> out;
    while (q.next())
        out.push_back(uint32_t(q.value(0).toLongLong()));
    return out;
}

std::vector<uint32_t> sheetRows(sql::Database& db, const char* table, const Lap& lap) {
    // `resz is ?3` rather than `=`, because in SQL a null never equals anything, while `is` also
    // matches a null bound value against a null resz.
    sql::Query q(db, QStringLiteral("select rowid from %1 where idoszak=?1 and sorsz=?2 and resz is ?3")
                         .arg(QString::fromLatin1(table)));
    q.bind(1, lap.m_idosz).bind(2, lap.usorsz).bind(3, text(lap.uresz));
    return rows(q);
}

uint32_t firstRow(sql::Database& db, const char* statement, const QString& key) {
    sql::Query q(db, QString::fromLatin1(statement));
    // The key is trimmed before the search; no match gives 0, so Row::write inserts.
    q.bind(1, key.trimmed());
    const auto found = rows(q);
    return found.empty() ? 0 : found.front();
}

QString providerCode(sql::Database& db) {
    // The provider code comes from the first PART row; an empty table gives an empty code.
    sql::Query q(db, QStringLiteral("select intkod from part limit 1"));
    return q.next() ? q.value(0).toString() : QString();
}

// The sheet key and the provider of every sheet table row.
void keyFields(Row& row, const Lap& lap, const QString& intkod, const QString& finkod) {
    row.set("IDOSZAK", lap.m_idosz)
        .set("INTKOD", text(intkod))
        .set("FINKOD", text(finkod))
        .set("SORSZ", lap.usorsz)
        .set("RESZ", text(lap.uresz));
}

void writeLap(sql::Database& db, const Lap& lap, const QString& intkod, const QString& finkod, Kuldes allapot) {
    dbf::Table& table = db.table(QStringLiteral("LAP"));
    // The first row with the sheet's key is updated; when there is none, a new LAP row is added.
    const auto found = sheetRows(db, "lap", lap);
    Row row(table);
    keyFields(row, lap, intkod, finkod);
    row.set("TAJ", text(lap.m_taj)).set("KOZIGKOD", text(lap.m_kozigkod));
    // These fields are written only from 2016.01; when an older period's sheet is updated they
    // keep what is stored, because Row touches only the fields that are set.
    if (lap.m_idosz >= QLatin1String("2016.01"))
        row.set("AZTIP", text(lap.m_aztip)).set("TERKAT", text(lap.m_terkat)).set("ALLAMP", text(lap.m_allp.toUpper()));
    // Without an inpatient diagnosis its date and days were never checked, and mean nothing.
    const bool inpatient = !kozos::ures(lap.m_fekvd);
    // ORVTIP is written only for periods after 2024.04 and stored as null before. A save in the Uj
    // state clears the sent mark, so the sheet goes out again; a correction or a cancellation
    // keeps "YY" and carries K or S as the change type.
    row.set("TPOTL", lap.CB1 ? QStringLiteral("I") : QStringLiteral("N"))
        .set("BNOKI", text(lap.m_fekvd))
        .set("BNOROV", text(lap.m_alapb))
        .set("BNOFO", text(lap.m_fodiag))
        .set("BNOMELL", text(lap.m_kiserd))
        .set("BNOELL", text(lap.m_ellatd))
        .set("ELB", inpatient ? date(lap.m_fekdat) : QVariant())
        .set("APNAP", inpatient ? number(lap.m_fapnap) : 0)
        .set("ORVOSKOD", text(lap.m_eorv))
        .set("ORVTIP", lap.m_idosz > QLatin1String("2024.04") ? text(lap.m_eorvtip) : QVariant())
        .set("ELSZVIZ", number(lap.m_elszviz))
        .set("ELSZAM", number(lap.m_elszam))
        .set("LEZDAT", date(lap.m_lezdat))
        .set("TEVKODOK", kozos::ures(lap.Etev) ? QVariant() : QVariant(lap.Etev))
        .set("SZVIZ", lap.vizitdb)
        .set("ELKULDVE", allapot == Kuldes::Uj ? QVariant() : QVariant(QStringLiteral("YY")))
        .set("MODTIPUS", allapot == Kuldes::Uj          ? QVariant()
                         : allapot == Kuldes::Korrekcio ? QVariant(QStringLiteral("K"))
                                                        : QVariant(QStringLiteral("S")));
    row.write(found.empty() ? 0 : found.front());
}

void writeElrend(sql::Database& db, const Lap& lap, const QString& intkod, const QString& finkod, Kuldes allapot) {
    dbf::Table& table = db.table(QStringLiteral("ELREND"));
    const auto found = sheetRows(db, "elrend", lap);
    Row row(table);
    keyFields(row, lap, intkod, finkod);
    // Set only when filled, so on an update an emptied field leaves the stored code as it was.
    if (!kozos::ures(lap.m_jorv))
        row.set("JORVKOD", text(lap.m_jorv));
    // The frequency is free text; the table keeps its first 15 characters.
    row.set("ELREND", date(lap.m_elrend))
        .set("ENGSZAM", number(lap.m_engszam))
        .set("ENGDAT", date(lap.m_engdat))
        .set("SZAKVET", date(lap.m_szakvet))
        .set("GYAK", text(lap.m_gyak.trimmed().left(table.field(u"GYAK").width)))
        .set("ELVIZDB", number(lap.m_elviz));
    // Only a correction clears ELREND's sent mark; other saves leave it as stored, and a new row
    // has it null.
    if (allapot == Kuldes::Korrekcio)
        row.set("ELKULDVE", QVariant());
    row.write(found.empty() ? 0 : found.front());
}

// The visit rows: the old rows of the sheet are reused in place, surplus ones deleted, missing ones
// appended; the fund's accounting period ELIDO stays with the visit of the same day.
void writeLapb(sql::Database& db, const Lap& lap, const QString& intkod, const QString& finkod) {
    dbf::Table& table = db.table(QStringLiteral("LAPB"));
    sql::Query old(db,
                   QStringLiteral("select rowid,apdatum,elido from lapb where idoszak=?1 and sorsz=?2 and resz is ?3"));
    old.bind(1, lap.m_idosz).bind(2, lap.usorsz).bind(3, text(lap.uresz));
    std::vector<uint32_t> reuse;
    std::map<QString, QVariant> elido;
    // Every old visit row is kept for reuse, and its ELIDO is remembered under its date text when
    // it has one.
    while (old.next()) {
        reuse.push_back(uint32_t(old.value(0).toLongLong()));
        if (!old.isNull(QStringLiteral("elido")))
            elido[old.value(1).toString()] = old.value(2);
    }
    size_t used = 0;
    for (int d = 1; d <= lap.tnap; ++d) {
        const lapadat::Nap& n = lap.nap(d);
        // Only complete day rows become visits; a partly filled row is not written.
        if (!n.teljes())
            continue;
        Row row(table);
        keyFields(row, lap, intkod, finkod);
        const auto carried = elido.find(n.apdat);
        // CB2 items 0 to 2 are stored as ONKEP 1 to 3, and each row's ELIDO comes from the old row
        // of the same date or is null.
        row.set("APDATUM", date(n.apdat))
            .set("TEVKOD", text(n.tevk))
            .set("ELLTIP", number(n.ellt))
            .set("APTAJ", text(n.aptaj))
            .set("ONKEP", lap.CB2 + 1)
            .set("VIZITDB", 1)
            .set("ELIDO", carried == elido.end() ? QVariant() : carried->second)
            .set("JELOLES", QVariant())
            .set("ELKULDVE", QVariant());
        // Old rows are reused in select order: with 5 old rows and 3 visits, rows 1 to 3 are
        // rewritten and the other 2 are deleted below; with 7 visits, all 5 are rewritten and 2
        // are appended.
        row.write(used < reuse.size() ? reuse[used] : 0);
        ++used;
    }
    for (; used < reuse.size(); ++used)
        table.deleteRecord(reuse[used]);
}

void writeBeteg(sql::Database& db, const Lap& lap) {
    dbf::Table& table = db.table(QStringLiteral("BETEG"));
    Row row(table);
    row.set("TAJ", text(lap.m_taj));
    if (lap.m_idosz >= QLatin1String("2016.01"))
        row.set("AZTIP", text(lap.m_aztip));
    // bnem 0 is stored as "F", and any other value as "N"; lapell lets only 0 and 1 through.
    row.set("NEV", text(lap.m_nev))
        .set("KOZIGKOD", text(lap.m_kozigkod))
        .set("CIME1", text(lap.m_cim1))
        .set("CIME2", text(lap.m_cim2))
        .set("SZULH", text(lap.m_szh))
        .set("SZULI", date(lap.m_szido))
        .set("NEME", lap.bnem == 0 ? QVariant(QStringLiteral("F")) : QVariant(QStringLiteral("N")));
    // The patient is found by TAJ and rewritten, or added when no row matches.
    row.write(firstRow(db, "select rowid from beteg where taj=?1", lap.m_taj));
}

void writeOrvos(sql::Database& db, const QString& code, const QString& name) {
    Row row(db.table(QStringLiteral("ORVOS")));
    row.set("ORVOSKOD", text(code)).set("ONEV", text(name));
    row.write(firstRow(db, "select rowid from orvos where orvoskod=?1", code));
}

bool exists(sql::Database& db, const Lap& lap) {
    return !sheetRows(db, "lap", lap).empty();
}

} // namespace

// Uses the latest closing date of the period: a save in the first ten days of that closing's own
// month is not a correction. With a closing of "2024.04.05", a save on 2024-04-08 is not a
// correction, while one on 2024-04-12 or 2024-05-03 is.
bool korrekcio(sql::Database& db, const QString& period, const QDate& today) {
    sql::Query q(db, QStringLiteral("select max(zaras) from zaras where idoszak=?1"));
    q.bind(1, period);
    // No closing row for the period means no correction.
    if (!q.next() || q.value(0).isNull())
        return false;
    const QString closed = q.value(0).toString(); // "YYYY.MM.DD"
    const bool graceDays =
        closed.left(4).toInt() == today.year() && closed.mid(5, 2).toInt() == today.month() && today.day() <= 10;
    return !graceDays;
}

void telenez(sql::Database& db, const QString& usorsz, const QString& period, const QString& st) {
    // The episode is every partial invoice (resz not null) of the serial number in the period's
    // calendar year.
    const QString year = period.left(4);
    // A cancelled ("S") invoice's visits are not part of the episode.
    sql::Query total(db, QStringLiteral("select count(*),sum(case when coalesce(modtipus,'')<>'S' then szviz "
                                        "else 0 end) from lap where sorsz=?1 and resz is not null and "
                                        "idoszak>=?2 and idoszak<=?3"));
    total.bind(1, usorsz).bind(2, year + QStringLiteral(".01")).bind(3, year + QStringLiteral(".12"));
    if (!total.next() || total.value(0).toLongLong() == 0)
        return; // no partial invoice of this serial number in the year
    // Full only at exactly 14 counted visits and when the save is not a cancellation: partials of
    // 5, 5 and 4 visits mark all three with "*", while a total of 13 or 15 clears the flag.
    const bool full = total.value(1).toLongLong() == 14 && st.isEmpty();
    // Written through the table, not an SQL update: SQLite ignores a failure that a virtual table reports
    // when the statement ends, and the flag must fail with the rest of the save.
    sql::Query episode(db, QStringLiteral("select rowid from lap where sorsz=?1 and resz is not null and "
                                          "idoszak>=?2 and idoszak<=?3"));
    episode.bind(1, usorsz).bind(2, year + QStringLiteral(".01")).bind(3, year + QStringLiteral(".12"));
    dbf::Table& table = db.table(QStringLiteral("LAP"));
    const int tele = table.schema().require(u"TELE");
    // Every row of the episode gets the same flag, set or cleared, so an earlier mark is undone
    // when the total changes.
    for (const uint32_t recno : rows(episode))
        table.updateRecord(recno, {{tele, full ? QVariant(QStringLiteral("*")) : QVariant()}});
}

// No stored row gives Uj; a sheet sent with change type S gives Sztorno; a sheet never sent gives
// Uj; any other sent sheet is a correction only when korrekcio says so.
Kuldes kuldes(sql::Database& db, const Lap& lap, const QDate& today) {
    sql::Query q(db, QStringLiteral("select elkuldve,modtipus from lap where idoszak=?1 and sorsz=?2 and resz is ?3"));
    q.bind(1, lap.m_idosz).bind(2, lap.usorsz).bind(3, text(lap.uresz));
    if (!q.next())
        return Kuldes::Uj;
    const QString elkuldve = q.value(0).toString().trimmed();
    if (elkuldve == QLatin1String("YY") && q.value(1).toString().trimmed() == QLatin1String("S"))
        return Kuldes::Sztorno;
    // The fund can only be sent a correction of a sheet it was sent.
    if (kozos::ures(elkuldve))
        return Kuldes::Uj;
    return korrekcio(db, lap.m_idosz, today) ? Kuldes::Korrekcio : Kuldes::Uj;
}

void ir(Context& ctx, const Lap& lap, Kuldes allapot) {
    sql::Database& db = *ctx.db;
    const QString intkod = providerCode(db);
    // The transaction covers the five tables that the writers below touch.
    const std::vector<dbf::Table*> tables = {&db.table(QStringLiteral("LAP")), &db.table(QStringLiteral("ELREND")),
                                             &db.table(QStringLiteral("LAPB")), &db.table(QStringLiteral("BETEG")),
                                             &db.table(QStringLiteral("ORVOS"))};
    dbf::Transaction tx(tables);
    // Every table's changes are written at the end, so that the journal is flushed once for all.
    std::vector<std::unique_ptr<dbf::WriteBatch>> batches;
    // The batches are opened before any write and finished only after telenez, just before the
    // commit.
    for (dbf::Table* t : tables)
        batches.push_back(std::make_unique<dbf::WriteBatch>(*t));
    writeLap(db, lap, intkod, ctx.v_finkod, allapot);
    writeElrend(db, lap, intkod, ctx.v_finkod, allapot);
    writeLapb(db, lap, intkod, ctx.v_finkod);
    writeBeteg(db, lap);
    writeOrvos(db, lap.m_eorv, lap.orv1);
    // The proposing doctor is saved only when that code is filled and the ordering doctor's code
    // is not "00000".
    if (!kozos::ures(lap.m_jorv) && lap.m_eorv.trimmed() != QLatin1String("00000"))
        writeOrvos(db, lap.m_jorv, lap.orv2);
    // Runs after writeLap, and a cancellation save never marks the episode full.
    telenez(db, lap.usorsz, lap.m_idosz, allapot == Kuldes::Sztorno ? QStringLiteral("S") : QString());
    for (auto& b : batches)
        b->done();
    tx.commit();
}

Eredmeny ment(Context& ctx, Lap& lap) {
    // View mode saves nothing and answers Megse.
    if (lap.mod == lapadat::Mod::Megtekint)
        return Eredmeny::Megse;
    if (!lapell::lapell(ctx, lap)) {
        ui::error(s("Hibás adatok miatt az elszámolási lap nem menthető!!"));
        return Eredmeny::Hibas;
    }
    if (!ui::confirm(s("Adatok ellenőrzése rendben! Elmenthetők ?")))
        return Eredmeny::Megse;
    // Eredmeny::Hiba is the fallback handed to guarded.
    return sqlhelp::guarded(Eredmeny::Hiba, [&] {
        const bool modify = lap.mod == lapadat::Mod::Modosit;
        // Only a new sheet is tested for an existing key; a modified sheet skips the test and
        // updates its rows.
        if (!modify && exists(*ctx.db, lap)) {
            ui::error(s("Már létezik ez a lap, így újként nem menthető!"));
            return Eredmeny::Letezik;
        }
        // A new sheet is always written in the Uj state.
        const Kuldes k = modify ? kuldes(*ctx.db, lap, appclock::today()) : Kuldes::Uj;
        ir(ctx, lap, k);
        // The message follows the write, which has kept the sent mark and the change type S.
        if (k == Kuldes::Sztorno)
            ui::information(s("A lap sztornózása még nincs elküldve: a módosított lap is sztornózva marad!"));
        return Eredmeny::Mentve;
    });
}

} // namespace lapment
