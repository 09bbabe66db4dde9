/*
 * Opens the reports of the lists menu. Each opener runs its work inside guarded, which turns
 * sql::Error and dbf::Error into the same error message. The work reads the current period's rows
 * and stops with a message when there are none. Otherwise it builds the report and hands it to
 * show with a title and a PDF name. The TAJ openers ask through Ttajsz or Ttajido before sharing
 * tajlista, and torzslista picks its reader and status text from the Torzs value, asking for a
 * disease group first for that item.
 */
#include "listak.h"

#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "dbf/error.h"
#include "masterdata/bnoker.h"
#include "reports/dolgozok.h"
#include "reports/ellhiba.h"
#include "reports/elszamolas.h"
#include "reports/printing/preview.h"
#include "reports/szolgaltato.h"
#include "reports/torzslista.h"
#include "sql/database.h"
#include "tajbekeres.h"

#include <QApplication>
#include <QCoreApplication>

namespace listak {

namespace {

// Runs `work`; an engine or SQL failure shows "Hiba a lefutásban!".
template <class Work>
void guarded(Work&& work) {
    try {
        work();
    } catch (const sql::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
    } catch (const dbf::Error&) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
    }
}

void show(band::Report& report, QWidget* parent, const QString& title, const QString& pdfName) {
    // Only the title and the PDF name are set; every other preview option keeps its default.
    band::PreviewOptions options;
    options.title = title;
    options.pdfName = pdfName;
    band::preview(report, options, parent);
}

} // namespace

void elszamolas(Context& ctx, QWidget* parent) {
    guarded([&] {
        const QString period = ctx.mIdoszak;
        const std::vector<elszamolas::Sor> rows = elszamolas::elszl(*ctx.db, period);
        // When vanElszamolas says false for the whole row set, the provider is not read and no
        // report is built.
        if (!elszamolas::vanElszamolas(rows)) {
            ui::error(QStringLiteral("Nincs a szolgáltatónak beolvasott elszámolása!"));
            return;
        }
        // The report takes the inte field of the first provider and the version text from
        // szolgaltato::verzio.
        band::Report r = elszamolas::report(rows, period, szolgaltato::elso(*ctx.db).inte, szolgaltato::verzio());
        show(r, parent, QStringLiteral("Havonkénti elszámolás"), QStringLiteral("elszamolas.pdf"));
    });
}

void dolgozok(Context& ctx, QWidget* parent) {
    guarded([&] {
        const QString period = ctx.mIdoszak;
        const std::vector<dolgozok::Dolgozo> rows = dolgozok::dkeret(*ctx.db, period);
        if (rows.empty()) {
            ui::error(QStringLiteral("Nincs a szolgáltatónak dolgozói kerete!"));
            return;
        }
        band::Report r = dolgozok::report(rows, period, szolgaltato::verzio());
        show(r, parent, QStringLiteral("Dolgozók teljesített vizitei"), QStringLiteral("dolgozok.pdf"));
    });
}

void ellenorzes(Context& ctx, QWidget* parent, const Status& status) {
    guarded([&] {
        const QString period = ctx.mIdoszak;
        const std::vector<ellhiba::Hiba> rows = ellhiba::hibal(*ctx.db, period);
        // With no errors, only an information message appears and the status text is not touched.
        if (rows.empty()) {
            ui::information(QStringLiteral("Nincs hiba az adatrögzítésben!"));
            return;
        }
        // The status text and the error message both come before the report is built, so the clerk
        // is told of the errors before the list is shown.
        status(QStringLiteral("Ellenőrző hibalista nyomtatása"));
        ui::error(QStringLiteral("Hibás adatrögzítés, hibalista nyomtatása!"));
        band::Report r = ellhiba::report(rows, period, szolgaltato::verzio());
        show(r, parent, QStringLiteral("Adatrögzítési ellenőrzés"), QStringLiteral("ellenorzes.pdf"));
    });
}

bool tajlista(Context& ctx, QWidget* parent, const tajlista::Szuro& szuro) {
    // listed becomes true only after the report is built, so empty rows or a failure caught by
    // guarded leave it false.
    bool listed = false;
    guarded([&] {
        const std::vector<tajlista::Lap> rows = tajlista::tajlis(*ctx.db, szuro);
        if (rows.empty()) {
            // For one patient the message names the TAJ; for every other choice it names the
            // provider's intkod.
            ui::error(szuro.valasztas == tajlista::Valasztas::Beteg
                          ? QStringLiteral("Nincs a %1 TAJ-számú betegnek elszámolási lapja!").arg(szuro.taj)
                          : QStringLiteral("Nincs a %1 szolgáltatónak betege!").arg(szuro.intkod));
            return;
        }
        band::Report r = tajlista::report(rows, tajlista::cim(szuro), szolgaltato::verzio());
        listed = true;
        show(r, parent, QStringLiteral("TAJ számos ellenőrző lista"), QStringLiteral("tajlista.pdf"));
    });
    return listed;
}

void tajEgyBetegre(Context& ctx, QWidget* parent) {
    Ttajsz dialog(*ctx.db, parent);
    const QString taj = dialog.kerdez();
    // A blank field ends here without listing; Ttajsz's okClick has already shown its own message
    // for it.
    if (taj.isEmpty())
        return;
    tajlista::Szuro szuro;
    szuro.valasztas = tajlista::Valasztas::Beteg;
    szuro.taj = taj;
    tajlista(ctx, parent, szuro);
}

void tajOsszesitve(Context& ctx, QWidget* parent, const Status& status) {
    Ttajido dialog(parent);
    const auto valasz = dialog.kerdez();
    // A dialog closed without OK gives no answer, and nothing is read.
    if (!valasz)
        return;
    guarded([&] {
        // The filter combines the dialog's choice and start, the current period, and the
        // provider's intkod and inte; from stays empty unless the third choice was made.
        const szolgaltato::Adat provider = szolgaltato::elso(*ctx.db);
        tajlista::Szuro szuro;
        szuro.valasztas = valasz->valasztas;
        szuro.from = valasz->from;
        szuro.id = ctx.mIdoszak;
        szuro.intkod = provider.intkod;
        szuro.inte = provider.inte;
        status(QStringLiteral("Teljes TAJ-számos lista nyomtatása folyik, kis türelmet kérek..."));
        tajlista(ctx, parent, szuro);
        // tajlista catches its own failures, so this line is reached whenever the status text
        // above was written.
        status({});
    });
}

void torzslista(Context& ctx, QWidget* parent, Torzs lista, const Status& status) {
    QCoreApplication::processEvents();
    torzslista::List list;
    QString statusText;
    switch (lista) {
    case Torzs::Szakapolok:
        statusText = QStringLiteral("Szakápolói lista nyomtatása");
        break;
    case Torzs::Betegek:
        statusText = QStringLiteral("Beteg lista nyomtatása");
        break;
    case Torzs::TeljesBno:
        statusText = QStringLiteral("Teljes BNO lista nyomtatása");
        break;
    case Torzs::BetegsegCsoport:
        statusText = QStringLiteral("BNO lista betegségcsoportra");
        break;
    case Torzs::Orvosok:
        statusText = QStringLiteral("Orvos lista nyomtatása");
        break;
    }
    // Only the disease-group item uses these three; they stay empty for the other items.
    QString bncs1, bncs2, cimszov;
    if (lista == Torzs::BetegsegCsoport) {
        TBcsop dialog(parent);
        // Declining the group dialog writes a status text and reads nothing.
        if (!dialog.choose()) {
            status(QStringLiteral("Nincs megadva betegségcsoport"));
            return;
        }
        bncs1 = dialog.bncs1();
        bncs2 = dialog.bncs2();
        cimszov = dialog.cimszov();
    }
    // The status text is written before the read and is not cleared afterwards.
    status(statusText);
    guarded([&] {
        switch (lista) {
        case Torzs::Szakapolok:
            list = torzslista::apolok(*ctx.db);
            break;
        case Torzs::Betegek:
            list = torzslista::betegek(*ctx.db);
            break;
        case Torzs::TeljesBno:
            list = torzslista::bnok(*ctx.db);
            break;
        case Torzs::BetegsegCsoport:
            list = torzslista::bnoCsoport(*ctx.db, bncs1, bncs2, cimszov);
            break;
        case Torzs::Orvosok:
            list = torzslista::orvosok(*ctx.db);
            break;
        }
        // These lists print their version without the "v ".
        band::Report r = torzslista::report(list, QString::fromLatin1(contract::kVersion));
        // The list's own title becomes the preview title, while every master list shares one PDF
        // name.
        show(r, parent, list.title, QStringLiteral("torzslista.pdf"));
    });
}

} // namespace listak
