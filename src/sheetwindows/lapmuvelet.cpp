/*
 * Each one-sheet command takes the LAP record number from the sheets window and returns at once on
 * 0, then works through the sheetregister functions. Commands that need a form or list open it
 * modally, and each reports whether it saved, changed or closed something. Loading and the
 * partial-invoice commands run inside sqlhelp::guarded, which answers the given fallback (nothing
 * or false) when the work fails. SzuroCsere narrows the LAP filter for the partial-invoice lists
 * and restores the window's own filter when it leaves scope, including on an exception.
 */
#include "sheetwindows/lapmuvelet.h"

#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/table.h"
#include "masterdata/windowparts.h"
#include "sheetentry/lapfeluj.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetregister/atalakitas.h"
#include "sheetregister/betoltes.h"
#include "sheetregister/fejlec.h"
#include "sheetregister/lezaras.h"
#include "sheetregister/modositas.h"
#include "sheetregister/reszszamla.h"
#include "sheetregister/torles.h"
#include "sheetregister/zarasadat.h"
#include "sheetwindows/javit.h"
#include "sheetwindows/leido.h"
#include "sheetwindows/reszlap.h"
#include "sql/database.h"

#include <optional>

namespace lapmuvelet {

namespace {

dbf::Table& lapTabla(Context& ctx) {
    return ctx.db->table(QStringLiteral("LAP"));
}

// The LAP filter of the sheets window, narrowed while a list of first partial invoices is open and put
// back afterwards.
class SzuroCsere {
public:
    // The outer filter's text, parameters and on/off state are captured before any narrowing.
    explicit SzuroCsere(dbf::Table& lap)
        : m_lap(lap), m_text(lap.filter()), m_params(lap.filterParams()), m_on(lap.filtered()) {}
    ~SzuroCsere() {
        try {
            // The destructor must not throw, so a failing restore is caught and only switches
            // filtering off.
            m_lap.setFilter(m_text, m_params);
            m_lap.setFiltered(m_on);
        } catch (const std::exception&) {
            m_lap.setFiltered(false); // the kept filter compiled before; nothing better to fall back on
        }
    }
    SzuroCsere(const SzuroCsere&) = delete;
    SzuroCsere& operator=(const SzuroCsere&) = delete;

    // The outer filter is passed on only while it is active, so an inactive one is handed over as
    // empty text with no parameters.
    QString kept() const { return m_on ? m_text : QString(); }
    std::vector<QVariant> keptParams() const { return m_on ? m_params : std::vector<QVariant>{}; }
    void set(const reszszamla::Szuro& szuro) {
        m_lap.setFilter(szuro.text, szuro.params);
        m_lap.setFiltered(true);
        // The table moves to the first record that passes the narrowed filter before the list
        // window opens.
        m_lap.first();
    }

private:
    dbf::Table& m_lap;
    QString m_text;
    std::vector<QVariant> m_params;
    bool m_on;
};

bool urlap(Context& ctx, QWidget* lapok, const lapadat::Lap& lap) {
    const masterdata::parts::Later<Tlapuj> form(new Tlapuj(ctx, lapok));
    form->betolt(lap);
    form->exec();
    // The caller's result is whether the form saved the sheet.
    return form->mentve();
}

std::optional<lapadat::Lap> betolt(Context& ctx, uint32_t recno, betoltes::Cel cel) {
    return sqlhelp::guarded(std::optional<lapadat::Lap>(), [&] {
        // The current period goes along so that loading can judge the sheet against it.
        return betoltes::betolt(*ctx.db, lapKulcs(lapTabla(ctx), recno), cel, ctx.mIdoszak);
    });
}

} // namespace

bool Mdosts1Click(Context& ctx, QWidget* lapok, uint32_t recno) {
    if (recno == 0)
        return false;
    const dbf::RecordView row = lapTabla(ctx).record(recno);
    // The sheet's ELKULDVE and IDOSZAK, the current period and today decide whether the sheet may
    // be modified; a refusal is returned as its message text.
    const auto refusal = modositas::tiltas(row.text(row.schema().indexOf(u"ELKULDVE")),
                                           row.text(row.schema().indexOf(u"IDOSZAK")), ctx.mIdoszak, appclock::today());
    if (refusal) {
        ui::error(*refusal);
        return false;
    }
    const auto lap = betolt(ctx, recno, betoltes::Cel::Modosit);
    // If loading fails, the form is not opened and the command reports no change.
    return lap && urlap(ctx, lapok, *lap);
}

bool Megtekints1Click(Context& ctx, QWidget* lapok, uint32_t recno) {
    if (recno == 0)
        return false;
    if (const auto lap = betolt(ctx, recno, betoltes::Cel::Megtekint))
        urlap(ctx, lapok, *lap);
    // Viewing never changes the tables, so this command always reports no change.
    return false;
}

bool Trls1Click(Context& ctx, QWidget*, uint32_t recno) {
    if (recno == 0)
        return false;
    // Any outcome other than Semmi counts as a change, so the window reloads.
    return torles::Trls(*ctx.db, lapKulcs(lapTabla(ctx), recno), appclock::today()) != torles::Eredmeny::Semmi;
}

bool talakt1Click(Context& ctx, QWidget*, uint32_t recno) {
    if (recno == 0)
        return false;
    return atalakitas::talakt(ctx, lapKulcs(lapTabla(ctx), recno), appclock::today());
}

bool Lezrs1Click(Context& ctx, QWidget* lapok, uint32_t recno) {
    if (recno == 0)
        return false;
    const LapKulcs key = lapKulcs(lapTabla(ctx), recno);
    const auto lkezd =
        sqlhelp::guarded(std::optional<QString>(), [&] { return std::optional(lezaras::lkezd(*ctx.db, key)); });
    if (!lkezd)
        return false;
    Tleido leido(*ctx.db, key, *lkezd, lapok);
    leido.exec();
    // Only an actual closing reports a change.
    return leido.lezarva();
}

bool Kvetkezrszszmla1Click(Context& ctx, QWidget* lapok, LapKulcs* mentett) {
    // The permission check comes before any table work or window.
    if (!reszszamla::kovetkezoEngedett(ctx.mIdoszak))
        return false;
    return sqlhelp::guarded(false, [&] {
        // The heading is read before the filter is swapped.
        const QString fejlec = partFejlec(*ctx.db);
        // The narrowed filter stays in place only while the list window is open; it is restored on
        // leaving the lambda, before guarded returns.
        SzuroCsere szuro(lapTabla(ctx));
        szuro.set(reszszamla::folytathatok(szuro.kept(), szuro.keptParams(), ctx.mIdoszak));
        Treszlap reszlap(ctx, lapok);
        reszlap.setWindowTitle(fejlec + QStringLiteral(" választható részszámlái"));
        reszlap.exec();
        // `mentett` is written only on save, so the caller's key is meaningful only when true is
        // returned.
        if (reszlap.mentve() && mentett)
            *mentett = reszlap.mentett();
        return reszlap.mentve();
    });
}

bool Rszszmlafelolds1Click(Context& ctx, QWidget* lapok) {
    return sqlhelp::guarded(false, [&] {
        // The latest close record and the current period decide whether releasing is allowed. This
        // runs inside guarded because reading ZARAS can throw.
        if (!reszszamla::feloldasEngedett(utolsoZaras(*ctx.db), ctx.mIdoszak))
            return false;
        const QString fejlec = partFejlec(*ctx.db);
        SzuroCsere szuro(lapTabla(ctx));
        szuro.set(reszszamla::feloldhatok(szuro.kept(), szuro.keptParams()));
        // After narrowing, an empty LAP means there is no first partial invoice to release, so the
        // list is not opened.
        if (lapTabla(ctx).isEmpty()) {
            ui::error(QStringLiteral("Nincs javítható első részszámla!"));
            return false;
        }
        Tjavit javit(ctx, lapok);
        javit.setWindowTitle(fejlec + QStringLiteral(" javítható első részszámlái"));
        javit.exec();
        return javit.javitva();
    });
}

} // namespace lapmuvelet
