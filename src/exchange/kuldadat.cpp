/*
 * Turns the sheets marked for dispatch into the records of the three dispatch files and collects,
 * for each sheet, every reason it cannot be sent. A first query joins each marked LAP row with its
 * ELREND and BETEG rows and builds one header record plus zero to five diagnosis records per
 * sheet. A second query reads the visit rows of the marked sheets and finds their sheet through
 * the key-text index the first pass built, so the header pass must run before the visit pass.
 * Ertekek gathers values by field name, lays them out in a layout's field order and tries each one
 * against its field. Finally each sheet's reasons are reduced to one line each and prefixed with
 * the sheet's name.
 */
#include "exchange/kuldadat.h"

#include "dbf/error.h"
#include "dbf/record.h"
#include "sql/database.h"

#include <QHash>
#include <QSet>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kuldadat {

namespace {

// The messages below are UTF-8 literals; this turns them into QString.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

QString text(const QVariant& v) {
    // A null value reads as empty and any other value is trimmed, so a field holding only padding
    // counts as blank everywhere below.
    return v.isNull() ? QString() : v.toString().trimmed();
}

// A code or number "converted to an integer": digits only; nothing for a blank or another text.
std::optional<qlonglong> egesz(const QVariant& v) {
    const QString t = text(v);
    if (t.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass, so a sign, a decimal point or an inner space refuses the value even
    // where toLongLong would accept it; for example " 0012 " trims to "0012" and gives 12, while
    // "-5" gives nothing.
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Even an all-digit text fails here when it is too long for qlonglong, and then nothing is
    // returned.
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

// Every dot is removed, so a seven-character period with one dot becomes the six characters that
// IDOSZAK and MODIDO hold.
QString pontNelkul(const QString& idoszak) {
    return QString(idoszak).remove(QLatin1Char('.'));
}

// Exact, case-sensitive match on the field name; nullptr when the layout has no such field.
const dbf::FieldDef* mezo(const kuldformak::Forma& forma, const QString& nev) {
    for (const auto& f : forma.mezok) {
        if (f.name == nev)
            return &f;
    }
    return nullptr;
}

// The value is encoded into a throwaway buffer of the field's width, and the result depends only
// on whether the codec throws dbf::Error; other exceptions are not caught here.
bool elfer(const dbf::FieldDef& f, const QVariant& value) {
    std::string scratch(size_t(f.width), ' ');
    try {
        dbf::codec::writeValue(scratch.data(), f, value);
        return true;
    } catch (const dbf::Error&) {
        return false;
    }
}

// Values by field name, laid out in the order of a layout; fields the layout lacks are dropped. Every
// value is tried against its field, so that nothing fails later while the file is written.
class Ertekek {
public:
    // A second set under the same name replaces the first value.
    void set(const char* nev, const QVariant& v) { m_values.insert(QString::fromLatin1(nev), v); }
    // The record has exactly one value per layout field, in layout order; a field never set gives
    // a null QVariant, and values set under names the layout lacks are ignored. A value that does
    // not fit is still pushed, so the record keeps its full length while the error goes to hibak.
    Rekord rekord(const kuldformak::Forma& forma, QStringList& hibak) const {
        Rekord out;
        out.reserve(forma.mezok.size());
        for (const auto& f : forma.mezok) {
            const QVariant v = m_values.value(f.name);
            if (!m_checked.contains(f.name) && !elfer(f, v))
                hibak << s("a(z) %1 mező értéke (%2) nem fér el az állományban").arg(f.name, v.toString());
            out.push_back(v);
        }
        return out;
    }
    // Marks a field the caller has already validated with a more specific message, so rekord does
    // not report the same value a second time.
    void checked(const QString& nev) { m_checked.insert(nev); }

private:
    QHash<QString, QVariant> m_values;
    QSet<QString> m_checked;
};

// A doctor code as the layout wants it: an integer that fits its field. `kotelezo`: an empty code is
// refused (the proposing doctor's empty code is written as 0).
QVariant orvoskod(const kuldformak::Forma& forma, const char* mezoNev, const QVariant& kod, bool kotelezo,
                  const QString& kinek, QStringList& hibak) {
    const QString t = text(kod);
    if (t.isEmpty()) {
        if (kotelezo)
            hibak << s("hiányzik %1 kódja").arg(kinek);
        // A mandatory code that is empty gives a null value plus an error; an optional one is
        // written as 0.
        return kotelezo ? QVariant() : QVariant(0);
    }
    const std::optional<qlonglong> n = egesz(kod);
    if (!n) {
        hibak << s("%1 kódja (%2) nem szám").arg(kinek, t);
        return {};
    }
    // When the layout has no field of this name there is nothing to measure against, and the
    // number is returned unchecked.
    const dbf::FieldDef* f = mezo(forma, QString::fromLatin1(mezoNev));
    // For example, a six-digit code checked against a five-wide numeric field of the middle header
    // layout is reported with the width 5.
    if (f && !elfer(*f, *n))
        hibak << s("%1 kódja (%2) nem fér el az állomány %3 jegyű mezőjében").arg(kinek, t).arg(f->width);
    // The number is returned even when it does not fit: the error is already recorded and blocks
    // the dispatch.
    return *n;
}

QString kulcsSzoveg(const LapKulcs& k) {
    // The '|' separators keep the three parts apart in the map key that links visit rows to their
    // sheet.
    return k.idoszak + QLatin1Char('|') + k.sorsz + QLatin1Char('|') + k.resz;
}

LapKulcs kulcs(const sql::Query& q) {
    LapKulcs k;
    k.idoszak = text(q.value(QStringLiteral("idoszak")));
    k.sorsz = text(q.value(QStringLiteral("sorsz")));
    k.resz = text(q.value(QStringLiteral("resz")));
    // A blank or null part letter becomes one space for header and visit rows alike, so both
    // produce the same key text. This mirrors the queries' `is` joins, which match two null parts.
    if (k.resz.isEmpty())
        k.resz = QStringLiteral(" ");
    return k;
}

// The left joins keep sheets that have no ELREND or BETEG row; their rowids come back null, and
// gyujt reports them. Ordering by a.rowid right after the key puts every join row of one LAP row
// next to each other. The `is` comparison also matches two null part letters, which `=` would not.
const char* const kFejLekerdezes =
    "select a.rowid as lapsor,a.intkod,a.finkod,a.sorsz,a.resz,a.idoszak,a.orvoskod,a.orvtip,a.taj,a.kozigkod,"
    "a.tpotl,a.tevkodok,a.elb,a.apnap,a.elszam,a.elszviz,a.lezdat,a.terkat,a.aztip,a.allamp,a.szviz,a.modtipus,"
    "a.bnofo,a.bnorov,a.bnoki,a.bnomell,a.bnoell,"
    "c.rowid as rendsor,c.jorvkod,c.elrend,c.szakvet,c.elvizdb,c.gyak,c.engszam,c.engdat,"
    "d.rowid as betegsor,d.cime2,d.neme,d.szuli "
    "from lap a "
    "left join elrend c on a.sorsz=c.sorsz and a.resz is c.resz and a.idoszak=c.idoszak "
    "left join beteg d on a.taj=d.taj "
    "where a.jeloles='*' "
    "order by a.idoszak,a.sorsz,a.resz,a.rowid,c.rowid,d.rowid";

// Visit rows ordered by the visit day (the row order of the day-by-day form).
const char* const kVizitLekerdezes =
    "select b.intkod,b.finkod,b.sorsz,b.resz,b.idoszak,b.tevkod,b.elltip,b.onkep,b.apdatum,b.aptaj "
    "from lap a, lapb b "
    "where a.jeloles='*' and a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
    "order by b.idoszak,b.sorsz,b.resz,b.apdatum,b.rowid";

// Pairs the BNOTIP kind written to the diagnosis file with the LAP column holding that code.
struct Diagnozis {
    int tipus;
    const char* mezo;
};
// The order in which a sheet's diagnoses are written.
constexpr Diagnozis kDiagnozisok[] = {{3, "bnofo"}, {5, "bnorov"}, {1, "bnoki"}, {4, "bnomell"}, {6, "bnoell"}};

} // namespace

bool jelolt(std::string_view jeloles) {
    // The raw bytes are trimmed as a Character field, so "*" with padding counts as marked; "**"
    // or a blank field does not.
    return dbf::codec::trimmed(jeloles, dbf::FieldType::Character) == "*";
}

QString nev(const LapKulcs& kulcs) {
    // There is no separator between serial and part, and a blank part trims away, so a sheet
    // without a part letter is named by its period and serial only.
    return kulcs.idoszak + QLatin1Char(' ') + kulcs.sorsz + kulcs.resz.trimmed();
}

Kuldemeny gyujt(sql::Database& db, const kuldformak::Formak& formak, const QString& idoszak) {
    Kuldemeny out;
    std::map<QString, size_t> lapIndex; // key text -> index in out.lapok
    // Index-aligned with out.lapok, so problems found later on visit rows can still be added to
    // the sheet they belong to.
    std::vector<QStringList> lapHibak;
    const kuldformak::Forma& fej = formak.fej;
    // The oldest header layout has a numeric TAJ and the newer ones a character TAJ; this choice
    // decides how the TAJ is validated below.
    const bool szamTaj = mezo(fej, QStringLiteral("TAJ"))->type == dbf::FieldType::Numeric;

    sql::Query q(db, QString::fromLatin1(kFejLekerdezes));
    qlonglong elozoSor = -1;
    while (q.next()) {
        // A duplicate ELREND or BETEG row repeats the sheet: the first row of each is the one used.
        const qlonglong lapsor = q.value(QStringLiteral("lapsor")).toLongLong();
        // Because the query orders by a.rowid within the key, comparing with the previous row's
        // rowid is enough to skip every repeated join row.
        if (lapsor == elozoSor)
            continue;
        elozoSor = lapsor;
        Lap lap;
        lap.kulcs = kulcs(q);
        QStringList hibak;
        // A repeated key is still collected, but flagged. Since map::emplace keeps the first
        // entry, visits of that key add their problems to the first sheet with it.
        if (lapIndex.count(kulcsSzoveg(lap.kulcs)))
            hibak << s("a lap többször szerepel a LAP táblában");
        const auto v = [&](const char* nev) { return q.value(QString::fromLatin1(nev)); };
        // A null rowid from the left join means no ELREND row matched.
        if (v("rendsor").isNull())
            hibak << s("nincs elrendelési adata (ELREND)");
        if (v("betegsor").isNull())
            hibak << s("a beteg (TAJ: %1) nem szerepel a betegek között").arg(text(v("taj")));

        Ertekek e;
        e.set("ZUFKOD", v("intkod"));
        e.set("FINKOD", v("finkod"));
        // A serial number that does not parse is stored as null and marked checked, so only this
        // message is given for it.
        const std::optional<qlonglong> sorszam = egesz(v("sorsz"));
        if (!sorszam)
            hibak << s("a sorszám (%1) nem szám").arg(text(v("sorsz")));
        e.set("SORSZAM", sorszam ? QVariant(*sorszam) : QVariant());
        e.checked(QStringLiteral("SORSZAM"));
        e.set("RESZ", v("resz"));
        e.set("IDOSZAK", pontNelkul(lap.kulcs.idoszak));
        // The ordering doctor's code is mandatory; the proposing doctor's code is optional and
        // becomes 0 when empty. Both are marked checked because orvoskod has already tried them.
        e.set("ORVOSKOD", orvoskod(fej, "ORVOSKOD", v("orvoskod"), true, s("az elrendelő orvos"), hibak));
        e.set("JORVKOD", orvoskod(fej, "JORVKOD", v("jorvkod"), false, s("a javasló orvos"), hibak));
        e.checked(QStringLiteral("ORVOSKOD"));
        e.checked(QStringLiteral("JORVKOD"));
        // This is a string comparison, which orders periods correctly because all share one
        // zero-padded form; for example "2024.05" > "2024.04" holds. For older periods nothing is
        // set, and in any case layouts without ORVTIP drop it in rekord.
        if (lap.kulcs.idoszak > QLatin1String("2024.04")) {
            const QString orvtip = text(v("orvtip"));
            e.set("ORVTIP", orvtip.isEmpty() ? QStringLiteral("1") : orvtip);
        }
        const QString taj = text(v("taj"));
        // A numeric TAJ must be all digits or the sheet is refused. A character TAJ is left empty
        // when AZTIP is "0" and is otherwise taken as trimmed text, which rekord then tries
        // against its width.
        if (szamTaj) {
            const std::optional<qlonglong> n = egesz(taj);
            if (!n)
                hibak << s("a TAJ szám (%1) nem szám").arg(taj);
            e.set("TAJ", n ? QVariant(*n) : QVariant());
            e.checked(QStringLiteral("TAJ"));
        } else {
            e.set("TAJ", text(v("aztip")) == QLatin1String("0") ? QVariant() : QVariant(taj));
        }
        e.set("KOZIGKOD", v("kozigkod"));
        e.set("CIM", v("cime2"));
        e.set("NEME", v("neme"));
        e.set("SZULIDO", v("szuli"));
        e.set("AZTIP", v("aztip"));
        e.set("TERKAT", v("terkat"));
        e.set("ALLAMP", v("allamp"));
        // "N" gives 1; any other value, blank included, gives 2.
        e.set("TERPOT", text(v("tpotl")) == QLatin1String("N") ? 1 : 2);
        e.set("TEVKODOK", v("tevkodok"));
        e.set("ELBOCS", v("elb"));
        e.set("APNAP", v("apnap"));
        e.set("ELREND", v("elrend"));
        e.set("SZAKVET", v("szakvet"));
        e.set("ELVIZDB", v("elvizdb"));
        e.set("GYAK", v("gyak"));
        e.set("ELSZVIZ", v("elszviz"));
        e.set("ELSZAM", v("elszam"));
        e.set("LEZDAT", v("lezdat"));
        e.set("ENGSZAM", v("engszam"));
        e.set("ENGDAT", v("engdat"));
        e.set("OVIZITDB", v("szviz"));
        // MODIDO comes from the current period passed in, not from the sheet's own period.
        e.set("MODIDO", pontNelkul(idoszak));
        const QString modtipus = text(v("modtipus"));
        // A sheet from another period than the current one gets "P" when its MODTIPUS is blank;
        // sheets of the current period keep their value, even a blank one.
        e.set("MODTIPUS", modtipus.isEmpty() && lap.kulcs.idoszak != idoszak ? QStringLiteral("P") : modtipus);
        lap.fej = e.rekord(fej, hibak);

        // Each filled diagnosis column gives one record carrying the sheet's key, in kDiagnozisok
        // order, so a sheet has between zero and five diagnosis records.
        for (const Diagnozis& d : kDiagnozisok) {
            const QString kod = text(v(d.mezo));
            if (kod.isEmpty())
                continue;
            Ertekek de;
            de.set("ZUFKOD", v("intkod"));
            de.set("FINKOD", v("finkod"));
            de.set("SORSZAM", sorszam ? QVariant(*sorszam) : QVariant());
            de.checked(QStringLiteral("SORSZAM"));
            de.set("RESZ", v("resz"));
            de.set("IDOSZAK", pontNelkul(lap.kulcs.idoszak));
            de.set("BNOTIP", d.tipus);
            de.set("BNOKOD", kod);
            lap.diagnozisok.push_back(de.rekord(formak.diag, hibak));
        }
        // The index is the size before the push, which is the position the sheet is about to take.
        lapIndex.emplace(kulcsSzoveg(lap.kulcs), out.lapok.size());
        out.lapok.push_back(std::move(lap));
        lapHibak.push_back(hibak);
    }

    // Only the newest visit layout has a character APTAJ; the older ones are numeric.
    const bool szamApTaj = mezo(formak.vizit, QStringLiteral("APTAJ"))->type == dbf::FieldType::Numeric;
    sql::Query vq(db, QString::fromLatin1(kVizitLekerdezes));
    while (vq.next()) {
        const LapKulcs k = kulcs(vq);
        const auto it = lapIndex.find(kulcsSzoveg(k));
        if (it == lapIndex.end())
            continue; // cannot happen: the join names a marked sheet
        // This reference stays valid because lapHibak is not resized in this loop.
        QStringList& hibak = lapHibak[it->second];
        const auto v = [&](const char* nev) { return vq.value(QString::fromLatin1(nev)); };
        Ertekek e;
        e.set("ZUFKOD", v("intkod"));
        e.set("FINKOD", v("finkod"));
        const std::optional<qlonglong> sorszam = egesz(v("sorsz"));
        e.set("SORSZAM", sorszam ? QVariant(*sorszam) : QVariant());
        e.checked(QStringLiteral("SORSZAM"));
        e.set("RESZ", v("resz"));
        e.set("IDOSZAK", pontNelkul(k.idoszak));
        e.set("TEVKOD", v("tevkod"));
        e.set("ELLTIP", v("elltip"));
        e.set("ONKEP", v("onkep"));
        e.set("DATUMTOL", v("apdatum"));
        const QString aptaj = text(v("aptaj"));
        if (szamApTaj) {
            const std::optional<qlonglong> n = egesz(aptaj);
            if (!n)
                hibak << s("a %1 napi vizit ápolójának TAJ száma (%2) nem szám").arg(text(v("apdatum")), aptaj);
            e.set("APTAJ", n ? QVariant(*n) : QVariant());
            e.checked(QStringLiteral("APTAJ"));
        } else {
            // A character APTAJ goes in as trimmed text, and rekord tries its width.
            e.set("APTAJ", aptaj);
        }
        // All visits go into one list, in query order: by sheet key, then by visit day.
        out.vizitek.push_back(e.rekord(formak.vizit, hibak));
    }

    // Duplicates collapse only when the texts are identical; visit messages carry their day, so
    // only problems of the same day and value merge.
    for (size_t i = 0; i < out.lapok.size(); ++i) {
        QStringList egyszer; // one line per reason, even when many visits share it
        for (const QString& h : lapHibak[i]) {
            if (!egyszer.contains(h))
                egyszer << h;
        }
        for (const QString& h : egyszer)
            out.hibak << nev(out.lapok[i].kulcs) + QStringLiteral(": ") + h;
    }
    // An empty out.hibak means every sheet can be written.
    return out;
}

} // namespace kuldadat
