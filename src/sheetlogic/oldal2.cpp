/*
 * Page-2 checks (order, start of care, visit counts, closing, permission) are boolean functions
 * that show their own messages. The field exits wrap them into a Kilepes naming the field. Checks
 * against history query the patient's other sheets in LAP joined to LAPB or ELREND on sorsz, resz
 * and idoszak. They use "is" for resz so that a null partial letter matches a null one, and leave
 * out the edited sheet by its key. These queries run only when elozoLapok holds. Dates are
 * "YYYY.MM.DD" texts and periods "YYYY.MM" texts, so text order is date order.
 */
#include "oldal2.h"

#include "sqlhelp.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "sql/database.h"

#include <QDate>

namespace oldal2 {

using lapadat::Lap;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void csakSzam() {
    ui::error(s("Csak szám írható a mezőbe!"));
}

// "YYYY.MM" of the month before a date "YYYY.MM.DD".
QString elozoHonap(const QString& date) {
    // The day is set to 1 before subtracting, so the month never gets clamped. "2010.01.15"
    // becomes 2010-01-01, then "2009.12". An unparsable text gives an invalid QDate, whose
    // toString is empty.
    const QDate d(date.left(4).toInt(), date.mid(5, 2).toInt(), 1);
    return d.addMonths(-1).toString(QStringLiteral("yyyy.MM"));
}

} // namespace

// For example partial letter "B", or period "2010.01" with any letter, gives false.
bool elozoLapok(const Lap& lap) {
    const QString letter = lap.uresz.trimmed();
    return (letter.isEmpty() || letter == QLatin1String("A")) && lap.m_idosz.mid(5, 2) != QLatin1String("01");
}

bool szakvetell(Context& ctx, const Lap& lap) {
    bool ok = true;
    // A failure here does not stop the overlap query, so both messages can appear for one entry.
    if (lap.m_szakvet < lap.m_elrend) {
        ui::error(s("Nem lehet a szakápolásba vétel kezdete régebbi, mint az elrendelés!"));
        ok = false;
    }
    if (!elozoLapok(lap))
        return ok;
    return sqlhelp::guarded(false, [&] {
        // The inner join with LAPB lists only sheets that have visit rows. Each row gives one
        // other sheet with the span from its first to its last visit date.
        sql::Query q(*ctx.db,
                     QStringLiteral("select a.sorsz,a.resz,a.idoszak,a.taj,c.szakvet,min(b.apdatum) as datumtol,"
                                    "max(b.apdatum) as datumig from lap a, lapb b, elrend c "
                                    "where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak and a.taj=?1 "
                                    "and a.idoszak>?2 and a.sorsz=c.sorsz and a.resz is c.resz and a.idoszak=c.idoszak "
                                    "and not (a.sorsz=?3 and a.resz is ?4 and a.idoszak=?5) "
                                    "group by a.sorsz,a.resz,a.idoszak,a.taj,c.szakvet order by a.idoszak,c.szakvet"));
        // Care start "2010.01.15" binds "2009.12", so sheets of period 2010.01 and later are
        // compared.
        q.bind(1, lap.m_taj.trimmed())
            .bind(2, elozoHonap(lap.m_szakvet))
            .bind(3, lap.usorsz)
            .bind(4, sqlhelp::text(lap.uresz))
            .bind(5, lap.m_idosz);
        while (q.next()) {
            const QString from = q.value(QStringLiteral("datumtol")).toString();
            const QString to = q.value(QStringLiteral("datumig")).toString();
            // Both ends are inclusive. The loop reads every row, so each overlapping sheet shows
            // its message.
            if (from <= lap.m_szakvet && lap.m_szakvet <= to) {
                ui::error(s("A szakápolásba vétel kezdete időben átfedi az előző teljesítést!"));
                ok = false;
            }
        }
        return ok;
    });
}

// Ordered visits must be 1 to 14, accounted visits at most 14.
bool vizszamell(const QString& text, Vizit kind) {
    const auto n = lapadat::egesz(text);
    if (!n) {
        csakSzam();
        return false;
    }
    if (kind == Vizit::Rendelt && (*n > 14 || *n == 0)) {
        ui::error(s("Az elrendelt vizitszám nem lehet több 14-nél és nem lehet 0!"));
        return false;
    }
    if (kind == Vizit::Elszamolt && *n > 14) {
        ui::error(s("Az eddig elszámolt vizitszám nem lehet több 14-nél!"));
        return false;
    }
    return true;
}

// The rows are ordered by period and care start, and the loop keeps the last one, so prev
// describes the latest earlier sheet. The number must be that sheet's plus one unless that sheet
// was closed. With no earlier sheet, elszam stays 0 and only 1 passes. With prev 3, open: 4
// passes; 5 is refused and, from the field, corrected to "4".
bool elrendell(Context& ctx, Lap& lap, bool mezobol) {
    const auto number = lapadat::egesz(lap.m_elszam);
    if (!number) {
        csakSzam();
        return false;
    }
    // January sheets and later partial invoices continue an episode whose history is not asked for.
    if (!elozoLapok(lap))
        return true;
    // On a modified sheet, rows of its own serial number are left out.
    const bool modify = lap.mod == lapadat::Mod::Modosit;
    struct Prev {
        bool ok = false;
        int elszam = 0;
        bool closed = false;
    };
    // The fallback has ok false, so a failed query fails the check; a completed query sets ok
    // through Prev{true}.
    const Prev prev = sqlhelp::guarded(Prev{}, [&] {
        sql::Query q(*ctx.db, QStringLiteral("select a.elszam,a.lezdat,c.szakvet from lap a, elrend c "
                                             "where a.sorsz=c.sorsz and a.resz is c.resz and a.idoszak=c.idoszak "
                                             "and a.taj=?1 and a.idoszak>'1999.06' and ") +
                                  (modify ? QStringLiteral("a.sorsz<>?4 and ") : QString()) +
                                  QStringLiteral("a.idoszak<=?2 and c.szakvet<?3 order by a.idoszak,c.szakvet"));
        q.bind(1, lap.m_taj.trimmed()).bind(2, lap.m_idosz).bind(3, lap.m_szakvet);
        if (modify)
            q.bind(4, lap.usorsz);
        Prev p{true};
        while (q.next()) {
            p.elszam = q.value(0).toInt();
            // The closed state comes from the latest row alone, because each row overwrites it.
            p.closed = !q.isNull(QStringLiteral("lezdat"));
        }
        return p;
    });
    if (!prev.ok)
        return false;
    // After a closed sheet any number passes, and the user may switch a number other than 1 back
    // to 1.
    if (prev.closed || *number == prev.elszam + 1) {
        if (prev.closed && *number != 1 && ui::confirm(s("Előző elszámolási lap lezárt. Kér 1-es elrendelést?")))
            lap.m_elszam = QStringLiteral("1");
        return true;
    }
    ui::error(s("Csak nagyobb lehet az elrendelés száma, mint az előző!"));
    if (mezobol)
        lap.m_elszam = QString::number(prev.elszam + 1);
    return false;
}

// An empty date passes. Otherwise it must be a valid date, not before care start, and its month
// not after the period: "2010.02.03" against "2010.01" fails. Both range messages can show
// together.
bool lezarell1(const QString& mlezd, const QString& mszakv, const QString& midosz) {
    if (lapadat::uresDatum(mlezd))
        return true;
    if (!kozos::datumjo(mlezd)) {
        ui::error(s("Érvénytelen dátum!"));
        return false;
    }
    bool ok = true;
    if (mlezd < mszakv) {
        ui::error(s("Nem lehet a lezárás dátuma kisebb, mint a szakápolásba vétel dátuma!"));
        ok = false;
    }
    if (mlezd.left(7) > midosz) {
        ui::error(s("Nem lehet a lezárás dátuma nagyobb a jelentési időszak végénél!"));
        ok = false;
    }
    return ok;
}

// Only orders above 4 are counted. The patient's other sheets up to this period are summed,
// limited to care starts after the latest closing date. Four sheets of 14 visits make 56 and pass;
// one more visit makes 57 and needs a permission number.
bool engszamell(Context& ctx, const Lap& lap) {
    const auto order = lapadat::egesz(lap.m_elszam);
    if (!order || *order <= 4)
        return true;
    return sqlhelp::guarded(false, [&] {
        sql::Query last(*ctx.db, QStringLiteral("select max(lezdat) as lezdat from lap where taj=?1"));
        last.bind(1, lap.m_taj.trimmed());
        // max() over no closed sheet returns null, which reads as an empty text here.
        const QString lastClose = last.next() ? last.value(0).toString() : QString();
        // Without any closing date every earlier sheet counts: binding an empty bound would drop them all.
        // Serial numbers restart every year, so only the sheet itself is left out, by its whole key.
        sql::Query sum(*ctx.db, QStringLiteral("select sum(a.szviz) as osszviz from lap a, elrend c "
                                               "where a.sorsz=c.sorsz and a.resz is c.resz and a.idoszak=c.idoszak "
                                               "and a.taj=?1 and not (a.sorsz=?2 and a.resz is ?3 and a.idoszak=?4) "
                                               "and a.idoszak<=?4") +
                                    (lastClose.isEmpty() ? QString() : QStringLiteral(" and c.szakvet>?5")));
        sum.bind(1, lap.m_taj.trimmed()).bind(2, lap.usorsz).bind(3, sqlhelp::text(lap.uresz)).bind(4, lap.m_idosz);
        if (!lastClose.isEmpty())
            sum.bind(5, lastClose);
        // A sum over no rows is null and reads as 0.
        const long long total = sum.next() ? sum.value(0).toLongLong() : 0;
        if (total > 56) {
            ui::error(s("A RUK engedélyszámát ki kell tölteni!"));
            return false;
        }
        return true;
    });
}

bool engdatell(Context& ctx, Lap& lap) {
    // The number, not its text: "00" is no permission either. A blank number is stored as 0.
    const bool blankNumber = kozos::ures(lap.m_engszam);
    const auto number = lapadat::egesz(lap.m_engszam);
    const bool none = blankNumber || (number && *number == 0);
    const bool noDate = lapadat::uresDatum(lap.m_engdat);
    if (!none && noDate) {
        ui::error(s("A RUK engedélyszám ki van töltve, a dátumot is ki kell tölteni!"));
        return false;
    }
    if (none && !noDate) {
        ui::warning(s("A RUK engedélyszám nincs kitöltve, a dátum is üres lesz!"));
        lap.m_engdat.clear();
        return true;
    }
    // With both number and date present, the date must pass datumell96; with neither, the check
    // passes.
    return noDate || kozos::datumell96(lap.m_engdat, ctx.mIdoszak);
}

// A negative item means no choice was made. jel 9 forbids the fully self-sufficient item
// kOnellato.
bool onkepell(int item, int jel) {
    if (item < 0) {
        ui::error(s("Az önellátó képességet ki kell tölteni!"));
        return false;
    }
    if (jel == 9 && item == lapadat::kOnellato) {
        ui::error(s("Hibás az önellátó képesség!"));
        return false;
    }
    return true;
}

// --- field exits

namespace {

// A failed check keeps the focus on its field.
Kilepes back(bool ok, const char* field) {
    return ok ? Kilepes{} : Kilepes::hiba(QString::fromLatin1(field));
}

} // namespace

// The && chain stops at the first failure, so only that check's message shows.
Kilepes m_elrendExit(Context& ctx, const Lap& lap) {
    return back(kozos::kotelezo(lap.m_elrend) && kozos::datumell96(lap.m_elrend, ctx.mIdoszak), "m_elrend");
}

Kilepes m_szakvetExit(Context& ctx, const Lap& lap) {
    // An impossible date never reaches the earlier-sheet query.
    return back(kozos::kotelezo(lap.m_szakvet) && kozos::datumell96(lap.m_szakvet, ctx.mIdoszak) &&
                    szakvetell(ctx, lap),
                "m_szakvet");
}

Kilepes m_elvizExit(const Lap& lap) {
    return back(kozos::kotelezo(lap.m_elviz) && vizszamell(lap.m_elviz, Vizit::Rendelt), "m_elviz");
}

Kilepes m_gyakExit(const Lap& lap) {
    return back(kozos::kotelezo(lap.m_gyak), "m_gyak");
}

// 0 is refused here even though elrendell would accept any number after a closed sheet.
Kilepes m_elszamExit(Context& ctx, Lap& lap) {
    if (!kozos::kotelezo(lap.m_elszam))
        return Kilepes::hiba(QStringLiteral("m_elszam"));
    const auto n = lapadat::egesz(lap.m_elszam);
    if (n && *n == 0) {
        ui::error(s("A folyamatos elrendelés nem lehet 0!"));
        return Kilepes::hiba(QStringLiteral("m_elszam"));
    }
    return back(elrendell(ctx, lap, true), "m_elszam");
}

// Ordered 10 with accounted 12 fails with the ordered-visits message.
Kilepes m_elszvizExit(const Lap& lap) {
    const auto accounted = lapadat::egesz(lap.m_elszviz);
    if (!accounted) {
        csakSzam();
        return Kilepes::hiba(QStringLiteral("m_elszviz"));
    }
    Kilepes result = back(vizszamell(lap.m_elszviz, Vizit::Elszamolt), "m_elszviz");
    const auto ordered = lapadat::egesz(lap.m_elviz);
    if (!ordered) {
        csakSzam();
        result.ok = false;
    } else if (*ordered < *accounted) {
        ui::error(s("Nem lehet több az elszámolt vizit, mint az elrendelés!"));
        result.ok = false;
    }
    return result;
}

Kilepes m_lezdatExit(const Lap& lap) {
    return back(lezarell1(lap.m_lezdat, lap.m_szakvet, lap.m_idosz), "m_lezdat");
}

// A non-zero number passes at once; only 0 runs the visit-total check that decides whether a
// number is needed.
Kilepes m_engszamExit(Context& ctx, const Lap& lap) {
    const auto n = lapadat::egesz(lap.m_engszam);
    if (!n) {
        csakSzam();
        return Kilepes::hiba(QStringLiteral("m_engszam"));
    }
    return back(*n != 0 || engszamell(ctx, lap), "m_engszam");
}

Kilepes m_engdatExit(Context& ctx, Lap& lap) {
    return back(engdatell(ctx, lap), "m_engdat");
}

Kilepes EtevExit(const Lap& lap) {
    return back(kozos::kotelezo(lap.Etev), "Etev");
}

// Passing goes on to the first care-type field on the page-3 tab.
Kilepes CB2Exit(const Lap& lap) {
    if (!onkepell(lap.CB2, 0))
        return Kilepes::hiba(QStringLiteral("CB2"));
    return Kilepes::tovabb(QStringLiteral("ellt1"), QStringLiteral("TS3"));
}

} // namespace oldal2
