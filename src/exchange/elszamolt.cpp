/*
 * Imports the fund's accounted results for the current period in two phases. First, Ma, Mb, Mc and
 * Ruk plus the provider code are found by name regardless of case, copied into TEMP and read whole
 * by readFund into plain structs, so that any failed check ends the import before a table is
 * touched. Then, in one transaction with one write batch per table, setElido marks LAPB visit
 * rows, setPaymentStates sets each LAP sheet's state from an SQL join, and setCloseRecord fills
 * the ZARAS row of the fund's period. fundfile::Copies removes the copies when the function
 * returns.
 */
#include "elszamolt.h"

#include "fundfile.h"
#include "host.h"
#include "sheetrows.h"

#include "backup/filecopy.h"
#include "backup/tablefiles.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "dbf/writebatch.h"
#include "sql/database.h"

#include <QCoreApplication>
#include <QDir>
#include <optional>

namespace beolv {

namespace {

using fundfile::Kind;

// This line is appended to the error messages that stop this import after the source is chosen.
const QString kClosing = QStringLiteral("Elszámolt lapok visszaolvasása megszakadt!!");

// One live Mb row: the period as "YYYY.MM", the five-digit serial, the part (at most one
// character), the visit date and the ELSZIDO text (at most seven characters). These values later
// select and update a LAPB row.
struct Visit {
    QString per;
    QString sorsz;
    QString resz;
    QDate datum;
    QString elszido;
};

struct Summary {
    QString idoszak;
    double alapdij = 0;
    double eloleg = 0;
};

// noSheet is set when Mb has no live rows or its first live row has an empty ZUFKOD. otherPeriod
// is set when any row's period differs from the current one. ruk holds the first live Ruk row, if
// there is one.
struct FundData {
    bool noSheet = false;
    bool otherPeriod = false;
    std::vector<Visit> visits;
    std::optional<Summary> ruk;
};

// For example, a file "MbX.dbf" and row 12 give "a(z) MbX.dbf állomány 12. sorában", which starts
// each per-row error.
QString rowName(const QString& file, uint32_t recno) {
    return QStringLiteral("a(z) %1 állomány %2. sorában").arg(file).arg(recno);
}

// Reads and checks the four copies; throws fundfile::BadFile.
FundData readFund(const QStringList& copies, const QString& period) {
    FundData d;
    // The copies in TEMP keep the fund's file names.
    const auto name = [&](int i) { return QFileInfo(copies[i]).fileName(); };
    fundfile::open(copies[0], name(0), {}); // Ma and Mc are required and must be tables, but are not read
    fundfile::open(copies[2], name(2), {});
    {
        // Mb lives only in this block, so it is closed before Ruk is opened. open() has already
        // checked that these six fields exist, have usable types and hold valid values.
        const auto mb = fundfile::open(copies[1], name(1),
                                       {{"ZUFKOD", Kind::Text},
                                        {"SORSZAM", Kind::Text},
                                        {"IDOSZAK", Kind::Text},
                                        {"RESZ", Kind::Text},
                                        {"DATUMTOL", Kind::Date},
                                        {"ELSZIDO", Kind::Text}});
        const int zufkod = fundfile::field(*mb, "ZUFKOD"), sorszam = fundfile::field(*mb, "SORSZAM"),
                  idoszak = fundfile::field(*mb, "IDOSZAK"), resz = fundfile::field(*mb, "RESZ"),
                  datumtol = fundfile::field(*mb, "DATUMTOL"), elszido = fundfile::field(*mb, "ELSZIDO");
        bool first = true;
        for (uint32_t r = 1; r <= mb->recordCount(); ++r) {
            const dbf::RecordView row = mb->record(r);
            if (row.deleted())
                continue;
            // Only the first live row decides the no-sheet case; a blank ZUFKOD further down does
            // not stop reading. Returning here leaves visits empty and never opens Ruk.
            if (first && fundfile::text(row, zufkod).isEmpty()) {
                d.noSheet = true;
                return d;
            }
            first = false;
            Visit v;
            v.per = fundfile::period(row, idoszak);
            if (v.per.isEmpty())
                throw fundfile::BadFile(rowName(name(1), r) + QStringLiteral(" hibás az IDOSZAK"));
            v.sorsz = fundfile::sorsz(row, sorszam);
            if (v.sorsz.isEmpty())
                throw fundfile::BadFile(rowName(name(1), r) + QStringLiteral(" hibás a SORSZAM"));
            v.resz = fundfile::text(row, resz);
            v.datum = row.date(datumtol);
            v.elszido = fundfile::text(row, elszido);
            // A value longer than its target field is not cut: the whole file is refused.
            if (v.resz.size() > 1 || v.elszido.size() > 7)
                throw fundfile::BadFile(rowName(name(1), r) + QStringLiteral(" túl hosszú a RESZ vagy az ELSZIDO"));
            // This does not throw, so every row is still checked first. The caller reports the
            // foreign period only after the whole file has passed.
            d.otherPeriod = d.otherPeriod || v.per != period;
            d.visits.push_back(std::move(v));
        }
        // A file without rows holds no accounted sheet either.
        d.noSheet = first;
    }
    // Ruk is opened and its three fields are checked even when it has no live rows. In that case
    // d.ruk stays empty and no close record is written.
    const auto ruk = fundfile::open(copies[3], name(3),
                                    {{"IDOSZAK", Kind::Text}, {"ALAPDIJ", Kind::Number}, {"ELOLEG", Kind::Number}});
    for (uint32_t r = 1; r <= ruk->recordCount(); ++r) {
        const dbf::RecordView row = ruk->record(r);
        if (row.deleted())
            continue;
        d.ruk = Summary{fundfile::text(row, fundfile::field(*ruk, "IDOSZAK")),
                        fundfile::number(row, fundfile::field(*ruk, "ALAPDIJ")),
                        fundfile::number(row, fundfile::field(*ruk, "ELOLEG"))};
        // Only the first live Ruk row is taken; any later rows are ignored.
        break;
    }
    return d;
}

// For each visit, this looks up the LAPB rows with the same period, serial and part through the
// Lapb2 index and writes ELIDO into the first row whose APDATUM equals the visit date. A visit
// with no such row is skipped without a message.
void setElido(dbf::Table& lapb, const std::vector<Visit>& visits) {
    const int apdatum = lapb.requireField(u"APDATUM");
    const int elido = lapb.requireField(u"ELIDO");
    for (const Visit& v : visits) {
        for (const uint32_t r : sheetRows(lapb, QStringLiteral("Lapb2"), v.per, v.sorsz, v.resz)) {
            if (lapb.record(r).date(apdatum) == v.datum) {
                lapb.updateRecord(r, {{elido, v.elszido}});
                break;
            }
        }
    }
}

// The query groups the period's sheets with their LAPB rows that have ELIDO set. It then compares
// each sheet's SZVIZ with the summed VIZITDB of those rows.
void setPaymentStates(sql::Database& db, dbf::Table& lap, const QString& period) {
    sql::Query q(db, QStringLiteral("select a.sorsz,a.resz,a.idoszak,a.szviz,sum(b.vizitdb) as bvizit "
                                    "from lap a, lapb b "
                                    "where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
                                    "and b.elido is not null and a.idoszak=? "
                                    "group by a.sorsz,a.resz,a.idoszak,a.szviz"));
    q.bind(1, period);
    const int allapot = lap.requireField(u"ALLAPOT");
    const QString paid(QChar(0x171)); // "ű", 0xFB in code page 852
    while (q.next()) {
        // A group without a serial has no sheet to look up, so it is skipped.
        if (q.isNull(QStringLiteral("sorsz")))
            continue;
        const qlonglong szviz = q.value(QStringLiteral("szviz")).toLongLong();
        const qlonglong bvizit = q.value(QStringLiteral("bvizit")).toLongLong();
        QVariant state;
        // Worked cases: szviz 3 with bvizit 3 gives the paid mark, and szviz 0 with bvizit 0 gives
        // it too, because equality is tested first. szviz 3 with bvizit 2 gives "R". szviz 3 with
        // bvizit 0 gives a blank.
        if (szviz == bvizit)
            state = paid;
        else if (szviz > bvizit && bvizit != 0)
            state = QStringLiteral("R");
        else if (bvizit == 0)
            state = QStringLiteral(" ");
        else
            continue; // more visits accounted than recorded: left as it was
        const auto rows =
            sheetRows(lap, QStringLiteral("Lap3"), q.value(QStringLiteral("idoszak")).toString(),
                      q.value(QStringLiteral("sorsz")).toString(), q.value(QStringLiteral("resz")).toString());
        // Only the first matching LAP row gets the state; a sheet missing from LAP is passed over.
        if (!rows.empty())
            lap.updateRecord(rows.front(), {{allapot, state}});
    }
}

void setCloseRecord(dbf::Table& zaras, const Summary& ruk) {
    // When the Ruk row's IDOSZAK is empty, no ZARAS row could match, so nothing is written.
    if (ruk.idoszak.isEmpty())
        return;
    const int idoszak = zaras.requireField(u"IDOSZAK");
    for (uint32_t r = 1; r <= zaras.recordCount(); ++r) {
        const dbf::RecordView row = zaras.record(r);
        if (row.deleted() || row.text(idoszak) != ruk.idoszak)
            continue;
        // RUKKULD is set to the application clock's today.
        zaras.updateRecord(r, {{zaras.requireField(u"ALAPDIJ"), ruk.alapdij},
                               {zaras.requireField(u"ELOLEG"), ruk.eloleg},
                               {zaras.requireField(u"RUKKULD"), appclock::today()}});
        return; // a missing row is not created
    }
}

} // namespace

void ElszmolsilapokbeolvassaRUKtl(Context& ctx, Host& host) {
    sql::Database& db = *ctx.db;
    const auto from =
        fundfile::chooseSource(db, ctx.ktemp, QStringLiteral("Az elszámolt adatokat beolvassuk! Rendben?"),
                               QStringLiteral("Az elszámolt lapok beolvasása elmaradt!"), kClosing);
    if (!from)
        return;
    const QString& intkod = from->intkod;
    // All four files must be present before anything is copied. For example, the Mb file is the
    // name "Mb" plus the provider code plus ".dbf", matched in the chosen directory regardless of
    // case.
    QStringList sources;
    for (const char* prefix : {"Ma", "Mb", "Mc", "Ruk"}) {
        const QString found =
            backup::findNoCase(from->directory, QLatin1String(prefix) + intkod + QStringLiteral(".dbf"));
        if (found.isEmpty()) {
            ui::error(QStringLiteral("Nincs a megadott helyen beolvasandó állomány !!\r") + kClosing);
            return;
        }
        sources << found;
    }

    fundfile::Copies copies;
    QStringList copied;
    try {
        QDir().mkpath(ctx.ktemp);
        for (const QString& source : sources) {
            const QString target = QDir(ctx.ktemp).filePath(QFileInfo(source).fileName());
            // The target is registered before the copy starts, so Copies also removes a partly
            // written target when the import ends.
            copies.add(target);
            backup::copyFile(source, target);
            // copied holds finished copies in the order Ma, Mb, Mc, Ruk, which is the order
            // readFund indexes them by.
            copied << target;
        }
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a mentésben"));
        return;
    }

    FundData fund;
    try {
        // Everything is read before the transaction starts, so a bad file ends the import with no
        // table changed.
        fund = readFund(copied, ctx.mIdoszak);
    } catch (const fundfile::BadFile& e) {
        ui::error(fundfile::badFileMessage(e.reason(), kClosing));
        return;
    }
    if (fund.noSheet) {
        ui::error(QStringLiteral("Nincs elszámolt lap"));
        return;
    }
    if (fund.otherPeriod) {
        ui::error(QStringLiteral("Nem az elszámolási időszak lapja, nem tölthető ki az elszámolás!"));
        return;
    }

    // Non-input events such as repaints run before the long write. The call is guarded for runs
    // without an application object.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    host.status(QStringLiteral("Az elszámolt lapok beolvasása folyamatban...!!"));
    try {
        dbf::Table& lapb = db.table(QStringLiteral("LAPB"));
        dbf::Table& lap = db.table(QStringLiteral("LAP"));
        dbf::Table& zaras = db.table(QStringLiteral("ZARAS"));
        // If anything below throws, each WriteBatch destructor first ends its table's writes. The
        // transaction's destructor then rolls all three tables back.
        dbf::Transaction tx({&lapb, &lap, &zaras});
        {
            // Written at once at the end, so that the journal is flushed once, not once per visit row.
            dbf::WriteBatch lapbBatch(lapb), lapBatch(lap), zarasBatch(zaras);
            setElido(lapb, fund.visits);
            setPaymentStates(db, lap, ctx.mIdoszak);
            if (fund.ruk)
                setCloseRecord(zaras, *fund.ruk);
            // The batches are ended explicitly, so that a write failure throws into the catch
            // below. Each table is written once and all three are committed together.
            lapbBatch.done();
            lapBatch.done();
            zarasBatch.done();
        }
        tx.commit();
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban"));
        return;
    } catch (const sql::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban"));
        return;
    }
    ui::information(QStringLiteral("Az elszámolt lapok beolvasása befejeződött!"));
}

} // namespace beolv
