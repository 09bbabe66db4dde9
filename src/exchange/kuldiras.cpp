/*
 * Writes the three dispatch files of KULD and checks them afterwards. `ir` writes a file from its
 * layout's template bytes or from its field definitions, appends the records, and patches the
 * header date from the program's clock before syncing the file to disk. `elvart` counts from LAP
 * and LAPB how many records each sheet key should have in each file. `ellenoriz` reopens the
 * written files and compares them key by key through `hasonlit`. Both sides build their keys with
 * `kulcs`, so they agree only when the period and part are formed the same way. `filetorol`
 * empties a directory, and `masol` copies the finished files to a chosen directory.
 */
#include "exchange/kuldiras.h"

#include "backup/filecopy.h"
#include "common/clock.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/record.h"
#include "dbf/table.h"
#include "sheetregister/lapkulcs.h"
#include "sql/database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace kuldiras {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The key a file record is counted under: period without the point (when the layout has it), serial
// number as an integer, part letter.
QString kulcs(const QString& idoszak, qlonglong sorszam, const QString& resz) {
    // Example: period "202403", serial 12 and part "A" give "202403|12|A". The part is trimmed, so
    // a blank part counts as empty.
    return idoszak + QLatin1Char('|') + QString::number(sorszam) + QLatin1Char('|') + resz.trimmed();
}

std::map<QString, int> beolvas(const QString& path) {
    std::map<QString, int> out;
    // Throws dbf::Error when the file cannot be opened or lacks SORSZAM or RESZ, and `hasonlit`
    // turns that into a report line. IDOSZAK is optional: without it the period part of the key is
    // empty, which is what `elvart` does for a layout without that field.
    const auto table = dbf::Table::open(path);
    const dbf::Schema& schema = table->schema();
    const int idoszak = schema.indexOf(u"IDOSZAK");
    const int sorszam = schema.require(u"SORSZAM");
    const int resz = schema.require(u"RESZ");
    for (uint32_t r = 1; r <= table->recordCount(); ++r) {
        const dbf::RecordView rec = table->record(r);
        if (rec.deleted())
            continue;
        // Only live records are counted, and each one adds one to the count of its key.
        ++out[kulcs(idoszak < 0 ? QString() : rec.text(idoszak), qlonglong(rec.number(sorszam)), rec.text(resz))];
    }
    return out;
}

QString olvashato(const QString& k) {
    const QStringList p = k.split(QLatin1Char('|'));
    // Turns "202403|12|A" into "202403 12A" for the report. A missing part becomes empty.
    return p.value(0) + QLatin1Char(' ') + p.value(1) + p.value(2);
}

void hasonlit(const QString& path, const std::map<QString, int>& elvart, QStringList& out) {
    const QString nev = QFileInfo(path).fileName();
    std::map<QString, int> van;
    try {
        van = beolvas(path);
    } catch (const dbf::Error& e) {
        out << s("A(z) %1 nem olvasható vissza: %2").arg(nev, e.message());
        return;
    }
    int osszesVan = 0, osszesElvart = 0;
    for (const auto& [k, n] : van)
        osszesVan += n;
    for (const auto& [k, n] : elvart)
        osszesElvart += n;
    // Totals are compared first. A file with the right total but records under the wrong keys is
    // still reported by the per-key pass below.
    if (osszesVan != osszesElvart)
        out << s("A(z) %1 %2 rekordot tartalmaz, %3 helyett").arg(nev).arg(osszesVan).arg(osszesElvart);
    // `mind` is the union of both key sets. Only its keys are used, and they come out sorted, so
    // the differences are listed in key order.
    std::map<QString, int> mind = van;
    for (const auto& [k, n] : elvart)
        mind.emplace(k, 0);
    int sorok = 0;
    for (const auto& [k, ignored] : mind) {
        const auto a = van.find(k);
        const auto b = elvart.find(k);
        const int got = a == van.end() ? 0 : a->second;
        const int want = b == elvart.end() ? 0 : b->second;
        if (got == want)
            continue;
        // At most ten differing keys are listed per file. The eleventh adds "..." and ends the
        // list.
        if (++sorok > 10) {
            out << s("...");
            break;
        }
        out << s("A(z) %1: a(z) %2 lapnak %3 rekordja van, %4 helyett").arg(nev, olvashato(k)).arg(got).arg(want);
    }
}

// The header's date of last update: the day the program's clock says, like every date it writes, not
// the machine's (the table engine stamps the machine's).
bool keszultIr(QFile& file) {
    const QDate d = appclock::today();
    // A dBASE header keeps the date in bytes 1 to 3 as year minus 1900, month and day, so
    // 2024-03-05 gives 124, 3, 5. The clamp keeps the year byte within 0 to 255.
    const char bytes[3] = {char(std::clamp(d.year() - 1900, 0, 255)), char(d.month()), char(d.day())};
    // Fails when the seek, the write or the flush fails.
    return file.seek(1) && file.write(bytes, 3) == 3 && file.flush();
}

} // namespace

Allomanyok nevek(const QString& kuld, const QString& intkod) {
    const QDir d(kuld);
    return {d.filePath(QStringLiteral("Szka") + intkod + QStringLiteral(".Dbf")),
            d.filePath(QStringLiteral("Szkb") + intkod + QStringLiteral(".Dbf")),
            d.filePath(QStringLiteral("Szkc") + intkod + QStringLiteral(".Dbf"))};
}

Iras ir(const kuldformak::Forma& forma, const QString& path, const std::vector<kuldadat::Rekord>& rekordok) {
    std::unique_ptr<dbf::Table> table;
    // With a template, the file is first written whole from the template bytes and then opened.
    // Without one, the engine creates it from the field definitions.
    if (!forma.sablon.isEmpty()) {
        try {
            const QByteArray bytes = kuldformak::sablonBajtok(forma);
            dbf::durable::writeFile(path, bytes.constData(), size_t(bytes.size()));
        } catch (const dbf::Error&) {
            return Iras::SablonHiba;
        }
    }
    try {
        table = forma.sablon.isEmpty() ? dbf::Table::create(path, forma.mezok) : dbf::Table::open(path);
        table->insertRecords(rekordok);
        // The table is closed before the header is patched through a separate handle, so the
        // program's date is written after the engine has finished with the file.
        table.reset();
        // On the disk before any sheet is marked as sent from it.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !keszultIr(file))
            return Iras::KeszitesHiba;
        dbf::durable::sync(file.handle(), path);
    } catch (const dbf::Error&) {
        return Iras::KeszitesHiba;
    }
    return Iras::Rendben;
}

Elvart elvart(sql::Database& db, const kuldformak::Formak& formak) {
    Elvart out;
    // Whether the visit and diagnosis layouts carry a period decides whether their keys include
    // one. The header key always includes it.
    const bool vizitIdoszak = formak.vizit.van("IDOSZAK");
    const bool diagIdoszak = formak.diag.van("IDOSZAK");
    dbf::Table& lap = db.table(QStringLiteral("LAP"));
    const dbf::Schema& schema = lap.schema();
    const int jeloles = schema.require(u"JELOLES");
    const int bno[] = {schema.require(u"BNOFO"), schema.require(u"BNOROV"), schema.require(u"BNOKI"),
                       schema.require(u"BNOMELL"), schema.require(u"BNOELL")};
    for (uint32_t r = 1; r <= lap.recordCount(); ++r) {
        const dbf::RecordView rec = lap.record(r);
        if (rec.deleted() || !kuldadat::jelolt(rec.raw(jeloles)))
            continue;
        // The key uses the period without its point, but the query below binds the period as the
        // key gives it.
        const LapKulcs k = lapKulcs(rec);
        const QString idoszak = QString(k.idoszak).remove(QLatin1Char('.'));
        const qlonglong sorszam = k.sorsz.toLongLong();
        ++out.fej[kulcs(idoszak, sorszam, k.resz)];
        sql::Query q(db, QStringLiteral("select count(*) from lapb where idoszak=?1 and sorsz=?2 and resz is ?3"));
        // A blank part is bound as NULL, and `is` matches NULL to NULL, so sheets without a part
        // letter still find their LAPB rows.
        q.bind(1, k.idoszak).bind(2, k.sorsz).bind(3, k.resz.trimmed().isEmpty() ? QVariant() : QVariant(k.resz));
        const int n = q.next() ? q.value(0).toInt() : 0;
        // A sheet without LAPB rows enters no key, so the visit file is expected to have no record
        // for it.
        if (n > 0)
            out.vizit[kulcs(vizitIdoszak ? idoszak : QString(), sorszam, k.resz)] += n;
        int d = 0;
        // One diagnosis record is expected per filled BNO field: with BNOFO and BNOKI filled, 2
        // are expected.
        for (const int f : bno)
            d += rec.isBlank(f) ? 0 : 1;
        if (d > 0)
            out.diag[kulcs(diagIdoszak ? idoszak : QString(), sorszam, k.resz)] += d;
    }
    return out;
}

QStringList ellenoriz(const Allomanyok& allomanyok, const Elvart& elvart) {
    QStringList out;
    // Each file is compared on its own, so up to ten difference lines can come from each.
    hasonlit(allomanyok.fej, elvart.fej, out);
    hasonlit(allomanyok.vizit, elvart.vizit, out);
    hasonlit(allomanyok.diag, elvart.diag, out);
    return out;
}

void filetorol(const QString& directory, const QString& mask, const QString& lista) {
    QDir dir(directory);
    // "*.*" is every file, as the system this mask comes from reads it.
    const QStringList filters = {mask == QLatin1String("*.*") ? QStringLiteral("*") : mask};
    for (const QFileInfo& f : dir.entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = f.fileName();
        // Names of three characters or fewer are never removed.
        if (name.size() <= 3)
            continue;
        // Any name containing ".PDF" in any case is first copied to `lista`. When that copy fails,
        // the file is kept.
        if (name.toUpper().contains(QLatin1String(".PDF"))) {
            try {
                backup::copyFile(f.filePath(), QDir(lista).filePath(name));
            } catch (const dbf::Error&) {
                continue; // the list is kept where it is rather than lost
            }
        }
        dir.remove(name);
    }
}

QStringList masol(const Allomanyok& allomanyok, const QString& intkod, const QString& cel) {
    QStringList hibas;
    const QDir to(cel);
    const std::pair<QString, const char*> files[] = {
        {allomanyok.fej, "szka"}, {allomanyok.vizit, "szkb"}, {allomanyok.diag, "szkc"}};
    for (const auto& [from, prefix] : files) {
        // Target names use lower-case prefixes. When target and source resolve to the same
        // existing file, nothing is copied. canonicalFilePath is empty for a missing file, so the
        // existence test keeps a missing target from matching.
        const QString target = to.filePath(QString::fromLatin1(prefix) + intkod + QStringLiteral(".dbf"));
        // The chosen directory may be KULD itself: the files are there already.
        if (QFileInfo(target).canonicalFilePath() == QFileInfo(from).canonicalFilePath() && QFileInfo::exists(target))
            continue;
        try {
            backup::copyFile(from, target);
        } catch (const dbf::Error&) {
            // A failed copy is recorded and the remaining files are still tried.
            hibas << QFileInfo(target).fileName();
        }
    }
    return hibas;
}

} // namespace kuldiras
