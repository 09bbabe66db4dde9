/*
 * Runs the whole-sheet check of the save in two phases: the required-field table first, and the
 * individual rules only when that table is clean. In phase 2 every rule runs even after one has
 * failed; each shows its own messages, and the shared ok flag can only turn false, so the user
 * sees every problem in one pass. Database lookups go through sqlhelp::guarded with false as the
 * fallback, so a lookup that yields that fallback fails its rule.
 */
#include "lapell.h"

#include "oldal1.h"
#include "oldal2.h"
#include "oldal3.h"
#include "sqlhelp.h"
#include "torzs.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"

namespace lapell {

using lapadat::Lap;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

bool from2016(const Lap& lap) {
    return lap.m_idosz >= QLatin1String("2016.01");
}

// zkodell and the BNOTORZS lookup of one diagnosis field.
bool diagnosis(Context& ctx, const Lap& lap, oldal1::Bno which) {
    // The field table gives the code member and the code type, so one helper serves every
    // diagnosis; the code check and the lookup both run, and each can show its own message.
    const oldal1::BnoMezo& f = oldal1::bnoMezo(which);
    const QString& code = lap.*f.kod;
    bool ok = kozos::zkodell(code, f.tipus);
    const bool known = sqlhelp::guarded(false, [&] { return torzs::bnoNev(*ctx.db, code).has_value(); });
    if (!known) {
        ui::error(s(f.nincs));
        ok = false;
    }
    return ok;
}

} // namespace

QString kotelezoHianyzik(const Lap& lap) {
    const bool p2016 = from2016(lap);
    // The 2016-only fields are due only from 2016.01; a date field counts as blank when only its
    // dots are filled.
    const struct {
        const QString* value;
        bool due;
        bool date;
        const char* line;
    } fields[] = {
        {&lap.m_taj, true, false, "TAJ szám"},
        {&lap.m_aztip, p2016, false, "Azonosító típus"},
        {&lap.m_nev, true, false, "Beteg neve"},
        {&lap.m_kozigkod, true, false, "Közigazgatási kód"},
        {&lap.m_cim2, true, false, "Beteg címe"},
        {&lap.m_szido, true, true, "Beteg születési ideje"},
        {&lap.m_terkat, p2016, false, "Térítési kategória"},
        {&lap.m_allp, p2016, false, "Állampolgárság"},
        {&lap.m_alapb, true, false, "Alapbetegség"},
        {&lap.m_fodiag, true, false, "Fődiagnózis"},
        {&lap.m_eorv, true, false, "Elrendelő orvos pecsétszáma"},
        {&lap.m_elrend, true, true, "Elrendelés ideje"},
        {&lap.m_szakvet, true, true, "Szakápolásba vétel ideje"},
        {&lap.m_gyak, true, false, "Gyakoriság szövege"},
        {&lap.m_elszam, true, false, "Folyamatos elrendelés száma"},
        {&lap.Etev, true, false, "Elrendelt tevékenységek"},
        {&lap.m_elviz, true, false, "Elrendelt vizitek száma"},
    };
    QString lines;
    for (const auto& f : fields) {
        const bool blank = f.date ? lapadat::uresDatum(*f.value) : kozos::ures(*f.value);
        // Each missing field adds its label and a carriage return, so the message lists the fields
        // one per line.
        if (f.due && blank)
            lines += s(f.line) + u'\r';
    }
    return lines;
}

bool lapell(Context& ctx, Lap& lap) {
    const QString missing = kotelezoHianyzik(lap);
    if (!missing.isEmpty()) {
        ui::error(s("A következő mezők kitöltése kötelező:\r") + missing);
        return false;
    }
    const QString& period = ctx.mIdoszak;
    bool ok = true;
    // Once false, ok stays false; the check in the argument has already run and shown its
    // messages.
    const auto rule = [&ok](bool passed) { ok = passed && ok; };

    // An invalid TAJ number is refused only when the identifier type is "1".
    if (!kozos::tajjo(lap.m_taj) && lap.m_aztip.trimmed() == QLatin1String("1")) {
        ui::error(s("Nem létező TAJ szám!"));
        ok = false;
    }
    if (lap.bnem != 0 && lap.bnem != 1) {
        ui::error(s("A nem csak nő, vagy férfi lehet!"));
        ok = false;
    }
    // An unknown settlement shows a warning rather than an error, but it still fails the check.
    if (!sqlhelp::guarded(false, [&] { return torzs::helynev(*ctx.db, lap.m_kozigkod).has_value(); })) {
        ui::warning(s("Nincs ilyen település"));
        ok = false;
    }
    rule(kozos::datumell(lap.m_szido, period));
    // The inpatient date and days are checked only when the inpatient diagnosis is filled, the
    // same condition under which the save stores them.
    if (!kozos::ures(lap.m_fekvd)) {
        rule(diagnosis(ctx, lap, oldal1::Bno::Fekvd));
        if (lapadat::uresDatum(lap.m_fekdat)) {
            ui::error(s("A fekvőbeteg-intézeti diagnózis ki van töltve, a dátumot is ki kell tölteni!"));
            ok = false;
        } else {
            rule(kozos::datumell96(lap.m_fekdat, period));
        }
        // A new sheet's days field holds "0", so it must be changed once an inpatient diagnosis is
        // given.
        const auto days = lapadat::egesz(lap.m_fapnap);
        if (!days) {
            ui::error(s("Csak szám írható a mezőbe!"));
            ok = false;
        } else if (*days == 0) {
            ui::error(s("A fekvőbeteg-intézeti diagnózis ki van töltve, a napot is ki kell tölteni!"));
            ok = false;
        }
    }
    rule(diagnosis(ctx, lap, oldal1::Bno::Alapb));
    rule(diagnosis(ctx, lap, oldal1::Bno::Fodiag));
    // The basic and main diagnoses are required in phase 1 and always checked; the two optional
    // ones only when filled.
    if (!kozos::ures(lap.m_kiserd))
        rule(diagnosis(ctx, lap, oldal1::Bno::Kiserd));
    if (!kozos::ures(lap.m_ellatd))
        rule(diagnosis(ctx, lap, oldal1::Bno::Ellatd));
    if (!kozos::ures(lap.m_eorv) && kozos::ures(lap.orv1)) {
        ui::error(s("Nincs az elrendelő orvos neve kitöltve!"));
        ok = false;
    }
    if (!kozos::ures(lap.m_jorv) && kozos::ures(lap.orv2)) {
        ui::error(s("Nincs a javaslatot tevő orvos neve kitöltve!"));
        ok = false;
    }

    rule(kozos::datumell96(lap.m_elrend, period));
    // The start of care is stored as a date: an impossible one is refused before it reaches a query.
    const bool startValid = kozos::datumell96(lap.m_szakvet, period);
    rule(startValid);
    if (startValid)
        rule(oldal2::szakvetell(ctx, lap));
    rule(oldal2::vizszamell(lap.m_elviz, oldal2::Vizit::Rendelt));
    const auto order = lapadat::egesz(lap.m_elszam);
    // A text that is not a number raises no message here; only zero is refused, and that includes
    // the new-sheet default "0".
    if (order && *order == 0) {
        ui::error(s("A folyamatos elrendelés nem lehet 0!"));
        ok = false;
    }

    // Runs before the accounted-visits check, and the save writes m_elszam as this check leaves
    // it.
    rule(oldal2::elrendell(ctx, lap, false));
    rule(oldal2::vizszamell(lap.m_elszviz, oldal2::Vizit::Elszamolt));
    rule(oldal2::lezarell1(lap.m_lezdat, lap.m_szakvet, lap.m_idosz));

    const auto permission = lapadat::egesz(lap.m_engszam);
    if (!permission) {
        ui::error(s("Csak szám lehet az engedélyszám!"));
        ok = false;
    } else if (*permission == 0) {
        rule(oldal2::engszamell(ctx, lap));
    }

    rule(oldal2::engdatell(ctx, lap));
    rule(oldal2::onkepell(lap.CB2, 0));
    // The grid check runs last, and the visit count it leaves in vizitdb is what the save writes
    // to SZVIZ.
    rule(oldal3::napokell(ctx, lap));
    return ok;
}

} // namespace lapell
