/*
 * Replaces the contract tables with the fund's contract files in stages, and each stage can stop
 * the run with a message. The source directory and provider code come from
 * `fundfile::chooseSource`. Each file is found case-insensitively as prefix + code + ".dbf",
 * copied into KTEMP, and its copy is opened strictly with the fields listed in `contractFiles`.
 * Only when every copy has passed are the tables closed and replaced together by
 * `restoreset::replace`. After that, the indexes are rebuilt and the figures recomputed, whether
 * or not the replacement succeeded.
 */
#include "szerzodes.h"

#include "fundfile.h"
#include "host.h"

#include "backup/filecopy.h"
#include "backup/restoreset.h"
#include "backup/tablefiles.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/damaged.h"
#include "data/reindex.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "reports/figures.h"
#include "sql/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace beolv {

namespace {

using fundfile::Kind;

const QString kClosing = QStringLiteral("Szerződéses adatok betöltése megszakadt!!");

struct ContractFile {
    const char* prefix;
    const char* table; // file name in the Data directory
    bool required;
    std::vector<fundfile::Need> needs;
    bool needsRows;
};

// The width of one of our character fields that a value of the fund's tables is copied into.
int ours(const char* table, const char* field) {
    const catalogue::TableDef& def = catalogue::get(QString::fromLatin1(table));
    for (const dbf::FieldDef& f : def.fields) {
        if (f.name == QLatin1String(field))
            return f.width;
    }
    throw std::out_of_range(field);
}

// The fields the program reads from each table (its tags, the contract check, the views and figures).
// The financing code and the provider code go into every sheet row: the fund's field may not be wider.
std::vector<ContractFile> contractFiles() {
    // Four files must be present and Part.dbf is optional. `needsRows` requires at least one live
    // row, which for Pa applies only when the file exists. FINKOD and INTKOD carry a width limit
    // taken from LAP.
    return {
        {"As",
         "Szerz.dbf",
         true,
         {{"SZKEZD", Kind::Date},
          {"SZVEG", Kind::Date},
          {"FINKOD", Kind::Text, ours("LAP", "FINKOD")},
          {"TERVVIZ", Kind::Text},
          {"APTVIZ", Kind::Text},
          {"SZAKTVIZ", Kind::Text}},
         true},
        {"Ar",
         "Terulet.dbf",
         true,
         {{"TSORSZAM", Kind::Text}, {"KEZD", Kind::Date}, {"VEG", Kind::Date}, {"KOZIGKOD", Kind::Text}},
         false},
        {"Ad",
         "Szolgsz.dbf",
         true,
         {{"SSORSZAM", Kind::Text},
          {"KEZD", Kind::Date},
          {"VEG", Kind::Date},
          {"TAJ", Kind::Text},
          {"NEV", Kind::Text}},
         false},
        {"At",
         "Thely.dbf",
         true,
         {{"TSORSZAM", Kind::Text}, {"KEZD", Kind::Date}, {"VEG", Kind::Date}, {"KOZIGKOD", Kind::Text}},
         false},
        {"Pa", "Part.dbf", false, {{"INTKOD", Kind::Text, ours("LAP", "INTKOD")}, {"INTE", Kind::Text}}, true},
    };
}

// The file is taken over byte for byte, so every value of it is read strictly, not only those we read.
void checkCopy(const ContractFile& f, const QString& copy, const QString& fundName) {
    const auto table = fundfile::open(copy, fundName, f.needs, fundfile::Values::Every);
    // An empty contract or part file is refused even when it opened without error.
    if (f.needsRows && table->liveCount() == 0)
        throw fundfile::BadFile(QStringLiteral("A(z) %1 állomány üres").arg(fundName));
}

} // namespace

void SzerzdsekbeolvassaRUKtl(Context& ctx, Host& host) {
    sql::Database& db = *ctx.db;
    const auto from =
        fundfile::chooseSource(db, ctx.ktemp, QStringLiteral("A teljes szerződésállományt lecseréljük! Rendben?"),
                               QStringLiteral("A szerződések beolvasása elmaradt!"), kClosing);
    if (!from)
        return;
    const QString& intkod = from->intkod;
    struct Found {
        const ContractFile* file;
        QString source;
    };
    std::vector<Found> found;
    const std::vector<ContractFile> files = contractFiles();
    for (const ContractFile& f : files) {
        const QString source =
            backup::findNoCase(from->directory, QLatin1String(f.prefix) + intkod + QStringLiteral(".dbf"));
        // A missing required file stops the run before anything is copied. A missing optional file
        // is simply skipped.
        if (source.isEmpty() && f.required) {
            ui::error(QStringLiteral("Nincs a megadott helyen szerződés állomány !!\r") + kClosing);
            return;
        }
        if (!source.isEmpty())
            found.push_back({&f, source});
    }

    fundfile::Copies copies;
    std::vector<restoreset::Item> items;
    try {
        QDir().mkpath(ctx.ktemp);
        for (const Found& f : found) {
            const QString copy = QDir(ctx.ktemp).filePath(QLatin1String(f.file->table));
            // The copy is registered before it is made, so a copy that fails partway is also in
            // `copies`.
            copies.add(copy);
            backup::copyFile(f.source, copy);
            const QString existing = backup::findNoCase(db.directory(), QLatin1String(f.file->table));
            // The target takes the name of an existing file in the Data directory, matched without
            // regard to case. When there is none, the catalogue name is used.
            items.push_back({copy, existing.isEmpty() ? QLatin1String(f.file->table) : QFileInfo(existing).fileName()});
        }
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a mentésben"));
        return;
    }
    try {
        // `items[i]` and `found[i]` were filled in the same loop, so they stay paired. The copy is
        // checked, while messages show the fund's file name.
        for (size_t i = 0; i < found.size(); ++i)
            checkCopy(*found[i].file, items[i].source, QFileInfo(found[i].source).fileName());
    } catch (const fundfile::BadFile& e) {
        ui::error(fundfile::badFileMessage(e.reason(), kClosing));
        return;
    }

    // Owned tables found damaged keep their index files; the fund's tables are replaced by checked ones.
    const QStringList damagedTables = damaged::names(db);
    reindex::mindzar(db);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    host.status(QStringLiteral("A szerződés frissítése folyamatban van!!"));
    try {
        // A failed replacement is reported but does not end the run: the indexes are rebuilt
        // either way.
        restoreset::replace(db.directory(), items, [&](int done, int total) { host.progress(done, total); });
        host.progress(0, 0);
        ui::information(QStringLiteral("A szerződés frissítése befejeződött!!"));
    } catch (const dbf::Error&) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Hiba a mentésben"));
    }
    try {
        reindex::indtorol(db, damagedTables);
        // Progress is reset with 0, 0 after each long step, on success and on failure alike.
        reindex::indexel(db, ctx, [&](int done, int total) { host.progress(done, total); });
        host.progress(0, 0);
        figures::ertad(ctx);
    } catch (const dbf::Error& e) {
        host.progress(0, 0);
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        host.status(e.message());
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    host.status(QStringLiteral("Az indexelés befejeződött!!"));
}

} // namespace beolv
