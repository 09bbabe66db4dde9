/*
 * Checks at start-up that the supplied contract files exist in the database directory, adds their
 * missing tags, opens the tables, and derives the contract figures kept in the Context. Szerz_nyit
 * collects every missing table before reporting, so one message lists them all. It then opens the
 * seven tables and hands over to finkodtolt. finkodtolt reads the financing code and start date of
 * the latest contract row, and builds the provider line from the first PART row. Both return false
 * after showing an error, so the caller can end the program.
 */
#include "contract.h"

#include "catalogue.h"
#include "common/messages.h"
#include "context.h"
#include "dbf/files.h"
#include "dbf/table.h"
#include "ensure.h"
#include "rows.h"
#include "sql/database.h"

#include <QDir>
#include <QFileInfo>

namespace contract {

namespace {

// The fund's tables in the order they are checked, tagged and opened.
const char* const kTagOrder[] = {"SZERZ", "SZOLGSZ", "TELEPUL", "TERULET", "THELY", "BNOTORZS"};
// PART is opened but never tagged, since the catalogue gives it no tags.
const char* const kOpenOrder[] = {"PART", "SZERZ", "SZOLGSZ", "TELEPUL", "TERULET", "THELY", "BNOTORZS"};
// BNOTORZS is left out because the message gives it a separate line after this list.
const char* const kListed[] = {"PART", "SZERZ", "SZOLGSZ", "TELEPUL", "TERULET", "THELY"};

} // namespace

QString missingFilesMessage(const QStringList& missing, const QString& dataDirectory) {
    if (missing.isEmpty())
        return {};
    QStringList lines;
    lines << QStringLiteral("Nincsenek szerződéses adatok!") << QStringLiteral("Hiányzik:");
    for (const char* name : kListed) {
        // Output follows kListed order, not the order of `missing`, and names not in the list are
        // skipped. For example, missing {"thely", "PART"} yields "    PART.DBF" then "
        // THELY.DBF".
        if (missing.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            lines << QStringLiteral("    ") + QString::fromLatin1(name) + QStringLiteral(".DBF");
    }
    if (missing.contains(QStringLiteral("BNOTORZS"), Qt::CaseInsensitive))
        lines << QStringLiteral("Hiányzik még a BNOTORZS.DBF is.");
    lines << QStringLiteral("Kérje a hiányzó állományokat a RUK-től,")
          << QStringLiteral("és másolja be a DATA könyvtárba!!")
          << QStringLiteral("A DATA könyvtár: ") + QDir::toNativeSeparators(QDir::cleanPath(dataDirectory)) << QString()
          << QStringLiteral("A program ezek nélkül nem indul!!") << QStringLiteral("Kilépés!!");
    // The empty QString added above becomes a blank line between the directory and the closing
    // lines.
    return lines.join(QLatin1Char('\r'));
}

bool Szerz_nyit(sql::Database& db, Context& ctx) {
    QStringList missing;
    const auto present = [&](const char* name) {
        return QFileInfo::exists(db.filePath(catalogue::get(QString::fromLatin1(name)).fileName));
    };
    // PART is only checked for presence; each other table gets tagsIfMissing as soon as it is
    // found.
    if (!present("PART"))
        missing << QStringLiteral("PART");
    for (const char* name : kTagOrder) {
        if (present(name))
            ensure::tagsIfMissing(db, QString::fromLatin1(name));
        else
            missing << QString::fromLatin1(name);
    }
    if (!missing.isEmpty()) {
        ui::error(missingFilesMessage(missing, db.directory()));
        return false;
    }
    for (const char* name : kOpenOrder)
        db.table(QString::fromLatin1(name));
    return finkodtolt(db, ctx);
}

bool finkodtolt(sql::Database& db, Context& ctx) {
    dbf::Table& szerz = db.table(QStringLiteral("SZERZ"));
    // Checked before the context is cleared, so a refused table leaves the previous v_finkod and
    // v_datum untouched.
    if (szerz.fieldIndex(u"FINKOD") < 0) {
        ui::error(QStringLiteral("Nincs a szerződésben FINKOD mező, így nem használható a program.\rKérjen új "
                                 "szerződés adatot!\rA program kilép!"));
        return false;
    }
    ctx.v_finkod.clear();
    // Cleared so that an empty contract table leaves both fields empty rather than holding earlier
    // values.
    ctx.v_datum.clear();
    // The latest contract period by start date, whether or not Szerz1 is active.
    const bool hasStart = szerz.fieldIndex(u"SZKEZD") >= 0;
    // Without SZKEZD, the record this moves to, the last one in the current order, counts as the
    // latest.
    szerz.last();
    const uint32_t latest = hasStart ? rows::greatest(szerz, u"SZKEZD") : szerz.recNo();
    // A record number of 0 means no row, so an empty table leaves the code and the date empty.
    if (latest != 0) {
        const dbf::RecordView row = szerz.record(latest);
        ctx.v_finkod = row.text(szerz.fieldIndex(u"FINKOD"));
        if (hasStart)
            ctx.v_datum = row.text(szerz.fieldIndex(u"SZKEZD"));
    }
    dbf::Table& part = db.table(QStringLiteral("PART"));
    part.first();
    QString intkod, inte;
    // Only the first PART row in its current order is used; a missing field or an empty table
    // leaves that part of the line empty.
    if (part.recNo() != 0) {
        if (part.fieldIndex(u"INTKOD") >= 0)
            intkod = part.text(u"INTKOD");
        if (part.fieldIndex(u"INTE") >= 0)
            inte = part.text(u"INTE");
    }
    // With PART empty, the line starts with a single space, followed by the labels with whatever
    // code and date were found.
    ctx.providerLine = intkod + QLatin1Char(' ') + inte + QStringLiteral("  (FINkód: ") + ctx.v_finkod +
                       QStringLiteral(", Szerz.kezd: ") + ctx.v_datum + QLatin1Char(')');
    return true;
}

QString mainCaption() {
    // Joins the program name and version constants declared in the header.
    return QString::fromLatin1(kProgramName) + QStringLiteral(" - verziószám: ") + QString::fromLatin1(kVersion);
}

} // namespace contract
