/*
 * Runs the dispatch without widgets, from the first count to the final message. The steps are:
 * count the marked LAP rows, ask for confirmation, check the provider code and collect the records
 * through kuldadat::gyujt. The whole dispatch is refused when any sheet has a problem. Otherwise
 * the dispatch directory is prepared and the three files are written, then read back against what
 * the database expects; only after that are the sheets marked as sent and the e-report or a copy
 * offered. Each failing step clears the status text and returns false. A Haladas advances the
 * progress bar through six steps and hides it on every way out.
 */
#include "exchange/kuldfolyamat.h"

#include "exchange/kuldadat.h"
#include "exchange/kuldformak.h"
#include "exchange/kuldiras.h"
#include "exchange/kuldjeloles.h"

#include "common/clock.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/error.h"
#include "dbf/record.h"
#include "dbf/table.h"
#include "sheetlogic/sqlhelp.h"
#include "sql/database.h"

#include <QDir>
#include <optional>

namespace kuldes {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Steps of the progress bar: check, three files, read-back, marking.
constexpr int kLepesek = 6;

// Clears the status panel's progress when the dispatch ends early.
class Haladas {
public:
    explicit Haladas(Host& host) : m_host(host) {}
    // Hiding the bar in the destructor covers every early return as well as the normal end.
    ~Haladas() { m_host.progress(0, 0); }
    Haladas(const Haladas&) = delete;
    Haladas& operator=(const Haladas&) = delete;
    // Pre-increment, so the first call shows 1 of 6. The six calls are one for the check, one per
    // written file, one for the read-back and one for the marking.
    void lep() { m_host.progress(++m_done, kLepesek); }

private:
    Host& m_host;
    int m_done = 0;
};

// The sheets carrying a mark ("jeloles is not null"), counted on the rows themselves: a scan through SQL
// would cost more with every year of sheets.
std::optional<int> jeloltLapok(sql::Database& db) {
    // An empty optional, which guarded gives when the count fails, makes kuld stop without any
    // message of its own.
    return sqlhelp::guarded(std::optional<int>(), [&] {
        const dbf::Table& lap = db.table(QStringLiteral("LAP"));
        const int jeloles = lap.schema().require(u"JELOLES");
        int n = 0;
        // Records are numbered from 1 to recordCount inclusive. Any non-blank mark is counted
        // here, not only "*".
        for (uint32_t r = 1; r <= lap.recordCount(); ++r) {
            const dbf::RecordView rec = lap.record(r);
            n += !rec.deleted() && !rec.isBlank(jeloles);
        }
        return std::optional<int>(n);
    });
}

void elutasit(const QStringList& hibak) {
    // At most 20 problems are shown, plus a count of the rest; for example 27 problems give 20
    // lines and a summary naming 7.
    QStringList sorok = hibak.mid(0, 20);
    if (hibak.size() > 20)
        sorok << s("... és még %1 hiba").arg(hibak.size() - 20);
    ui::error(s("A következő lapok nem küldhetők el, ezért adatküldés nem történt:\r") + sorok.join(QLatin1Char('\r')));
}

bool irjaMind(const kuldformak::Formak& formak, const kuldiras::Allomanyok& nevek, const kuldadat::Kuldemeny& k,
              Haladas& haladas) {
    // One header per sheet; the diagnoses of all sheets are flattened in sheet order.
    std::vector<kuldadat::Rekord> fejek, diagnozisok;
    for (const kuldadat::Lap& lap : k.lapok) {
        fejek.push_back(lap.fej);
        diagnozisok.insert(diagnozisok.end(), lap.diagnozisok.begin(), lap.diagnozisok.end());
    }
    // The files are written in a fixed order, header, visit, then diagnosis; each entry pairs a
    // layout with a path and its rows.
    const std::pair<const kuldformak::Forma*, std::pair<QString, const std::vector<kuldadat::Rekord>*>> files[] = {
        {&formak.fej, {nevek.fej, &fejek}},
        {&formak.vizit, {nevek.vizit, &k.vizitek}},
        {&formak.diag, {nevek.diag, &diagnozisok}}};
    for (const auto& [forma, target] : files) {
        // The first failure stops the loop, so later files are not written; the progress bar
        // advances only after a file is written.
        switch (kuldiras::ir(*forma, target.first, *target.second)) {
        case kuldiras::Iras::Rendben:
            break;
        case kuldiras::Iras::SablonHiba:
            ui::error(s("Hiba az állomány elkészítésében!"));
            return false;
        case kuldiras::Iras::KeszitesHiba:
            ui::error(s("Hiba az állomány készítésében!"));
            return false;
        }
        haladas.lep();
    }
    return true;
}

void masolas(const kuldiras::Allomanyok& nevek, const QString& intkod) {
    const ui::DirectoryChoice choice = ui::chooseDirectory(s("Másolás helyének kiválasztása"), ui::ChooserMode::Copy);
    // Cancelling the chooser leaves the files where they were written, and the warning says so.
    if (!choice.accepted) {
        ui::warning(s("Másolás nem történt. Az elküldendő adatok a KULD könyvtárban vannak!"));
        return;
    }
    // masol returns the names it could not copy; an empty list means every copy was made.
    const QStringList hibas = kuldiras::masol(nevek, intkod, choice.directory);
    if (!hibas.isEmpty())
        ui::warning(s("A(z) %1 másolása nem sikerült. Az elküldendő adatok a KULD könyvtárban vannak!")
                        .arg(hibas.join(QStringLiteral(", "))));
}

} // namespace

QString szolgaltatoKod(Context& ctx) {
    const QString kod = sqlhelp::guarded(QString(), [&] {
        sql::Query q(*ctx.db, QStringLiteral("select intkod from part limit 1"));
        // Only the first PART row is read; with no row, or a failed query, the code is empty.
        return q.next() ? q.value(0).toString().trimmed() : QString();
    });
    for (const QChar c : kod) {
        // Any non-ASCII character or any character that is not a letter or digit makes the whole
        // code unusable.
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return {};
    }
    return kod;
}

bool kuld(Context& ctx, Host& host) {
    sql::Database& db = *ctx.db;
    const std::optional<int> n = jeloltLapok(db);
    if (!n)
        return false;
    if (*n == 0) {
        ui::warning(s("Nincs elküldendő elszámolási lap!"));
        return false;
    }
    // zarnez only changes the wording of the question, to the repeated-dispatch one.
    const QString kerdes =
        ctx.zarnez ? s("Erre az időszakra már készült elszámolás! Ismételten elküldhető %1 db elszámolási lap?").arg(*n)
                   : s("Elküldhető %1 db elszámolási lap?").arg(*n);
    if (!ui::confirm(kerdes))
        return false;
    host.status(s("Kis türelmet az adatküldés idejére!"));
    Haladas haladas(host);
    haladas.lep();

    const QString intkod = szolgaltatoKod(ctx);
    if (intkod.isEmpty()) {
        ui::error(s("A szolgáltató kódja (PART) hiányzik vagy nem használható állománynévként!"));
        host.status(QString());
        return false;
    }
    // The layouts follow the current period, and every marked sheet is written in them, older
    // sheets included.
    const kuldformak::Formak formak = kuldformak::formak(ctx.mIdoszak);
    std::optional<kuldadat::Kuldemeny> kuldemeny = sqlhelp::guarded(std::optional<kuldadat::Kuldemeny>(), [&] {
        return std::optional<kuldadat::Kuldemeny>(kuldadat::gyujt(db, formak, ctx.mIdoszak));
    });
    if (!kuldemeny) {
        host.status(QString());
        return false;
    }
    // A single problem on any sheet refuses everything before a file is touched.
    if (!kuldemeny->hibak.isEmpty()) {
        elutasit(kuldemeny->hibak);
        host.status(QString());
        return false;
    }

    // The directory is created when missing before the new file names are made in it.
    QDir().mkpath(ctx.kkuld);
    kuldiras::filetorol(ctx.kkuld, QStringLiteral("*.*"), ctx.klista);
    const kuldiras::Allomanyok nevek = kuldiras::nevek(ctx.kkuld, intkod);
    if (!irjaMind(formak, nevek, *kuldemeny, haladas)) {
        host.status(QString());
        return false;
    }

    // What the fund will read must be what was marked, before any sheet counts as sent.
    const std::optional<QStringList> elteresek = sqlhelp::guarded(std::optional<QStringList>(), [&] {
        // elvart builds from the database what the files should contain, and ellenoriz compares it
        // with the written files; an empty list means they match.
        return std::optional<QStringList>(kuldiras::ellenoriz(nevek, kuldiras::elvart(db, formak)));
    });
    if (!elteresek) {
        host.status(QString());
        return false;
    }
    if (!elteresek->isEmpty()) {
        ui::error(s("Az elkészült állományok nem egyeznek a megjelölt lapokkal, a lapok nem lettek elküldöttnek "
                    "jelölve!\r") +
                  elteresek->join(QLatin1Char('\r')));
        host.status(QString());
        return false;
    }
    haladas.lep();

    const bool jelolve = sqlhelp::guarded(false, [&] {
        // The count from the very first step goes to the marking, together with today's date.
        kuldjeloles::jelol(db, ctx.mIdoszak, *n, appclock::today());
        return true;
    });
    if (!jelolve) {
        host.status(QString());
        return false;
    }
    haladas.lep();

    // Without the page the files still have to reach the fund: they may be copied as without an e-report.
    if (ui::confirm(s("E-jelentést akar küldeni?")) && host.ejelentes())
        ui::information(s("E-jelentés elkészült"));
    else
        masolas(nevek, intkod);
    host.status(s("Adatküldés befejeződött!"));
    // The bar is hidden before the modal message, not left for the destructor.
    host.progress(0, 0);
    ui::information(s("Adatküldés befejeződött!"));
    host.bezar();
    return true;
}

} // namespace kuldes
