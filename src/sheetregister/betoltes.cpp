/*
 * Fills a lapadat::Lap from a sheet's LAP row, then its ELREND row, then its LAPB day rows,
 * turning codes into names through the torzs lookups. betolt chooses the starting value by Cel.
 * For Kovetkezo it starts from a fresh sheet of the current period; otherwise it starts from the
 * stored period, with one dated row for each day of its month. Kovetkezo stops after the order row
 * and carries over only the patient state. The other goals also read the visits and the visit
 * counts. A lookup that finds nothing leaves an empty name rather than failing.
 */
#include "sheetregister/betoltes.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetlogic/torzs.h"
#include "sql/database.h"

namespace betoltes {

using lapadat::Lap;

namespace {

// Reads the field by column name and trims it, so fixed-width padding never reaches the controls.
QString szoveg(const sql::Query& q, const char* field) {
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}

// Numbers as their plain decimal text; a blank field is 0.
QString szam(const sql::Query& q, const char* field) {
    return QString::number(q.value(QString::fromLatin1(field)).toLongLong());
}

// A blank code skips the lookup, and an unknown code gives an empty name rather than an error.
QString bnoNev(sql::Database& db, const QString& kod) {
    return kozos::ures(kod) ? QString() : torzs::bnoNev(db, kod).value_or(QString());
}

QString orvosNev(sql::Database& db, const QString& kod) {
    return kozos::ures(kod) ? QString() : torzs::orvosNev(db, kod).value_or(QString());
}

// Parameter 3 goes through sqlhelp::text, so a blank letter binds null and `resz is ?3` finds full
// invoices.
void kulcs(sql::Query& q, const LapKulcs& key) {
    q.bind(1, key.idoszak).bind(2, key.sorsz).bind(3, sqlhelp::text(key.resz));
}

void beteg(sql::Database& db, Lap& lap) {
    // A blank TAJ skips the query and is treated like a patient missing from BETEG.
    const auto b = kozos::ures(lap.m_taj) ? std::nullopt : torzs::beteg(db, lap.m_taj);
    // A patient missing from BETEG leaves the patient controls empty, never another sheet's values.
    lap.betf = b.has_value();
    const torzs::Beteg found = b.value_or(torzs::Beteg{});
    lap.m_nev = found.nev;
    lap.m_kozigkod = found.kozigkod;
    lap.m_cim1 = found.cime1;
    lap.m_cim2 = found.cime2;
    lap.m_szh = found.szulh;
    lap.m_szido = found.szuli;
    // bnem is 0 for "F", 1 for "N", and -1 for an empty or any other value.
    lap.bnem = found.neme == QLatin1String("F") ? 0 : found.neme == QLatin1String("N") ? 1 : -1;
}

void lapSor(sql::Database& db, const sql::Query& q, Lap& lap, Cel cel, const QString& id) {
    lap.m_taj = szoveg(q, "TAJ");
    beteg(db, lap);
    lap.m_aztip = szoveg(q, "AZTIP");
    // The view decides by the sheet's period, the modification by the current one.
    const QString terkatSzerint = cel == Cel::Megtekint ? lap.m_idosz : id;
    // Kovetkezo always takes TERKAT and ALLAMP. The other goals take them only when their deciding
    // period is "2016.01" or later; otherwise the two fields keep the values lap already had.
    if (cel == Cel::Kovetkezo || terkatSzerint >= QLatin1String("2016.01")) {
        lap.m_terkat = szoveg(q, "TERKAT");
        lap.m_allp = szoveg(q, "ALLAMP");
    }
    lap.m_fekvd = szoveg(q, "BNOKI");
    lap.bno1 = bnoNev(db, lap.m_fekvd);
    lap.m_fekdat = szoveg(q, "ELB");
    lap.m_fapnap = szam(q, "APNAP");
    lap.m_alapb = szoveg(q, "BNOROV");
    lap.bno2 = bnoNev(db, lap.m_alapb);
    lap.m_kiserd = szoveg(q, "BNOMELL");
    lap.bno3 = bnoNev(db, lap.m_kiserd);
    lap.m_fodiag = szoveg(q, "BNOFO");
    lap.bno4 = bnoNev(db, lap.m_fodiag);
    lap.m_ellatd = szoveg(q, "BNOELL");
    lap.bno5 = bnoNev(db, lap.m_ellatd);
    lap.CB1 = szoveg(q, "TPOTL") == QLatin1String("I");
    lap.m_eorv = szoveg(q, "ORVOSKOD");
    // For periods after "2024.04" a blank ORVTIP shows as "1"; for earlier periods the doctor type
    // is cleared.
    if (lap.m_idosz > QLatin1String("2024.04")) {
        const QString tip = szoveg(q, "ORVTIP");
        lap.m_eorvtip = tip.isEmpty() ? QStringLiteral("1") : tip;
    } else {
        lap.m_eorvtip.clear();
    }
    lap.orv1 = orvosNev(db, lap.m_eorv);
    lap.m_elszam = szam(q, "ELSZAM");
    lap.m_elszviz = szam(q, "ELSZVIZ");
    lap.m_lezdat = szoveg(q, "LEZDAT");
    // TEVKODOK is kept as stored, untrimmed.
    lap.Etev = q.value(QStringLiteral("TEVKODOK")).toString();
}

// False when the sheet has no order row; its controls then take the empty values.
bool elrendSor(sql::Database& db, const LapKulcs& key, Lap& lap, Cel cel) {
    sql::Query q(db, QStringLiteral("select * from elrend where idoszak=?1 and sorsz=?2 and resz is ?3"));
    kulcs(q, key);
    if (!q.next()) {
        // These match what a blank order row would give: empty texts, and "0" for the numbers, as
        // szam returns.
        lap.m_jorv = lap.orv2 = lap.m_elrend = lap.m_szakvet = lap.m_gyak = lap.m_engdat = QString();
        lap.m_elviz = lap.m_engszam = QStringLiteral("0");
        return false;
    }
    lap.m_jorv = szoveg(q, "JORVKOD");
    // Only in modification does a stored "00000" show as empty, so no name is looked up for it;
    // the view and Kovetkezo keep the code.
    if (cel == Cel::Modosit && lap.m_jorv == QLatin1String("00000"))
        lap.m_jorv.clear();
    lap.orv2 = orvosNev(db, lap.m_jorv);
    lap.m_elrend = szoveg(q, "ELREND");
    lap.m_szakvet = szoveg(q, "SZAKVET");
    lap.m_elviz = szam(q, "ELVIZDB");
    lap.m_gyak = szoveg(q, "GYAK");
    lap.m_engdat = szoveg(q, "ENGDAT");
    lap.m_engszam = szam(q, "ENGSZAM");
    return true;
}

// The stored visits; the patient state is that of the last day row. Rows are found by the whole key,
// so a partial invoice of the same serial number and period never shows as a full invoice's visits.
void napok(sql::Database& db, const LapKulcs& key, Lap& lap) {
    sql::Query q(db, QStringLiteral("select apdatum,elltip,tevkod,aptaj,onkep from lapb "
                                    "where idoszak=?1 and sorsz=?2 and resz is ?3 order by apdatum"));
    kulcs(q, key);
    QVariant onkep;
    while (q.next()) {
        const QString apdatum = q.value(0).toString();
        // Characters 8 and 9 of "YYYY.MM.DD" are the day, so "YYYY.MM.05" gives 5.
        const int d = apdatum.mid(8, 2).toInt();
        // A row is skipped when it belongs to another period or its day falls outside 1..tnap, so
        // nap(d) is only reached with a valid day.
        if (!apdatum.startsWith(key.idoszak) || d < 1 || d > lap.tnap)
            continue;
        lapadat::Nap& nap = lap.nap(d);
        if (nap.teljes())
            continue; // the first row of a day counts, as a locate finds it
        // A null care type stays empty rather than becoming "0".
        nap.ellt = q.value(1).isNull() ? QString() : QString::number(q.value(1).toLongLong());
        nap.tevk = q.value(2).toString().trimmed();
        nap.aptaj = q.value(3).toString().trimmed();
        // Rows arrive in apdatum order, so onkep ends up holding the value of the last accepted
        // row.
        onkep = q.value(4);
    }
    // When no row was accepted, onkep stays null and CB2 becomes -1.
    lap.CB2 = allapotElem(onkep);
}

// The patient state of a first partial invoice handed on to its next one: the least state of its rows.
int elsoAllapot(sql::Database& db, const LapKulcs& key) {
    // The first of the ordered distinct values is taken, so the smallest stored state decides the
    // result.
    sql::Query q(db, QStringLiteral("select distinct onkep from lapb where sorsz=?2 and resz is ?3 and idoszak=?1 "
                                    "order by onkep"));
    kulcs(q, key);
    return q.next() ? allapotElem(q.value(0)) : -1;
}

} // namespace

int allapotElem(const QVariant& onkep) {
    if (onkep.isNull())
        return -1;
    const qlonglong state = onkep.toLongLong();
    // ONKEP values 1..3 become items 0..2, so 3 gives 2; 0, negative values and values above 3
    // give -1.
    return state >= 1 && state <= 3 ? int(state - 1) : -1;
}

std::optional<Lap> betolt(sql::Database& db, const LapKulcs& key, Cel cel, const QString& id) {
    sql::Query q(db, QStringLiteral("select * from lap where idoszak=?1 and sorsz=?2 and resz is ?3"));
    kulcs(q, key);
    if (!q.next())
        return std::nullopt;

    Lap lap;
    lap.usorsz = key.sorsz;
    // The trimmed letter is computed before the branch because Kovetkezo passes it to ujLap, which
    // replaces the whole value.
    lap.uresz = key.resz.trimmed();
    if (cel == Cel::Kovetkezo) {
        lap = lapadat::ujLap(id, key.sorsz, lap.uresz);
    } else {
        lap.mod = cel == Cel::Modosit ? lapadat::Mod::Modosit : lapadat::Mod::Megtekint;
        lap.m_idosz = key.idoszak;
        // tnap is the number of days in the stored month. Each day row gets "YYYY.MM." plus a
        // two-digit day, matching the dates that napok accepts.
        lap.tnap = kozos::honapnapja(key.idoszak);
        for (int d = 1; d <= lap.tnap; ++d)
            lap.nap(d).apdat = key.idoszak + u'.' + kozos::ketjegyu(d);
    }
    lapSor(db, q, lap, cel, id);
    const bool rendelve = elrendSor(db, key, lap, cel);
    // Only the view of a sheet before "2005.02" stops without an order row; modification and later
    // periods go on with the empty order values.
    if (cel == Cel::Megtekint && !rendelve && key.idoszak < QLatin1String("2005.02")) {
        ui::error(QString::fromUtf8("Hibás a teljes lap, nincs elrendelés adat!"));
        return std::nullopt;
    }
    if (cel == Cel::Kovetkezo) {
        // A following sheet reads no visits; only the least patient state of the first partial
        // invoice is carried over.
        lap.CB2 = elsoAllapot(db, key);
        return lap;
    }
    napok(db, key, lap);
    // vszam and vizitdb both start from the stored SZVIZ, and vszame starts from ELSZVIZ, which
    // szam has already turned into a plain integer text.
    lap.vszam = int(q.value(QStringLiteral("SZVIZ")).toLongLong());
    lap.vizitdb = lap.vszam;
    lap.vszame = lap.m_elszviz.toInt();
    return lap;
}

} // namespace betoltes
