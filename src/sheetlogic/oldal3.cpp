/*
 * Page-3 checks on the visit rows: each day 1 to tnap has a Nap with care type ellt, activity
 * tevk, nurse aptaj and date apdat. The field exits check one row or walk all rows. napokell is
 * the whole-page check: it applies every rule to every filled row without stopping, counts the
 * visits, and tallies them per nurse against the capacity table. It also checks the row dates
 * against care start and closing. Visit counts are held to vizitell's limits, using the page-2
 * ordered and accounted numbers. Overlaps with visit days of the patient's other sheets come from
 * atfedell's query on LAP and LAPB.
 */
#include "oldal3.h"

#include "kapacitas.h"
#include "kodlistak.h"
#include "oldal2.h"
#include "sqlhelp.h"
#include "torzs.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "sql/database.h"

namespace oldal3 {

using lapadat::Lap;
using lapadat::Nap;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Row control name, for example "ellt" and 3 give "ellt3".
QString control(const char* prefix, int day) {
    return QString::fromLatin1(prefix) + QString::number(day);
}

bool careType(const QString& ellt) {
    return kozos::benne(ellt.trimmed(), QStringLiteral("2456"));
}

// A special-care row makes napokell pass jel 9 to onkepell.
bool special(const QString& ellt) {
    return kozos::benne(ellt.trimmed(), QStringLiteral("456"));
}

// The activity must be listed on the sheet (a substring of Etev, as the activities dialog builds it) and,
// when it may stand alone at all, be a code of the period's list: "45" hides in "4 5" but names nothing.
bool listed(const QString& code, const Lap& lap, const QString& period) {
    return lap.Etev.contains(code) && (!fotevell(code) || kodlistak::listan(code, period));
}

// From period "2009.09" on, an activity starting with 9 is refused.
bool nineFrom2009(const QString& code, const QString& period) {
    return period >= QLatin1String("2009.09") && code.startsWith(u'9');
}

enum class Activity { Ok, NurseWith11, SpecialWithout11 };
// Care type "2" must not have activity 11, while any type above "2" in text order must have it.
// For example type "4" with activity "12" gives SpecialWithout11.
Activity activityForCare(const Nap& n) {
    const QString type = n.ellt.trimmed();
    const QString code = n.tevk.trimmed();
    if (type == QLatin1String("2") && code == QLatin1String("11"))
        return Activity::NurseWith11;
    if (type > QLatin1String("2") && code != QLatin1String("11"))
        return Activity::SpecialWithout11;
    return Activity::Ok;
}

void activityMessage(Activity a) {
    if (a == Activity::NurseWith11)
        ui::error(s("A tevékenység kódja szakápolásnál nem lehet 11!"));
    else if (a == Activity::SpecialWithout11)
        ui::error(s("A tevékenység kódja szakirányú ellátásnál csak 11 lehet!"));
}

void limitMessage() {
    ui::error(s("A vizitek száma nem lehet több 14-nél, és az elrendelt viziteknél!"));
}

// vizitell over the texts of m_elviz and m_elszviz; a text that is no number fails with its message.
bool visitLimit(int visits, const Lap& lap) {
    const auto ordered = lapadat::egesz(lap.m_elviz);
    const auto accounted = lapadat::egesz(lap.m_elszviz);
    if (!ordered || !accounted) {
        ui::error(s("Csak szám írható a mezőbe!"));
        return false;
    }
    if (vizitell(visits, *ordered, *accounted))
        return true;
    limitMessage();
    return false;
}

} // namespace

// Visits on this sheet plus those accounted earlier must fit within both the ordered number and
// 14. With 10 ordered and 4 accounted, 6 visits pass and 7 fail.
bool vizitell(int count, int ordered, int accounted) {
    return count + accounted <= ordered && count + accounted <= 14;
}

// The code must start with a digit and may not be "3", "8" or "9" alone. "38" passes; an empty
// code fails.
bool fotevell(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty() || c[0] < u'0' || c[0] > u'9')
        return false;
    return c != QLatin1String("3") && c != QLatin1String("8") && c != QLatin1String("9");
}

// True when no other sheet of the patient, other than a cancellation ("S"), has a visit on this
// date. A modified sheet excludes its own rows by full key. A failed query counts as an overlap.
bool atfedell(Context& ctx, const Lap& lap, const QString& date) {
    const bool modify = lap.mod == lapadat::Mod::Modosit;
    return sqlhelp::guarded(false, [&] {
        // A cancelled sheet's visits are no longer the provider's: their days may be recorded again.
        sql::Query q(*ctx.db, QStringLiteral("select b.apdatum from lap a, lapb b where a.taj=?1 and b.apdatum=?2 and "
                                             "a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak and "
                                             "coalesce(a.modtipus,'')<>'S'") +
                                  (modify ? QStringLiteral(" and not (b.sorsz=?3 and b.resz is ?4 and b.idoszak=?5)")
                                          : QString()) +
                                  QStringLiteral(" limit 1"));
        q.bind(1, lap.m_taj.trimmed()).bind(2, date);
        if (modify)
            q.bind(3, lap.usorsz).bind(4, sqlhelp::text(lap.uresz)).bind(5, lap.m_idosz);
        return !(q.next() && !q.isNull(QStringLiteral("apdatum")));
    });
}

// A date before care start clears that row's type and stops at once. An unknown type only marks
// the row, and the walk goes on, so the last such row gets the focus.
Kilepes elltExit(Lap& lap) {
    Kilepes result;
    for (int d = 1; d <= lap.tnap; ++d) {
        Nap& n = lap.nap(d);
        if (kozos::ures(n.ellt))
            continue;
        if (n.apdat < lap.m_szakvet) {
            ui::error(s("Az ápolás dátuma nem lehet kisebb a szakápolásba vételnél!"));
            n.ellt.clear();
            return Kilepes::hiba(control("ellt", d));
        }
        if (!careType(n.ellt)) {
            ui::error(s("Csak 2,4,5,6 írható a mezőbe!"));
            result = Kilepes::hiba(control("ellt", d));
        }
    }
    return result;
}

// The three rules are checked independently, so one code can show several messages; any failure
// names this row's tevk.
Kilepes tevkExit(Context& ctx, const Lap& lap, int day) {
    const QString code = lap.nap(day).tevk.trimmed();
    if (code.isEmpty())
        return {};
    Kilepes result;
    const Kilepes failed = Kilepes::hiba(control("tevk", day));
    if (!listed(code, lap, ctx.mIdoszak)) {
        ui::error(s("A fő tevékenység nem szerepel a felsorolt tevékenységek között!"));
        result = failed;
    }
    if (!fotevell(code)) {
        ui::error(s("A fô tevékenység kódnál a %1 nem állhat egyedül").arg(lap.nap(day).tevk));
        result = failed;
    }
    if (nineFrom2009(code, ctx.mIdoszak)) {
        ui::error(s("A fô tevékenység nem lehet 9-es"));
        result = failed;
    }
    return result;
}

// Stops at the first unknown nurse or half-filled row. masol is set when the row being left is
// complete. The count of complete rows is stored in vszam even when the visit limit then fails.
ApolKilepes aptajExit(Context& ctx, Lap& lap, int day) {
    return sqlhelp::guarded(ApolKilepes{Kilepes::hiba()}, [&] {
        ApolKilepes out;
        int visits = 0;
        for (int d = 1; d <= lap.tnap; ++d) {
            const Nap& n = lap.nap(d);
            if (!kozos::ures(n.aptaj) && !torzs::apolo(*ctx.db, n.aptaj)) {
                ui::error(s("Nem szerepel az ápoló a törzsben!"));
                return ApolKilepes{Kilepes::hiba(control("aptaj", d))};
            }
            if (n.teljes()) {
                const Activity a = activityForCare(n);
                if (a != Activity::Ok) {
                    activityMessage(a);
                    return ApolKilepes{Kilepes::hiba(control("tevk", d))};
                }
                ++visits;
                if (d == day)
                    out.masol = true;
            } else if (!n.ures()) {
                ui::error(s("A %1. napi adatokat ki kell tölteni!").arg(d));
                return ApolKilepes{Kilepes::hiba(control("ellt", d))};
            }
        }
        lap.vszam = visits;
        if (!visitLimit(visits, lap))
            out.kilepes.ok = false;
        return out;
    });
}

bool napokell(Context& ctx, Lap& lap) {
    bool ok = true;
    QString first, last;
    int visits = 0;
    int specialMark = 0;
    QString overloaded;
    // No table means the count could not be built; rows are still checked, but nothing is tallied
    // per nurse.
    std::optional<kapacitas::Tabla> capacity = kapacitas::kapacnez(*ctx.db, lap);
    if (!capacity)
        ok = false; // the count could not be built: its message is shown, the sheet is not saved
    const bool rowsOk = sqlhelp::guarded(false, [&] {
        for (int d = 1; d <= lap.tnap; ++d) {
            const Nap& n = lap.nap(d);
            if (!kozos::ures(n.aptaj) && !torzs::apolo(*ctx.db, n.aptaj)) {
                ui::error(s("Nem szerepel az %1 ápoló a törzsben!").arg(n.aptaj));
                ok = false;
            }
            if (n.ures())
                continue;
            if (!n.teljes()) {
                ui::error(s("A %1. napi adatokat ki kell tölteni!").arg(d));
                ok = false;
                continue;
            }
            // First and last visit dates are taken over complete rows only, by text comparison.
            if (first.isEmpty() || n.apdat < first)
                first = n.apdat;
            if (n.apdat > last)
                last = n.apdat;
            if (capacity) {
                // A nurse missing from the table is not counted. An overload only warns, naming
                // the last nurse found over the limit, and does not fail the page.
                if (kapacitas::Sor* nurse = capacity->keres(n.aptaj.trimmed())) {
                    ++nurse->vizitdb;
                    if (nurse->tullepve())
                        overloaded = nurse->taj;
                }
            }
            const QString code = n.tevk.trimmed();
            const Activity a = activityForCare(n);
            if (a != Activity::Ok) {
                activityMessage(a);
                ok = false;
            }
            // Activity 11 on a nursing row already has its message, so the list check is skipped
            // for it.
            if (a != Activity::NurseWith11 && !listed(code, lap, ctx.mIdoszak)) {
                ui::error(s("A fő tevékenység nem szerepel a felsorolt tevékenységek között!"));
                ok = false;
            }
            if (!fotevell(code)) {
                ui::error(s("A fô tevékenység kódnál a %1 nem állhat egyedül").arg(n.tevk));
                ok = false;
            }
            if (nineFrom2009(code, ctx.mIdoszak)) {
                ui::error(s("A fô tevékenység nem lehet 9-es"));
                ok = false;
            }
            if (!careType(n.ellt)) {
                ui::error(s("Csak 2,4,5,6 írható a mezőbe!"));
                ok = false;
            }
            if (special(n.ellt))
                specialMark = 9;
            if (!atfedell(ctx, lap, n.apdat)) {
                ui::error(s("Az ápolás dátuma %1 időben átfed egy másik teljesítést").arg(n.apdat));
                ok = false;
            }
            ++visits;
        }
        // A database failure ends the walk early and fails the page through rowsOk.
        return true;
    });
    if (!rowsOk)
        ok = false;
    if (lap.m_szakvet > first) {
        ui::error(s("Az ápolás dátuma nem lehet kisebb a szakápolásba vételnél!"));
        ok = false;
    }
    if (!lapadat::uresDatum(lap.m_lezdat) && lap.m_lezdat < last) {
        ui::error(s("Az ápolás dátuma nem lehet nagyobb az ápolási eset lezárásánál !"));
        ok = false;
    }
    if (!visitLimit(visits, lap))
        ok = false;
    if (!oldal2::onkepell(lap.CB2, specialMark))
        ok = false;
    if (!overloaded.isEmpty())
        ui::warning(s("Dolgozói kapacitás túllépés a %1 TAJ számú dolgozónál!").arg(overloaded));
    // The count is stored whether or not the page passed.
    lap.vizitdb = visits;
    return ok;
}

} // namespace oldal3
