/*
 * Field-exit checks for page 1 of the entry form. Each function reads the sheet's fields, may look
 * a value up in the master tables through ctx.db, shows its own message and may fill or clear
 * fields. Each returns a Kilepes that passes, fails naming the control that keeps the focus, or
 * moves the focus to a named control. m_tajExit sets betf when the patient is found in BETEG. The
 * sex, name, address, settlement and birth-date exits then pass unchecked, so the TAJ exit has to
 * run before them. All five diagnosis fields share bnoExit, driven by the bnoMezo table through
 * member pointers.
 */
#include "oldal1.h"

#include "azonosito.h"
#include "sqlhelp.h"
#include "torzs.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"

namespace oldal1 {

using lapadat::Lap;

namespace {

// Message literals are UTF-8 in the source; control names are plain ASCII, which is why they go
// through fromLatin1.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A failure carries the control name, so the form keeps the focus on that field.
Kilepes required(const QString& text, const char* field) {
    return kozos::kotelezo(text) ? Kilepes{} : Kilepes::hiba(QString::fromLatin1(field));
}

} // namespace

// Only identifier type "0" on a new sheet (Mod::Uj) generates a TAJ, from the provider code
// ctx.ellsz; a recorded sheet keeps the identifier it has.
Kilepes m_aztipExit(Context& ctx, Lap& lap) {
    // A generated identifier belongs to a new patient of a new sheet; a recorded sheet keeps its patient.
    if (lap.m_aztip.trimmed() != QLatin1String("0") || lap.mod != lapadat::Mod::Uj)
        return {};
    // If the generation fails, the exit fails without naming a control.
    return sqlhelp::guarded(Kilepes::hiba(), [&] {
        lap.m_taj = azonosito::generalt(*ctx.db, ctx.ellsz);
        return Kilepes{};
    });
}

Kilepes m_tajExit(Context& ctx, Lap& lap) {
    // Cleared on every exit of this field, so a patient found for an earlier TAJ does not leave
    // the later fields unchecked after the TAJ is changed.
    lap.betf = false;
    // The check digit is enforced only for type "1"; other identifier types accept any non-empty
    // value.
    if (!kozos::tajjo(lap.m_taj) && lap.m_aztip.trimmed() == QLatin1String("1")) {
        ui::error(s("Nem létező TAJ szám!"));
        return Kilepes::hiba();
    }
    if (!kozos::kotelezo(lap.m_taj))
        return Kilepes::hiba(QStringLiteral("m_taj"));
    return sqlhelp::guarded(Kilepes::hiba(), [&] {
        // When no patient is found, the typed fields stay, betf stays false, and the later exits
        // check them.
        const auto b = torzs::beteg(*ctx.db, lap.m_taj);
        if (b) {
            lap.m_nev = b->nev;
            lap.m_kozigkod = b->kozigkod;
            lap.m_cim1 = b->cime1;
            lap.m_cim2 = b->cime2;
            lap.m_aztip = b->aztip;
            lap.m_szh = b->szulh;
            lap.m_szido = b->szuli;
            // "F" gives 0, "N" gives 1, anything else -1; bnemExit lets -1 through while betf is
            // set.
            lap.bnem = b->neme == QLatin1String("F") ? 0 : b->neme == QLatin1String("N") ? 1 : -1;
            lap.betf = true;
        }
        return Kilepes{};
    });
}

Kilepes bnemExit(const Lap& lap) {
    if (lap.betf || lap.bnem == 0 || lap.bnem == 1)
        return {};
    ui::error(s("A nem csak nő, vagy férfi lehet!"));
    return Kilepes::hiba(QStringLiteral("bnem"));
}

Kilepes m_nevExit(const Lap& lap) {
    return lap.betf ? Kilepes{} : required(lap.m_nev, "m_nev");
}

Kilepes m_cim2Exit(const Lap& lap) {
    return lap.betf ? Kilepes{} : required(lap.m_cim2, "m_cim2");
}

// An empty code skips the lookup and is refused like an unknown code. A known code writes the
// settlement name into m_cim1 and sends the focus on to m_cim2.
Kilepes m_kozigkodExit(Context& ctx, Lap& lap) {
    if (lap.betf)
        return {};
    return sqlhelp::guarded(Kilepes::hiba(), [&] {
        const auto name = kozos::ures(lap.m_kozigkod) ? std::nullopt : torzs::helynev(*ctx.db, lap.m_kozigkod);
        if (!name) {
            ui::warning(s("Nincs ilyen település"));
            return Kilepes::hiba(QStringLiteral("m_kozigkod"));
        }
        lap.m_cim1 = *name;
        return Kilepes::tovabb(QStringLiteral("m_cim2"));
    });
}

// datumell shows any message itself; this exit only keeps the focus on the field.
Kilepes m_szidoExit(Context& ctx, const Lap& lap) {
    if (lap.betf || kozos::datumell(lap.m_szido, ctx.mIdoszak))
        return {};
    return Kilepes::hiba(QStringLiteral("m_szido"));
}

// Indexed by int(which), so the rows must follow the order of the Bno enumerators. For example
// Bno::Fodiag is 3: m_fodiag, Z-code kind 3, required, label bno4.
const BnoMezo& bnoMezo(Bno which) {
    static const BnoMezo fields[] = {
        {"m_fekvd", 1, false, &Lap::m_fekvd, &Lap::bno1, "Nincs a Fekvőbeteg-intézeti ápolás diagnózisa a törzsben!"},
        {"m_alapb", 5, true, &Lap::m_alapb, &Lap::bno2, "Nincs az Alapbetegség diagnózisa a törzsben!"},
        {"m_kiserd", 4, false, &Lap::m_kiserd, &Lap::bno3, "Nincs a Kísérő betegség diagnózisa a törzsben!"},
        {"m_fodiag", 3, true, &Lap::m_fodiag, &Lap::bno4, "Nincs a Szakápolást indokló fődiagnózis a törzsben!"},
        {"m_ellatd", 6, false, &Lap::m_ellatd, &Lap::bno5, "Nincs az Ellátást befolyásoló diagnózis a törzsben!"},
    };
    return fields[int(which)];
}

Kilepes bnoExit(Context& ctx, Lap& lap, Bno which) {
    const BnoMezo& f = bnoMezo(which);
    const QString field = QString::fromLatin1(f.nev);
    const QString& code = lap.*f.kod;
    // An empty optional code clears its name label, so no name of an earlier code stays on the
    // form.
    if (kozos::ures(code)) {
        if (f.kotelezo)
            return required(code, f.nev);
        (lap.*f.cimke).clear();
        return {};
    }
    // The Z-code rule of the field's kind runs before the master lookup, so a badly formed code
    // never reaches the database.
    if (!kozos::zkodell(code, f.tipus))
        return Kilepes::hiba(field);
    return sqlhelp::guarded(Kilepes::hiba(field), [&] {
        const auto name = torzs::bnoNev(*ctx.db, code);
        if (!name) {
            ui::error(s("Nincs a BNO kód a törzsben!"));
            return Kilepes::hiba(field);
        }
        lap.*f.cimke = *name;
        return Kilepes{};
    });
}

// Diagnosis and date go together. A diagnosis without a date fails, a date without a diagnosis is
// cleared and the focus skips to m_fapnap, and a date that is present must pass datumell96 against
// the period.
Kilepes m_fekdatExit(Context& ctx, Lap& lap) {
    const bool noDiagnosis = kozos::ures(lap.m_fekvd);
    const bool noDate = lapadat::uresDatum(lap.m_fekdat);
    if (!noDiagnosis && noDate) {
        ui::error(s("A fekvőbeteg-intézeti diagnózis ki van töltve, a dátumot is ki kell tölteni!"));
        return Kilepes::hiba(QStringLiteral("m_fekdat"));
    }
    if (!noDate && noDiagnosis) {
        ui::error(s("A fekvőbeteg-intézeti diagnózis nincs kitöltve, a dátum üresen marad!"));
        lap.m_fekdat.clear();
        return Kilepes::tovabb(QStringLiteral("m_fapnap"));
    }
    if (!noDate && !kozos::datumell96(lap.m_fekdat, ctx.mIdoszak))
        return Kilepes::hiba(QStringLiteral("m_fekdat"));
    return {};
}

// Same pairing for the days. With m_fekvd empty and "5" typed, the message shows, the field
// becomes "0" and the focus goes to m_alapb.
Kilepes m_fapnapExit(Lap& lap) {
    const auto days = lapadat::egesz(lap.m_fapnap);
    if (!days) {
        ui::error(s("Csak szám írható a mezőbe!"));
        return Kilepes::hiba(QStringLiteral("m_fapnap"));
    }
    const bool noDiagnosis = kozos::ures(lap.m_fekvd);
    if (!noDiagnosis && *days == 0) {
        ui::error(s("A fekvőbeteg-intézeti diagnózis ki van töltve, a napot is ki kell tölteni!"));
        return Kilepes::hiba(QStringLiteral("m_fapnap"));
    }
    if (*days != 0 && noDiagnosis) {
        ui::error(s("A fekvőbeteg-intézeti diagnózis nincs kitöltve, a nap üresen marad!"));
        lap.m_fapnap = QStringLiteral("0");
        return Kilepes::tovabb(QStringLiteral("m_alapb"));
    }
    return {};
}

// An unknown doctor is not an error: the focus goes to orv1 so the name can be typed. A known one
// fills orv1 and skips to m_jorv.
Kilepes m_eorvExit(Context& ctx, Lap& lap) {
    if (!kozos::kotelezo(lap.m_eorv))
        return Kilepes::hiba(QStringLiteral("m_eorv"));
    return sqlhelp::guarded(Kilepes::hiba(), [&] {
        const auto name = torzs::orvosNev(*ctx.db, lap.m_eorv);
        if (!name)
            return Kilepes::tovabb(QStringLiteral("orv1")); // a new doctor: the user types the name
        lap.orv1 = *name;
        return Kilepes::tovabb(QStringLiteral("m_jorv"));
    });
}

Kilepes orv1Exit(const Lap& lap) {
    return required(lap.orv1, "orv1");
}

// The second doctor is optional; an empty code clears its name.
Kilepes m_jorvExit(Context& ctx, Lap& lap) {
    if (kozos::ures(lap.m_jorv)) {
        lap.orv2.clear();
        return {};
    }
    return sqlhelp::guarded(Kilepes::hiba(), [&] {
        const auto name = torzs::orvosNev(*ctx.db, lap.m_jorv);
        if (!name)
            return Kilepes::tovabb(QStringLiteral("orv2"));
        lap.orv2 = *name;
        return Kilepes{};
    });
}

// The second argument names the page-2 tab that must be shown along with the m_elrend control.
Kilepes orv2Exit() {
    return Kilepes::tovabb(QStringLiteral("m_elrend"), QStringLiteral("TS2"));
}

} // namespace oldal1
