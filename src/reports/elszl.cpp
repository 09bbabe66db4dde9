/*
 * Gathers the data of the printed sheet forms for every sheet marked with '*'. days reads the
 * marked sheets' day rows, keyed by period, serial number and part letter. adatok then walks the
 * marked sheets that have an order and a provider, and fills one Lap per key with provider,
 * patient, diagnosis and doctor texts. fillDays copies each Lap's day rows into its days. Names
 * caches the diagnosis and doctor lookups per code, and contract numbers are cached per period.
 * Marked sheets that yield no page are listed in kimaradt by their key text.
 */
#include "elszl.h"

#include "common/kozos.h"
#include "megye.h"
#include "reports/band/format.h"
#include "sql/database.h"
#include "szerzodes.h"

#include <map>
#include <set>
#include <tuple>

namespace elszl {

namespace {

using Key = std::tuple<QString, QString, QString>; // idoszak, sorsz, resz

QString txt(const sql::Query& q, const char* column) {
    return band::format::text(q.value(QString::fromLatin1(column)));
}

Key keyOf(const sql::Query& q) {
    return {txt(q, "idoszak"), txt(q, "sorsz"), txt(q, "resz")};
}

QString keyText(const Key& k) {
    // The parts are joined by spaces and then trimmed, so an empty resz leaves no trailing space:
    // ("2024.01", "123", "") gives "2024.01 123".
    return QStringList{std::get<0>(k), std::get<1>(k), std::get<2>(k)}.join(QLatin1Char(' ')).trimmed();
}

// Names looked up once per code.
class Names {
public:
    // The statement must take the code as ?1 and return the name in its first column. The database
    // must outlive the object.
    Names(sql::Database& db, const char* statement) : m_db(db), m_statement(QString::fromLatin1(statement)) {}
    QString operator()(const QString& code) {
        // An empty code returns an empty name without a query, and nothing is cached for it.
        if (code.isEmpty())
            return {};
        const auto it = m_cache.find(code);
        if (it != m_cache.end())
            return it->second;
        sql::Query q(m_db, m_statement);
        q.bind(1, code);
        // A code with no row caches an empty name as well, so a missing code is queried only once.
        const QString name = q.next() ? band::format::text(q.value(0)).trimmed() : QString();
        m_cache.emplace(code, name);
        return name;
    }

private:
    sql::Database& m_db;
    QString m_statement;
    std::map<QString, QString> m_cache;
};

struct Day {
    QString ellt, tevk, aptaj, anev, onkep;
};

// The day rows of every marked sheet, by sheet and date: the form looks its days up here. A nurse
// missing from APOL gives an empty name; the first row of a date wins.
std::map<Key, std::map<QString, Day>> days(sql::Database& db) {
    sql::Query q(db, QStringLiteral("select f.idoszak, f.sorsz, f.resz, f.apdatum, f.elltip, f.tevkod, f.aptaj, "
                                    "f.onkep, g.anev from lap a "
                                    "join lapb f on f.sorsz=a.sorsz and f.resz is a.resz and f.idoszak=a.idoszak "
                                    "left join apol g on g.aptaj=f.aptaj "
                                    "where a.jeloles='*'"));
    std::map<Key, std::map<QString, Day>> out;
    while (q.next()) {
        // The sheet's entry is created by its first day row.
        auto& sheet = out[keyOf(q)];
        // try_emplace keeps the first row of a date. The query has no order by, so which row comes
        // first follows the engine's order.
        sheet.try_emplace(txt(q, "apdatum"), Day{txt(q, "elltip"), txt(q, "tevkod"), txt(q, "aptaj"),
                                                 txt(q, "anev").trimmed(), txt(q, "onkep")});
    }
    return out;
}

void fillDays(Lap& lap, const std::map<QString, Day>& found) {
    QStringList names;
    const int count = kozos::honapnapja(lap.idoszak);
    // Days run from 1 to the count honapnapja gives for the period, stopping early when napok has
    // fewer slots. Every slot in range gets its date even when it has no day row.
    for (int d = 1; d <= count && d <= int(lap.napok.size()); ++d) {
        Nap& nap = lap.napok[size_t(d - 1)];
        nap.datum = lap.idoszak + QLatin1Char('.') + kozos::ketjegyu(d);
        // The lookup matches only when apdatum has exactly the text form built for nap.datum.
        const auto it = found.find(nap.datum);
        if (it == found.end())
            continue;
        nap.ellt = it->second.ellt;
        nap.tevk = it->second.tevk;
        nap.aptaj = it->second.aptaj;
        // Whole names: "Kiss Anna" is not already listed because "Kiss Annamária" is.
        if (!it->second.anev.isEmpty() && !names.contains(it->second.anev))
            names << it->second.anev;
    }
    // Names appear in day order, each only once.
    lap.apnev = names.join(QStringLiteral(", "));
    // The state printed is the one of the sheet's first visit row.
    if (!found.empty())
        lap.onk = found.begin()->second.onkep;
    lap.onksz = allapot(lap.onk);
}

} // namespace

QString kodFelirat(const QString& idoszak) {
    // The cut is a text comparison: "2017.01" and later get the ZORV wording. szerzodesFelirat
    // uses the same cut.
    return idoszak >= QLatin1String("2017.01") ? QStringLiteral("Szolgáltató ZORV kódja:")
                                               : QStringLiteral("Szolgáltató ZUF kódja:");
}

QString szerzodesFelirat(const QString& idoszak) {
    return idoszak >= QLatin1String("2017.01") ? QStringLiteral("Szolgáltató ZORV szerződésszáma:")
                                               : QStringLiteral("Szolgáltató ZUF szerződésszáma:");
}

QString allapot(const QString& onkep) {
    // Anything but 1, 2 or 3 after trimming yields an empty text. This includes text that is not a
    // number, for which toInt gives 0.
    const int n = onkep.trimmed().toInt();
    switch (n) {
    case 1:
        return QStringLiteral("Teljes ápolásra szoruló beteg");
    case 2:
        return QStringLiteral("Részleges ápolásra szoruló beteg");
    case 3:
        return QStringLiteral("Önellátó beteg");
    default:
        return {};
    }
}

Nyomtatvany adatok(sql::Database& db) {
    // The day rows are read first, so each sheet below finds its days by key without a query of
    // its own.
    const auto dayRows = days(db);

    // Each part of a joined address may be empty: ifnull keeps the others.
    sql::Query q(db,
                 QStringLiteral(
                     "select a.intkod, a.finkod, a.idoszak, a.sorsz, a.resz, a.taj, a.tpotl, a.bnoki, a.bnorov, a.elb, "
                     "a.apnap, a.bnofo, a.bnomell, a.bnoell, a.orvoskod, a.elszviz, a.elszam, a.lezdat, a.tevkodok, "
                     "a.szviz, a.aztip, a.terkat, a.allamp, b.szakvet, b.elvizdb, b.jorvkod, c.megye, c.inte, "
                     "ifnull(c.irszam,'')||' '||ifnull(c.hely,'')||', '||ifnull(c.utca,'') as szcim, "
                     "e.nev, e.neme, ifnull(e.kozigkod,'')||' '||ifnull(e.cime1,'')||', '||ifnull(e.cime2,'') as bcim, "
                     "e.szulh, e.szuli, e.taj as btaj "
                     "from lap a "
                     "join elrend b on a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
                     "join part c on a.intkod=c.intkod "
                     "left join beteg e on e.taj=a.taj "
                     "where a.jeloles='*' and a.idoszak>'2005.01' "
                     "order by a.sorsz, a.resz, a.idoszak"));

    // Both lookups cache by code for the whole call, so a diagnosis or doctor repeated over many
    // sheets is queried once.
    Names bno(db, "select nev from bnotorzs where kod10=?1");
    Names orvos(db, "select onev from orvos where orvoskod=?1");
    std::map<QString, QString> contracts; // by period

    Nyomtatvany out;
    std::set<Key> printed;
    while (q.next()) {
        const Key key = keyOf(q);
        const auto found = dayRows.find(key);
        // A sheet without day rows prints nothing; doubled order or patient rows print one page.
        if (found == dayRows.end() || !printed.insert(key).second)
            continue;

        Lap lap;
        std::tie(lap.idoszak, lap.sorsz, lap.resz) = key;
        // ujAdatok is set for "2016.01" and later, by text comparison.
        lap.ujAdatok = lap.idoszak >= QLatin1String("2016.01");
        lap.QRLabel4 = kodFelirat(lap.idoszak);
        lap.QRLabel6 = szerzodesFelirat(lap.idoszak);

        lap.intkod = txt(q, "intkod");
        lap.megye = txt(q, "megye");
        lap.mnev = megye::nev(q.value(QStringLiteral("megye")));
        auto contract = contracts.find(lap.idoszak);
        if (contract == contracts.end()) {
            // The contract is looked up once per period. A period without a contract row caches an
            // empty number.
            const auto row = szerzodes::idoszake(db, lap.idoszak);
            contract = contracts.emplace(lap.idoszak, row ? band::format::text(row->szszam) : QString()).first;
        }
        lap.szszam = contract->second;
        lap.inte = txt(q, "inte");
        lap.szcim = txt(q, "szcim");
        lap.finkod = txt(q, "finkod");

        lap.nev = txt(q, "nev");
        const QString neme = txt(q, "neme");
        // Only "N" and "F" map to a sex; any other or empty value prints nothing.
        lap.nem = neme == QLatin1String("N")   ? QStringLiteral("Nő")
                  : neme == QLatin1String("F") ? QStringLiteral("Férfi")
                                               : QString();
        // A patient missing from BETEG prints no address rather than its separators alone.
        lap.bcim = q.isNull(QStringLiteral("btaj")) ? QString() : txt(q, "bcim");
        lap.szulh = txt(q, "szulh");
        lap.szuli = txt(q, "szuli");
        lap.taj = txt(q, "taj");
        lap.aztip = txt(q, "aztip");
        lap.terkat = txt(q, "terkat");
        lap.allamp = txt(q, "allamp");
        // Only exactly "I" prints igen; anything else, including an empty value, prints nem.
        lap.tp = txt(q, "tpotl") == QLatin1String("I") ? QStringLiteral("igen") : QStringLiteral("nem");

        lap.bnoki = txt(q, "bnoki");
        lap.bno1n = bno(lap.bnoki);
        lap.apnap = txt(q, "apnap");
        lap.elb = txt(q, "elb");
        lap.bnorov = txt(q, "bnorov");
        lap.bno5n = bno(lap.bnorov);
        lap.bnomell = txt(q, "bnomell");
        lap.bno4n = bno(lap.bnomell);
        lap.bnofo = txt(q, "bnofo");
        lap.bno3n = bno(lap.bnofo);
        lap.bnoell = txt(q, "bnoell");
        lap.bno6n = bno(lap.bnoell);

        lap.szakvet = txt(q, "szakvet");
        lap.lezdat = txt(q, "lezdat");
        lap.elvizdb = txt(q, "elvizdb");
        lap.elszviz = txt(q, "elszviz");
        lap.elszam = txt(q, "elszam");
        lap.orvoskod = txt(q, "orvoskod");
        lap.orv1 = orvos(lap.orvoskod);
        lap.jorvkod = txt(q, "jorvkod");
        lap.orv2 = orvos(lap.jorvkod);
        lap.tevkodok = txt(q, "tevkodok");
        lap.szviz = txt(q, "szviz");

        // fillDays runs last because it reads lap.idoszak and sets apnev, onk and onksz.
        fillDays(lap, found->second);
        out.lapok.push_back(std::move(lap));
    }

    // This second pass over every marked sheet finds those without a page. A sheet is left out
    // when it has no day rows, no elrend row or no part row, or when its period is not after
    // "2005.01".
    sql::Query marked(db, QStringLiteral("select idoszak, sorsz, resz from lap where jeloles='*' "
                                         "order by sorsz, resz, idoszak"));
    while (marked.next()) {
        const Key key = keyOf(marked);
        if (!printed.count(key))
            out.kimaradt << keyText(key);
    }
    // A key can occur more than once among the marked lap rows, so duplicates are removed.
    // removeDuplicates keeps the first occurrence in place.
    out.kimaradt.removeDuplicates();
    return out;
}

} // namespace elszl
