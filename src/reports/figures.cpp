/*
 * Computes the accounting's figures: the base fee by period, contract figures read from the szerz
 * table, visits and amounts so far from the lap and lapb tables, and their Hungarian text forms.
 * Amounts weight visit counts by a five-slot factor row, chosen by period and by whether the order
 * is a first one (elszam 1); the slot comes from visitClass, using care type and self-care
 * ability. Periods are "YYYY.MM" texts, so comparing them as strings orders them in time, and many
 * rules switch at a fixed period. eddigi and eddigift turn SQL and table errors into a warning and
 * an empty result.
 */
#include "figures.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "szerzodes.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace figures {

namespace {

using Row = std::array<double, 5>;

// First and continued orders before 2021.04 (A, B) and from 2021.04 (C, D).
constexpr Row kFirst{1.0, 0.9, 0.8, 0.9, 0.8};
constexpr Row kContinued{0.9, 0.7, 0.5, 0.8, 0.7};
// The five slots are visitClass 1..5: care type 2 by self-care ability 1-3, then the higher care
// types with ability 1 or 2.
constexpr Row kFirst2021{1.0, 0.9, 0.8, 1.0, 1.0};
constexpr Row kContinued2021{1.0, 0.8, 0.5, 1.0, 1.0};

// Periods before this one were kept in the old sheet layout with the VIZ1..VIZ18 columns.
const QString kOldLayoutUntil = QStringLiteral("2005.02");
// From this period on, the 2021 factor rows apply, the contract shows TERVVIZ alone, and the
// supplement becomes flat.
const QString kNewFactors = QStringLiteral("2021.04");

const QString kFailed = QStringLiteral("Hiba a lefutásban");

// Statements of the old layout; they fail on the current one, which has no VIZn columns.
const QString kOldVisits = QStringLiteral("select sum(viz1+viz2+viz3+viz10+viz11+viz12) as apviz, "
                                          "sum(viz4+viz5+viz6+viz7+viz8+viz9+viz13+viz14+viz15+viz16+viz17+viz18) "
                                          "as irviz from lap ");
const QString kOldAmounts =
    QStringLiteral("select elszam, tpotl, sum(viz1+viz10) as v21, sum(viz2+viz11) as v22, sum(viz3+viz12) as v23, "
                   "sum(viz4+viz6+viz8+viz13+viz15+viz17) as v41, sum(viz5+viz7+viz9+viz14+viz16+viz18) as v42 "
                   "from lap ");
// A marked sheet has jeloles set and a modtipus other than 'L'. kMarkedA is the same test on the
// alias a.
const QString kMarked = QStringLiteral("jeloles is not null and (modtipus is null or modtipus<>'L')");
const QString kMarkedA = QStringLiteral("a.jeloles is not null and (a.modtipus is null or a.modtipus<>'L')");
// resz is compared with "is" rather than "=", so two sheets that both lack a part still join.
const QString kKey = QStringLiteral("a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak");

// The earliest period of the marked figures: four calendar months before the period.
QString markedFrom(const QString& period) {
    const QString format = QStringLiteral("yyyy.MM.dd");
    // "2024.02" becomes 2024.02.01, four months earlier is 2023.10.01, and the result is
    // "2023.10".
    return QDate::fromString(period + QStringLiteral(".01"), format).addMonths(-4).toString(format).left(7);
}

// The period is pasted into a filter text (the engine's filters take no parameters), so it must be one.
void requirePeriod(const QString& period) {
    // Only the shape is checked, four digits, a dot and two digits, so a month such as "13" still
    // passes.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}\\.\\d{2}$"));
    if (!shape.match(period).hasMatch())
        throw std::invalid_argument("not a period: " + period.toStdString());
}

qint64 whole(double value) {
    // Rounds halves away from zero: 2.5 gives 3.
    return std::llround(value);
}

// A SQL number, null counting as 0.
double num(const QVariant& value) {
    return value.isNull() ? 0.0 : value.toDouble();
}

bool isOne(const QVariant& value) {
    // A first order is an elszam of exactly 1. A null is not one.
    return !value.isNull() && value.toDouble() == 1.0;
}

} // namespace

BaseFee ertad(const QString& period) {
    struct Step {
        const char* until; // first period of the next fee
        int fee;
    };
    // The steps are in ascending order and the first period before a step's `until` takes its fee.
    // For "2005.01" that is 3000. From 2024.09 on no step matches and the fee stays 7000. ellsz is
    // not set here.
    static constexpr Step steps[] = {{"1999.04", 1600}, {"2000.03", 1800}, {"2000.10", 1900}, {"2001.10", 2000},
                                     {"2002.11", 2100}, {"2004.10", 2850}, {"2007.10", 3000}, {"2012.11", 3200},
                                     {"2016.11", 3380}, {"2022.11", 3700}, {"2024.09", 4700}};
    BaseFee result;
    result.alapert = 7000;
    for (const Step& s : steps) {
        if (period < QLatin1String(s.until)) {
            result.alapert = s.fee;
            break;
        }
    }
    return result;
}

void ertad(Context& context) {
    const BaseFee fee = ertad(context.mIdoszak);
    context.alapert = fee.alapert;
    context.ellsz = fee.ellsz;
}

// Examples: (2, 3) gives 3, (3, 2) gives 5, and (2, 4) or (1, 1) give 0, which means the visit has
// no factor slot.
int visitClass(int elltip, int onkep) {
    if (elltip == 2 && onkep >= 1 && onkep <= 3)
        return onkep;
    if (elltip > 2 && (onkep == 1 || onkep == 2))
        return 3 + onkep;
    return 0;
}

std::array<double, 5> factors(const QString& period, bool firstOrder) {
    if (period >= kNewFactors)
        return firstOrder ? kFirst2021 : kContinued2021;
    if (firstOrder)
        return kFirst;
    // Example: a continued order in 2010.06 gets {0.9, 0.7, 0.5, 0.9, 0.8}.
    Row row = kContinued;
    // From 2009.01 a continued order weighs the other care types as a first order does.
    if (period >= QLatin1String("2009.01")) {
        row[3] = kFirst[3];
        row[4] = kFirst[4];
    }
    return row;
}

Contract szvissza(sql::Database& db, const QString& period, int alapert) {
    // Throws before any table is touched.
    requirePeriod(period);
    dbf::Table& szerz = db.table(QStringLiteral("szerz"));
    const uint32_t covering = szerzodes::rekord(db, period);
    // The row is read by record number, with no filter of the table in the way.
    szerz.setFiltered(false);
    if (covering != 0)
        szerz.gotoBookmark(covering);

    Contract c;
    // A blank TERVVIZ counts as having no contract. The error is shown and the Contract is
    // returned without szerznez set.
    if (covering == 0 || szerz.isBlank(u"TERVVIZ")) {
        ui::error(QStringLiteral("Nincs a %1 hónapra szerződés, elszámolási lap sem rögzíthető!").arg(period));
        return c;
    }
    c.szerznez = true;

    const double terv = szerz.number(u"TERVVIZ");
    const double nursing = szerz.number(u"APTVIZ") + szerz.number(u"PAPVIZ");
    const double other = szerz.number(u"SZAKTVIZ") + szerz.number(u"PSZAKVIZ");

    // Before 2021.04 the planned visits are shown split into nursing (APTVIZ + PAPVIZ) and other
    // (SZAKTVIZ + PSZAKVIZ). From then on only the TERVVIZ total is shown.
    c.showSzv2 = period < kNewFactors;
    if (c.showSzv2) {
        c.szv = whole(nursing);
        c.szv2 = whole(other);
        c.STszv2 = darab(c.szv2);
    } else {
        c.szv = whole(terv);
    }
    c.STszv = darab(c.szv);
    // In thousands. 1000 planned visits at 3380 give 3380.
    c.szf = terv * alapert / 1000;
    c.STszf = eFt(c.szf);

    c.showP1 = period >= QLatin1String("2012.05");
    if (!c.showP1)
        return c;
    // From 2012.05 to 2012.11 the two parts follow the split visits. From 2012.12 both come from
    // the planned total: 100 visits at 3380 give ak 236.6 and sk 169.0, and from 2022.10 sk also
    // uses 0.7.
    if (period < QLatin1String("2012.12")) {
        c.ak = nursing * alapert / 1000;
        c.sk = other * alapert / 1000;
    } else {
        c.ak = terv * alapert * 0.7 / 1000;
        c.sk = terv * alapert * (period < QLatin1String("2022.10") ? 0.5 : 0.7) / 1000;
    }
    c.STak = eFt(c.ak);
    c.STsk = eFt(c.sk);
    return c;
}

std::optional<Visits> eddigi(sql::Database& db, const QString& period, Mode mode) {
    const bool all = mode == Mode::All;
    try {
        Visits v;
        // Old-layout sheets: in All mode the period's rows are summed. In the marked mode they are
        // filtered by marking only, with no period range.
        if (period < kOldLayoutUntil) {
            const QString where = all ? QStringLiteral("where idoszak=?1") : QStringLiteral("where ") + kMarked;
            sql::Query q(db, kOldVisits + where + QStringLiteral(" group by idoszak"));
            if (all)
                q.bind(1, period);
            if (q.next()) {
                v.nursing = whole(num(q.value(QStringLiteral("apviz"))));
                v.other = whole(num(q.value(QStringLiteral("irviz"))));
            }
        } else {
            // Current layout: All mode counts the period's visit rows. The marked mode counts
            // visits of marked sheets from markedFrom(period) up to the period.
            const QString statement =
                all ? QStringLiteral("select elltip, sum(vizitdb) as vizitdb from lapb where idoszak=?1 "
                                     "group by idoszak, elltip")
                    : QStringLiteral("select b.elltip, sum(b.vizitdb) as vizitdb from lapb b, lap a where ") + kKey +
                          QStringLiteral(" and a.idoszak>=?2 and a.idoszak<=?1 and ") + kMarkedA +
                          QStringLiteral(" group by b.idoszak, b.elltip");
            sql::Query q(db, statement);
            q.bind(1, period);
            if (!all)
                q.bind(2, markedFrom(period));
            // Rows with a null count add nothing. Care type 2 counts as nursing, and any other
            // type, null included, counts as other.
            while (q.next()) {
                const QVariant count = q.value(QStringLiteral("vizitdb"));
                if (count.isNull())
                    continue;
                const QVariant elltip = q.value(QStringLiteral("elltip"));
                const bool nursing = !elltip.isNull() && elltip.toDouble() == 2.0;
                (nursing ? v.nursing : v.other) += whole(count.toDouble());
            }
        }
        v.STav = darab(v.nursing);
        v.STiv = darab(v.other);
        return v;
    } catch (const sql::Error&) {
    } catch (const dbf::Error&) {
    }
    // Both error types lead here, so the caller sees only the warning and an empty result.
    ui::warning(kFailed);
    return std::nullopt;
}

std::optional<Amounts> eddigift(sql::Database& db, const QString& period, Mode mode, int alapert) {
    const bool all = mode == Mode::All;
    Amounts a;
    try {
        if (period < kOldLayoutUntil) {
            const QString where =
                all ? QStringLiteral("where idoszak=?1") : QStringLiteral("where idoszak=?1 and ") + kMarked;
            sql::Query q(db, kOldAmounts + where + QStringLiteral(" group by elszam, tpotl"));
            q.bind(1, period);
            const QString names[] = {QStringLiteral("v21"), QStringLiteral("v22"), QStringLiteral("v23"),
                                     QStringLiteral("v41"), QStringLiteral("v42")};
            while (q.next()) {
                // Each row is one group of elszam and tpotl.
                Row sums{};
                bool blank = false;
                for (int i = 0; i < 5; ++i) {
                    const QVariant s = q.value(names[i]);
                    blank = blank || s.isNull();
                    sums[size_t(i)] = num(s);
                }
                // A row with any empty sum starts the totals over, as the old program did.
                if (blank) {
                    a.amount = 0;
                    a.supplement = 0;
                    continue;
                }
                // Example: a first order before 2009 with v21 = 10 and the other sums 0 weighs 10,
                // adding 10 × alapert, plus 10% when tpotl is "I".
                const Row f = factors(period, isOne(q.value(QStringLiteral("elszam"))));
                double weighted = 0;
                for (size_t i = 0; i < 5; ++i)
                    weighted += sums[i] * f[i];
                a.amount += weighted * alapert;
                if (q.value(QStringLiteral("tpotl")).toString() == QLatin1String("I"))
                    a.supplement += weighted * alapert * 0.1;
            }
        } else {
            const QString where = all ? QStringLiteral("a.idoszak=?1 and ") + kKey
                                      : kKey + QStringLiteral(" and a.idoszak>=?2 and a.idoszak<=?1 and ") + kMarkedA;
            sql::Query q(db, QStringLiteral("select a.elszam, a.tpotl, sum(b.vizitdb) as vizitdb, b.elltip, b.onkep "
                                            "from lap a, lapb b where ") +
                                 where + QStringLiteral(" group by a.elszam, a.tpotl, b.elltip, b.onkep"));
            q.bind(1, period);
            if (!all)
                q.bind(2, markedFrom(period));
            const bool flatSupplement = period >= kNewFactors;
            while (q.next()) {
                const Row f = factors(period, isOne(q.value(QStringLiteral("elszam"))));
                const QVariant elltip = q.value(QStringLiteral("elltip"));
                const QVariant onkep = q.value(QStringLiteral("onkep"));
                // A null care type or self-care ability, or a combination with no slot, gives
                // class 0. Such visits add no amount, but from 2021.04 they still count toward the
                // flat supplement.
                const int cls = elltip.isNull() || onkep.isNull() ? 0 : visitClass(elltip.toInt(), onkep.toInt());
                const double count = num(q.value(QStringLiteral("vizitdb")));
                const bool supplemented = q.value(QStringLiteral("tpotl")).toString() == QLatin1String("I");
                if (cls != 0) {
                    // Slot cls - 1: class 4 on a 2021 first order uses f[3] = 1.0.
                    const double add = count * f[size_t(cls - 1)] * alapert;
                    a.amount += add;
                    (cls <= 3 ? a.nursing : a.other) += add;
                    if (supplemented && !flatSupplement)
                        a.supplement += add * 0.1;
                }
                // From 2021.04 the supplement is on the unweighted visits of every kind.
                if (supplemented && flatSupplement)
                    a.supplement += count * alapert * 0.1;
            }
        }
    } catch (const sql::Error&) {
        ui::warning(kFailed);
        return std::nullopt;
    } catch (const dbf::Error&) {
        ui::warning(kFailed);
        return std::nullopt;
    }

    // Until 2003.12 the supplement was part of the recorded amount.
    if (period <= QLatin1String("2003.12")) {
        a.STtf = eFt((a.amount + a.supplement) / 1000);
        return a;
    }
    a.showP1 = period >= QLatin1String("2012.05");
    // The split totals are set only from 2012.05 on.
    if (*a.showP1) {
        a.STAe = eFt(a.nursing / 1000);
        a.STse = eFt(a.other / 1000);
    }
    a.STtf = eFt(a.amount / 1000);
    a.STtp = eFt(a.supplement / 1000);
    return a;
}

QString eFt(double value, int width) {
    // Fixed, so the figures do not depend on the machine's locale.
    static const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
    // One decimal with a Hungarian decimal comma, padded on the left to `width`. A longer text is
    // kept whole.
    return hungarian.toString(value, 'f', 1).rightJustified(width, QLatin1Char(' '));
}

QString darab(qint64 count) {
    return QString::number(count);
}

QString alapdijSor(int alapert) {
    return kozos::jobbratolt(QStringLiteral("Alapdíj: "), 30, QStringLiteral(" ")) + QString::number(alapert) +
           QStringLiteral(" Ft");
}

} // namespace figures
