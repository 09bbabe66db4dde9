/*
 * Prints the monthly summary. The Tobe dialog runs first, and its number is taken even when the
 * dialog was closed without OK. The period's data are then read with the base fee from
 * figures::ertad. A failed read or a period without a closing stops with a message; otherwise the
 * report is previewed under a PDF name made from the period.
 */
#include "havinyomt.h"

#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "dbf/error.h"
#include "obe.h"
#include "reports/figures.h"
#include "reports/havil.h"
#include "sql/database.h"

namespace havinyomt {

void Havisszestafloppykldemnyhez1Click(Context& ctx, QWidget* parent, const std::function<void(const QString&)>& status,
                                       band::PreviewOptions options) {
    int oszam = 0;
    {
        Tobe obe(parent);
        obe.exec();
        oszam = obe.oszam;
    }
    if (status)
        status(QStringLiteral("Havi összesítő nyomtatása"));

    const QString period = ctx.mIdoszak;
    havil::Adatok adatok;
    try {
        adatok = havil::adatok(*ctx.db, period, figures::ertad(period).alapert);
    } catch (const sql::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        return;
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        return;
    }
    if (!adatok.vanSor) {
        ui::error(QStringLiteral("Nincs erre az időszakra zárás!"));
        return;
    }
    band::Report report = havil::report(adatok, oszam, QStringLiteral("v ") + QLatin1String(contract::kVersion));
    options.title = QStringLiteral("Havi összesítő");
    // Every dot of the period becomes an underscore in the file name; replace works on the
    // temporary copy, so period itself is unchanged.
    options.pdfName = QStringLiteral("havi_osszesito_%1.pdf").arg(QString(period).replace(u'.', u'_'));
    band::preview(report, options, parent);
}

} // namespace havinyomt
