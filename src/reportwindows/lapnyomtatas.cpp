/*
 * Prints the sheets marked with '*' and then clears the marks. nyomtat reads the printable sheets
 * and the names of the skipped ones, warns about the skipped ones, and previews the pages when
 * there are any. Whenever the read succeeds it goes on to clearMarks and returns that result; a
 * failed read returns false and leaves the marks in place. clearMarks collects the marked record
 * numbers with a query first and only then updates them inside one transaction.
 */
#include "reportwindows/lapnyomtatas.h"

#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "reports/band/layout.h"
#include "reports/elszl.h"
#include "reports/printing/preview.h"
#include "sql/database.h"

#include <vector>

namespace lapnyomtatas {

namespace {

const QString kFailed = QStringLiteral("Hiba a lefutásban!");

// Clears every print mark in one transaction; false (after the message) when it fails and the marks stay.
bool clearMarks(sql::Database& db) {
    try {
        dbf::Table& lap = db.table(QStringLiteral("LAP"));
        std::vector<uint32_t> marked;
        {
            sql::Query q(db, QStringLiteral("select rowid from lap where jeloles='*'"));
            while (q.next())
                marked.push_back(uint32_t(q.value(0).toLongLong()));
        }
        const int jeloles = lap.schema().require(u"JELOLES");
        dbf::Transaction tx({&lap});
        // Each marked record gets an empty QVariant for JELOLES; with nothing marked the loop is
        // skipped and the empty transaction is committed.
        for (const uint32_t recno : marked)
            lap.updateRecord(recno, {{jeloles, QVariant()}});
        tx.commit();
        return true;
    } catch (const dbf::Error&) {
    } catch (const sql::Error&) {
    }
    ui::error(kFailed);
    return false;
}

} // namespace

bool nyomtatClick(Context& ctx, QWidget* lapok) {
    // Menu entry point: the same printing with default preview options.
    return nyomtat(ctx, lapok, {});
}

bool nyomtat(Context& ctx, QWidget* lapok, band::PreviewOptions options) {
    sql::Database& db = *ctx.db;
    elszl::Nyomtatvany data;
    try {
        data = elszl::adatok(db);
    } catch (const dbf::Error&) {
        ui::error(kFailed);
        return false;
    } catch (const sql::Error&) {
        ui::error(kFailed);
        return false;
    }

    // The clerk learns which marked sheets give no page before their marks go.
    if (!data.kimaradt.isEmpty())
        ui::warning(QStringLiteral("Az alábbi kijelölt elszámolási lapok nem nyomtathatók (nincs napi soruk, "
                                   "elrendelésük vagy szolgáltatójuk):\n") +
                    data.kimaradt.join(QLatin1Char('\n')));
    // With pages, the preview opens. With no pages and no skipped sheets, nothing was marked and
    // an error says so. With only skipped sheets, the warning above is all that is shown. In every
    // case the marks are cleared next.
    if (!data.lapok.empty()) {
        band::Report report = elszl::report(data.lapok, QStringLiteral("v ") + QLatin1String(contract::kVersion));
        options.title = QStringLiteral("Elszámolási lapok nyomtatása");
        options.maximised = true;
        options.pdfName = QStringLiteral("elszamolasi_lapok.pdf");
        band::preview(report, options, lapok);
    } else if (data.kimaradt.isEmpty()) {
        ui::error(QStringLiteral("Nincs kiválasztva elszámolási lap!"));
    }
    return clearMarks(db);
}

} // namespace lapnyomtatas
