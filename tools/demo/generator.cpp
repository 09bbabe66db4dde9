#include "generator.h"

#include "common/clock.h"
#include "data/catalogue.h"
#include "dbf/table.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace demo {

namespace {

using dbf::FieldDef;
using dbf::FieldType;

const QString kProvider = QStringLiteral("3471");
const QDate kFundStart(2004, 1, 1); // the first contract period, staff and sites start here
const QString kFirstLayoutPeriod = QStringLiteral("2005.02");

// splitmix64: the same sequence on every platform and standard library, unlike <random>'s distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 1 ? 0 : int(next() % uint64_t(n)); }
    int range(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& v) {
        return v[size_t(below(int(v.size())))];
    }
    // k distinct values of [lo, hi], ascending.
    std::vector<int> distinct(int k, int lo, int hi) {
        std::vector<int> all;
        for (int i = lo; i <= hi; ++i)
            all.push_back(i);
        for (int i = 0; i < k && i < int(all.size()); ++i)
            std::swap(all[size_t(i)], all[size_t(i + below(int(all.size()) - i))]);
        all.resize(size_t(std::min<int>(k, int(all.size()))));
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    uint64_t m_state;
};

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

std::vector<QString> list(std::initializer_list<const char*> items) {
    std::vector<QString> out;
    for (const char* s : items)
        out.push_back(u8(s));
    return out;
}

// ---------------------------------------------------------------- periods

int monthIndex(int year, int month) {
    return year * 12 + month - 1;
}
int monthIndex(const QString& period) {
    return monthIndex(period.left(4).toInt(), period.mid(5, 2).toInt());
}
int yearOf(int index) {
    return index / 12;
}
int monthOf(int index) {
    return index % 12 + 1;
}
QString periodText(int index) {
    return QStringLiteral("%1.%2")
        .arg(yearOf(index), 4, 10, QLatin1Char('0'))
        .arg(monthOf(index), 2, 10, QLatin1Char('0'));
}
QDate firstDay(int index) {
    return QDate(yearOf(index), monthOf(index), 1);
}
QDate lastDay(int index) {
    const QDate d = firstDay(index);
    return QDate(d.year(), d.month(), d.daysInMonth());
}

bool validPeriod(const QString& p) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}\\.(0[1-9]|1[0-2])$"));
    return re.match(p).hasMatch();
}

// Base fee of one visit (Ft); the fund's accounted results carry it.
int baseFee(const QString& period) {
    static const std::array<std::pair<const char*, int>, 11> steps = {{{"1999.04", 1800},
                                                                       {"2000.03", 1900},
                                                                       {"2000.10", 2000},
                                                                       {"2001.10", 2100},
                                                                       {"2002.11", 2850},
                                                                       {"2004.10", 3000},
                                                                       {"2007.10", 3200},
                                                                       {"2012.11", 3380},
                                                                       {"2016.11", 3700},
                                                                       {"2022.11", 4700},
                                                                       {"2024.09", 7000}}};
    int fee = 1600;
    for (const auto& [from, value] : steps) {
        if (period >= QLatin1String(from))
            fee = value;
    }
    return fee;
}

// A nurse's monthly visit frame from her weekly hours, by the rules of the period.
int visitFrame(const QString& period, int nursingHours, int specialHours) {
    double f = 0;
    if (period <= QLatin1String("2011.12"))
        f = nursingHours / 40.0 * 110 + specialHours / 40.0 * 88;
    else if (period <= QLatin1String("2021.03"))
        f = (nursingHours + specialHours) / 40.0 * 132;
    else
        f = (nursingHours + specialHours) / 40.0 * 176;
    return int(std::floor(f));
}

// ---------------------------------------------------------------- word lists

const std::vector<QString>& surnames() {
    static const auto v =
        list({"Nagy",     "Kovács", "Tóth",    "Szabó",  "Horváth", "Varga",    "Kiss",   "Molnár", "Németh",
              "Farkas",   "Balogh", "Papp",    "Takács", "Juhász",  "Mészáros", "Simon",  "Rácz",   "Fekete",
              "Szilágyi", "Török",  "Fehér",   "Balázs", "Gál",     "Szűcs",    "Kocsis", "Pintér", "Fodor",
              "Szalai",   "Sipos",  "Magyar",  "Lukács", "Gulyás",  "Bíró",     "Király", "Katona", "Jakab",
              "Antal",    "Bogdán", "Somogyi", "Fülöp",  "Vincze",  "Hegedűs",  "Budai",  "Vass",   "Orbán",
              "Bartos",   "Csonka", "Halász",  "Erdős",  "Pásztor", "Bakó",     "Ördög",  "Szőke",  "Illés"});
    return v;
}
const std::vector<QString>& maleNames() {
    static const auto v = list({"János", "István", "László", "József", "Ferenc", "Sándor", "Gábor", "Zoltán", "Attila",
                                "Péter", "Tibor",  "Lajos",  "Imre",   "Gyula",  "Károly", "Béla",  "Mihály", "András",
                                "Ernő",  "Dezső",  "Géza",   "Kálmán", "Jenő",   "Árpád",  "Ödön",  "Tamás"});
    return v;
}
const std::vector<QString>& femaleNames() {
    static const auto v =
        list({"Mária",   "Erzsébet", "Katalin", "Ilona",    "Éva",   "Anna",     "Zsuzsanna", "Margit",
              "Judit",   "Ágnes",    "Erika",   "Julianna", "Irén",  "Magdolna", "Rozália",   "Edit",
              "Gizella", "Terézia",  "Piroska", "Etelka",   "Emőke", "Ildikó",   "Krisztina", "Andrea"});
    return v;
}
const std::vector<QString>& streets() {
    static const auto v =
        list({"Petőfi u.",     "Kossuth u.",   "Rákóczi u.",     "Arany J. u.",     "Dózsa Gy. u.", "Ady E. u.",
              "Jókai u.",      "Széchenyi u.", "Béke u.",        "Kölcsey u.",      "Táncsics u.",  "Hunyadi u.",
              "Vörösmarty u.", "Bem J. u.",    "Mátyás kir. u.", "Szent István u.", "Zrínyi u.",    "Damjanich u.",
              "Fő u.",         "Kert u.",      "Malom u.",       "Rózsa u.",        "Tavasz u.",    "Ősz u.",
              "Akácfa u.",     "Hársfa u.",    "Iskola u.",      "Templom tér",     "Vasút u.",     "Gyöngyvirág u."});
    return v;
}

// Settlement names are built from parts so that none belongs to a real place the provider could be taken for.
std::vector<QString> settlementNames() {
    const auto first =
        list({"Almás",   "Bükkös",   "Cserepes",  "Diós",     "Égeres",   "Fenyves",   "Gyöngyös",    "Hársas",
              "Jávoros", "Kökényes", "Lápos",     "Mogyorós", "Nyíres",   "Orgonás",   "Pálfás",      "Rókás",
              "Somos",   "Tölgyes",  "Vadkörtés", "Zsályás",  "Kiskopár", "Nagysüveg", "Felsőgalamb", "Alsónádas"});
    const auto second =
        list({"falva", "háza", "hida", "telek", "szállás", "mező", "patak", "vár", "egyháza", "kút", "szeg", "lak"});
    std::vector<QString> out;
    for (const QString& a : first) {
        for (const QString& b : second)
            out.push_back(a + b);
    }
    return out;
}

struct BnoStem {
    const char* code;
    const char* name;
};

// Diagnosis groups a home nursing service meets, named in our own words; each stem gets a few sub-codes.
const std::vector<BnoStem>& bnoStems() {
    static const std::vector<BnoStem> v = {
        {"C18", "Vastagbél rosszindulatú daganata"},
        {"C34", "Hörgő és tüdő rosszindulatú daganata"},
        {"C50", "Emlő rosszindulatú daganata"},
        {"C61", "Dülmirigy rosszindulatú daganata"},
        {"C78", "Légző- és emésztőszervek áttétes daganata"},
        {"C79", "Egyéb helyek áttétes daganata"},
        {"E10", "Inzulinra szoruló cukorbetegség"},
        {"E11", "Inzulinra nem szoruló cukorbetegség"},
        {"E43", "Súlyos fehérje- és energiahiányos alultápláltság"},
        {"E86", "Kiszáradás, folyadékhiány"},
        {"F01", "Érelmeszesedéses elbutulás"},
        {"F03", "Elbutulás, közelebbről nem meghatározott"},
        {"G20", "Parkinson-kór"},
        {"G30", "Alzheimer-kór"},
        {"G35", "Szklerózis multiplex"},
        {"G81", "Féloldali bénulás"},
        {"G82", "Alsó végtagi és négyvégtagi bénulás"},
        {"I10", "Elsődleges magas vérnyomás"},
        {"I11", "Magas vérnyomás okozta szívbetegség"},
        {"I21", "Heveny szívinfarktus"},
        {"I25", "Idült koszorúér-betegség"},
        {"I48", "Pitvarfibrilláció és pitvarlebegés"},
        {"I50", "Szívelégtelenség"},
        {"I63", "Agyi érelzáródás okozta infarktus"},
        {"I64", "Szélütés, vérzés vagy elzáródás megjelölése nélkül"},
        {"I69", "Agyi érbetegség utóállapota"},
        {"I70", "Verőérelmeszesedés"},
        {"I83", "Alsó végtagi visszértágulat"},
        {"J18", "Tüdőgyulladás, kórokozó megjelölése nélkül"},
        {"J44", "Idült légúti szűkülettel járó tüdőbetegség"},
        {"J96", "Légzési elégtelenség"},
        {"K25", "Gyomorfekély"},
        {"K56", "Bélelzáródás"},
        {"K74", "Májhegesedés és májzsugor"},
        {"L89", "Felfekvés (decubitus)"},
        {"L97", "Alsó végtagi fekély"},
        {"M16", "Csípőízületi kopás"},
        {"M17", "Térdízületi kopás"},
        {"M48", "Gerinc egyéb betegségei"},
        {"M80", "Csontritkulás kóros töréssel"},
        {"M81", "Csontritkulás kóros törés nélkül"},
        {"N18", "Idült veseelégtelenség"},
        {"N31", "Idegi eredetű hólyagműködési zavar"},
        {"N39", "Húgyutak egyéb betegségei"},
        {"R26", "Járászavar és mozgászavar"},
        {"R52", "Tartós fájdalom"},
        {"R63", "Táplálkozási és folyadékfelvételi zavar"},
        {"S32", "Ágyéki gerinc és medence törése"},
        {"S72", "Combcsonttörés"},
        {"S82", "Lábszártörés"},
        {"T81", "Beavatkozás utáni szövődmény"},
        {"T83", "Húgyúti eszköz okozta szövődmény"},
        {"Z43", "Mesterséges testnyílás ellátása"},
        {"Z47", "Ortopédiai utókezelés"},
        {"Z48", "Sebészeti utókezelés"},
        {"Z50", "Rehabilitációs ellátás"},
        {"Z51", "Egyéb orvosi ellátás"},
        {"Z54", "Lábadozás"},
        {"Z74", "Gondozótól való függés"},
        {"Z75", "Egészségügyi ellátáshoz jutás nehézségei"},
        {"Z93", "Mesterséges testnyílással élő beteg"},
        {"Z96", "Beültetett ízületi pótlás"},
        {"Z99", "Gépi segédeszköztől való függés"},
    };
    return v;
}

struct Bno {
    QString code;
    QString name;
};

std::vector<Bno> bnoList() {
    const auto qualifiers =
        list({"szövődmény nélkül", "szövődménnyel", "heveny", "idült", "bal oldali", "jobb oldali", "kétoldali",
              "egyéb meghatározott", "nem meghatározott", "visszatérő", "előrehaladott szakaszban", "ismételt"});
    const auto zQualifiers =
        list({"otthoni körülmények között", "tartós ágyhoz kötöttség miatt", "műtét után", "egyéb meghatározott",
              "nem meghatározott", "ismételt ellátás", "családi gondozás hiányában"});
    std::vector<Bno> out;
    int i = 0;
    for (const BnoStem& s : bnoStems()) {
        const QString stem = QString::fromLatin1(s.code);
        const QString name = u8(s.name);
        const bool z = stem.startsWith(u'Z');
        const auto& q = z ? zQualifiers : qualifiers;
        out.push_back({stem, name});
        const int subcodes = 3 + (i * 7) % 6;
        for (int j = 0; j < subcodes; ++j) {
            const QString qualifier = q[size_t((i + j * 5) % int(q.size()))];
            out.push_back({stem + QString::number(j), name + QStringLiteral(", ") + qualifier});
        }
        ++i;
    }
    return out;
}

// Activity codes as the activities dialog lists them: before 2009.09 and from 2009.09.
const std::vector<QString>& activitiesBefore() {
    static const auto v = list(
        {"1", "2", "3a", "3b", "4", "5", "6", "7", "8a", "8b", "8c", "9a", "9b", "9c", "9d", "9e", "9f", "10", "11"});
    return v;
}
const std::vector<QString>& activitiesFrom2009() {
    static const auto v =
        list({"1", "2", "3a", "3b", "4", "5", "6", "7", "8a", "8b", "8c", "9b", "9c", "9d", "10", "11", "12", "13"});
    return v;
}
// Main activities of a nursing visit valid in every period (the 9x codes may not be main ones from 2009.09).
const std::vector<QString>& nursingMain() {
    static const auto v = list({"7", "6", "3a", "1", "10", "5", "8b", "4", "7", "6", "2", "3b", "8a", "8c", "10", "7"});
    return v;
}
std::vector<QString> extraActivities(const QString& period) {
    if (period >= QLatin1String("2009.09"))
        return list({"9b", "9c", "9d", "12", "13"});
    return list({"9a", "9b", "9c", "9d", "9e", "9f"});
}

// Every code of the period's list at its fixed position, unselected codes as blanks of their width.
QString activityString(const QString& period, const std::vector<QString>& selected) {
    const auto& all = period >= QLatin1String("2009.09") ? activitiesFrom2009() : activitiesBefore();
    QString out;
    for (const QString& code : all) {
        const bool on = std::find(selected.begin(), selected.end(), code) != selected.end();
        out += on ? code : QString(code.size(), u' ');
    }
    return out;
}

// ---------------------------------------------------------------- the provider

struct Settlement {
    QString code;
    QString name;
    QString zip;
    int population = 0;
    bool outskirts = false;
};

struct Staff {
    int serial = 0;
    QString taj;
    QString name;
    QString birthPlace;
    QDate birth;
    QDate start;
    QDate end;        // null: open-ended
    int careType = 2; // 2 nursing; 4, 5, 6 the special care the person gives
    int nursingHours = 0;
    int specialHours = 0;
    QString qualification;
    QString extraQualification;
    QString employment;
    QString otherEmployer;
    int otherHours = 0;
    int slot = 0;
};

struct Contract {
    QDate start;
    QDate end;
    QString number;
    QString finkod;
    int planned = 0, normative = 0, normNursing = 0, normSpecial = 0, extra = 0, extraNursing = 0, extraSpecial = 0;
};

struct Site {
    int serial = 0;
    QDate start;
    int settlement = 0;
    QString address;
};

struct Area {
    int site = 0;
    QDate start;
    int settlement = 0;
};

struct Provider {
    QString name;
    QString county;
    QString street;
    std::vector<Settlement> settlements;
    std::vector<int> served; // the first is the provider's seat
    std::vector<Site> sites;
    std::vector<Area> areas;
    std::vector<Staff> staff;
    int slotCount = 0;
    std::vector<int> slotCareType;
    std::vector<Contract> contracts;
};

// Monthly visits a provider of this size makes, split as the sheets split them.
double nursingVisitsPerMonth(int sheets) {
    return sheets * 13.2 * 0.89;
}
double specialVisitsPerMonth(int sheets, int careType) {
    const double all = sheets * 13.2 * 0.11;
    return careType == 4 ? all * 0.7 : all * 0.15;
}

// One draw per statement: the order in which the operands of one expression are evaluated is unspecified,
// and the data must not depend on the compiler.
QDate birthDate(Rng& rng, int fromYear, int toYear) {
    const int year = rng.range(fromYear, toYear);
    const int month = rng.range(1, 12);
    return QDate(year, month, rng.range(1, 28));
}

QString invented(Rng& rng, bool female) {
    const QString surname = rng.pick(surnames());
    if (!female)
        return surname + u' ' + rng.pick(maleNames());
    return surname + u' ' + rng.pick(femaleNames());
}

// A TAJ number not used before.
QString freshTaj(Rng& rng, std::unordered_set<QString>& used) {
    for (;;) {
        const QString t = tajWithCheckDigit(uint32_t(rng.range(10000000, 99999999)));
        if (used.insert(t).second)
            return t;
    }
}

Provider buildProvider(const Options& o, const QString& until) {
    Rng rng(o.seed * 0x2545F4914F6CDD1DULL + 17);
    Provider p;
    p.name = u8("Gondviselés Otthoni Szakápolási Szolgálat Kft.");
    p.county = QStringLiteral("08");

    std::vector<QString> names = settlementNames();
    for (size_t i = 0; i + 1 < names.size(); ++i)
        std::swap(names[i], names[i + size_t(rng.below(int(names.size() - i)))]);
    names.resize(180);
    std::unordered_set<QString> codes;
    for (const QString& n : names) {
        Settlement s;
        s.name = n;
        do {
            s.code = QStringLiteral("08%1").arg(rng.range(10000, 99999));
        } while (!codes.insert(s.code).second);
        s.zip = QString::number(rng.range(4000, 4299));
        s.population = rng.range(300, 24000);
        s.outskirts = rng.percent(35);
        p.settlements.push_back(s);
    }
    const int served = std::min<int>(int(p.settlements.size()), 8 + o.sheetsPerMonth / 50);
    for (int i = 0; i < served; ++i)
        p.served.push_back(i);
    p.settlements[0].population = 18000 + rng.below(6000);
    p.street = QStringLiteral("Rákóczi u. %1.").arg(rng.range(2, 60));

    const int sites = 1 + std::min(3, o.sheetsPerMonth / 100);
    for (int i = 0; i < sites; ++i) {
        const int settlement = i == 0 ? 0 : p.served[size_t(1 + rng.below(served - 1))];
        const QDate start = i < 2 ? kFundStart : QDate(2012, 5, 1);
        const QString street = rng.pick(streets());
        p.sites.push_back({i + 1, start, settlement, street + QStringLiteral(" %1.").arg(rng.range(1, 80))});
    }
    for (int i = 0; i < served; ++i) {
        const int site = i == 0 ? 1 : 1 + rng.below(sites);
        p.areas.push_back({site, p.sites[size_t(site - 1)].start, p.served[size_t(i)]});
    }

    // Staff slots sized for the visits with a margin, so that no frame is exceeded; a slot's holder changes
    // now and then at a month boundary.
    const double nursingFrame = 110 * 0.85; // the smallest frame of an average nurse
    const double specialFrame = 88 * 0.85;
    const int nurses = std::max(2, int(std::ceil(nursingVisitsPerMonth(o.sheetsPerMonth) * 1.3 / nursingFrame)));
    for (int i = 0; i < nurses; ++i)
        p.slotCareType.push_back(2);
    for (const int t : {4, 5, 6}) {
        const int n = std::max(1, int(std::ceil(specialVisitsPerMonth(o.sheetsPerMonth, t) * 1.4 / specialFrame)));
        for (int i = 0; i < n; ++i)
            p.slotCareType.push_back(t);
    }
    p.slotCount = int(p.slotCareType.size());
    const int lastIndex = monthIndex(until);
    std::unordered_set<QString> tajs;
    int serial = 0;
    for (int slot = 0; slot < p.slotCount; ++slot) {
        QDate start = kFundStart;
        for (;;) {
            Staff s;
            s.serial = ++serial;
            s.slot = slot;
            s.careType = p.slotCareType[size_t(slot)];
            const bool female = s.careType == 2 ? rng.percent(90) : rng.percent(70);
            s.name = invented(rng, female);
            s.taj = freshTaj(rng, tajs);
            s.birth = birthDate(rng, 1950, 1985);
            s.birthPlace = p.settlements[size_t(rng.below(int(p.settlements.size())))].name;
            s.start = start;
            const int hours = rng.percent(75) ? 40 : rng.percent(50) ? 30 : 36;
            if (s.careType == 2) {
                s.nursingHours = hours;
                const int q = rng.below(10);
                s.qualification = q < 3 ? u8("Okleveles ápoló") : q < 5 ? u8("Diplomás ápoló") : u8("Szakápoló");
                if (rng.percent(30))
                    s.extraQualification = rng.percent(50) ? u8("Sebészeti szakápoló") : u8("Geriátriai szakápoló");
            } else {
                s.specialHours = hours;
                s.qualification = s.careType == 4   ? u8("Gyógytornász")
                                  : s.careType == 5 ? u8("Fizioterápiás asszisztens")
                                                    : u8("Logopédus");
            }
            s.employment = hours == 40 ? QStringLiteral("M") : QStringLiteral("V");
            if (hours < 40 && rng.percent(60)) {
                s.otherEmployer = u8("Városi Kórház");
                s.otherHours = 40 - hours;
            }
            // About one change of holder in twelve years.
            int changeAt = -1;
            for (int m = monthIndex(start.year(), start.month()) + 12; m <= lastIndex; ++m) {
                if (rng.below(144) == 0) {
                    changeAt = m;
                    break;
                }
            }
            if (changeAt < 0) {
                p.staff.push_back(s);
                break;
            }
            s.end = firstDay(changeAt).addDays(-1);
            p.staff.push_back(s);
            start = firstDay(changeAt);
        }
    }

    // Contract periods; the latest is open-ended.
    static const std::array<QDate, 5> starts = {QDate(2004, 1, 1), QDate(2008, 1, 1), QDate(2012, 5, 1),
                                                QDate(2017, 1, 1), QDate(2021, 4, 1)};
    std::vector<QDate> used;
    for (const QDate& d : starts) {
        if (d <= lastDay(lastIndex) || used.empty())
            used.push_back(d);
    }
    for (size_t i = 0; i < used.size(); ++i) {
        Contract c;
        c.start = used[i];
        if (i + 1 < used.size())
            c.end = used[i + 1].addDays(-1);
        c.number = QStringLiteral("OSZ-%1/%2").arg(kProvider).arg(c.start.year());
        c.finkod = kProvider + QStringLiteral("0%1").arg(int(i + 1), 2, 10, QLatin1Char('0')) + QStringLiteral("01");
        const double growth = 0.95 + 0.03 * double(i);
        c.planned = int(std::lround(o.sheetsPerMonth * 13.5 * growth / 10.0)) * 10;
        c.normative = int(std::lround(c.planned * 0.8));
        c.extra = c.planned - c.normative;
        c.normNursing = int(std::lround(c.normative * 0.88));
        c.normSpecial = c.normative - c.normNursing;
        c.extraNursing = int(std::lround(c.extra * 0.88));
        c.extraSpecial = c.extra - c.extraNursing;
        p.contracts.push_back(c);
    }
    return p;
}

const Contract& contractOf(const Provider& p, const QDate& day) {
    for (const Contract& c : p.contracts) {
        if (c.start <= day && (c.end.isNull() || c.end >= day))
            return c;
    }
    return p.contracts.front();
}

// ---------------------------------------------------------------- writing tables

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

QVariant date(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

void writeTable(const QString& path, const std::vector<FieldDef>& fields,
                const std::vector<std::vector<QVariant>>& rows) {
    auto t = dbf::Table::create(path, fields);
    t->insertRecords(rows);
}

// Positions of an owned table's fields by name, so that rows follow the catalogue's order.
class Layout {
public:
    explicit Layout(const char* table) : m_def(catalogue::get(QString::fromLatin1(table))) {}
    const catalogue::TableDef& def() const { return m_def; }
    int operator()(const char* field) const {
        const QString name = QString::fromLatin1(field);
        for (size_t i = 0; i < m_def.fields.size(); ++i) {
            if (m_def.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        throw std::logic_error("no field " + std::string(field) + " in " + m_def.name.toStdString());
    }
    std::vector<QVariant> blank() const { return std::vector<QVariant>(m_def.fields.size()); }

private:
    const catalogue::TableDef& m_def;
};

std::unique_ptr<dbf::Table> createOwned(const QString& dataDir, const Layout& layout) {
    return dbf::Table::create(QDir(dataDir).filePath(layout.def().fileName), layout.def().fields);
}

// Tags are added after the rows: one sort per tag instead of an insertion per row.
void addTags(dbf::Table& t, const Layout& layout) {
    for (const auto& tag : layout.def().tags)
        t.addTag(tag.name, tag.expression);
}

// ---------------------------------------------------------------- sheets

struct Patient {
    QString taj;
    QString name;
    QString sex;
    int settlement = 0;
    QString street;
    QString birthPlace;
    QDate birth;
    bool supplement = false;
};

struct Doctor {
    QString code;
    QString name;
};

// A run of continuous orders of one patient; each order is one sheet or a pair of partial invoices.
struct Chain {
    int patient = 0;
    int orders = 0; // planned
    int elszam = 0; // of the latest order
    int nextPeriod = 0;
    int state = 1; // the patient's state 1-3
    int doctor = 0;
    int proposer = -1;
    QString bnoki, bnorov, bnofo, bnomell, bnoell;
    QDate discharge;
    int inpatientDays = 0;
    std::vector<QString> main; // the nursing main activities of the episode
};

struct Visit {
    QDate day;
    QString activity;
    int careType = 2;
    QString nurse;
};

struct Sheet {
    int period = 0;
    QString sorsz;
    QString resz;
    int chain = 0;
    QString finkod;
    QDate ordered, started, closed, permitDate;
    QString frequency;
    int orderedVisits = 0, accounted = 0, elszam = 0, permit = 0;
    int state = 1;
    QString activities;
    bool full = false; // TELE
    std::vector<Visit> visits;
    int mix = 0;         // 0 nursing only, 1 special only, 2 mixed
    int specialType = 4; // care type of the special visits
};

class SheetWriter {
public:
    SheetWriter(const QString& dataDir, const Options& o)
        : m_dir(dataDir), m_options(o), m_rng(o.seed * 0x9E3779B97F4A7C15ULL + 101), m_lap("LAP"), m_elrend("ELREND"),
          m_lapb("LAPB") {
        m_last = monthIndex(lastPeriod(o));
        m_first = monthIndex(firstPeriod(o));
        m_provider = buildProvider(o, periodText(m_last));
        for (const Staff& s : m_provider.staff)
            m_tajs.insert(s.taj);
        for (const Bno& b : bnoList()) {
            if (b.code.size() < 4)
                continue;
            (b.code.startsWith(u'Z') ? m_zCodes : m_codes).push_back(b.code);
        }
        const int doctors = std::max(8, o.sheetsPerMonth / 2);
        std::unordered_set<QString> codes;
        for (int i = 0; i < doctors; ++i) {
            Doctor d;
            do {
                d.code = QString::number(m_rng.range(10000, 99999));
            } while (!codes.insert(d.code).second);
            d.name = QStringLiteral("Dr. ") + invented(m_rng, m_rng.percent(55));
            m_doctors.push_back(d);
        }
    }

    Summary run() {
        m_lapTable = createOwned(m_dir, m_lap);
        m_elrendTable = createOwned(m_dir, m_elrend);
        m_lapbTable = createOwned(m_dir, m_lapb);
        for (int p = m_first; p <= m_last; ++p) {
            if (p == m_first || monthOf(p) == 1) {
                flushYear();
                m_serial = 0;
            }
            month(p);
        }
        flushYear();
        addTags(*m_lapTable, m_lap);
        addTags(*m_elrendTable, m_elrend);
        addTags(*m_lapbTable, m_lapb);
        m_lapTable.reset();
        m_elrendTable.reset();
        m_lapbTable.reset();
        writeMasterData();
        writeCloseRecords();
        m_summary.firstPeriod = periodText(m_first);
        m_summary.lastPeriod = periodText(m_last);
        m_summary.periods = m_last - m_first + 1;
        m_summary.patients = int(m_patients.size());
        m_summary.doctors = int(m_doctors.size());
        m_summary.staff = int(m_provider.staff.size());
        return m_summary;
    }

private:
    bool dispatched(int period) const { return period <= m_last - m_options.openMonths; }
    bool accountedBack(int period) const { return period <= m_last - m_options.openMonths - 1; }

    void month(int p) {
        startCapacity(p);
        int count = 0;
        // Second partial invoices of last month's first ones.
        std::vector<std::pair<size_t, int>> pending;
        pending.swap(m_pending);
        for (const auto& [a, chain] : pending) {
            secondPart(p, a, chain);
            ++count;
        }
        for (size_t c = 0; c < m_active.size(); ++c) {
            if (m_chains[size_t(m_active[c])].nextPeriod == p) {
                order(p, m_active[c]);
                ++count;
            }
        }
        while (count < m_options.sheetsPerMonth) {
            m_active.push_back(newChain(p));
            order(p, m_active.back());
            ++count;
        }
        // Chains that ended this month leave the active list.
        std::vector<int> still;
        for (const int c : m_active) {
            if (m_chains[size_t(c)].nextPeriod > p)
                still.push_back(c);
        }
        m_active.swap(still);
    }

    int newChain(int p) {
        Chain c;
        // A patient cared for earlier comes back now and then; most are new.
        if (!m_idle.empty() && m_rng.percent(25)) {
            const size_t i = size_t(m_rng.below(int(m_idle.size())));
            if (m_idle[i].second < p) {
                c.patient = m_idle[i].first;
                m_idle[i] = m_idle.back();
                m_idle.pop_back();
            } else {
                c.patient = newPatient(p);
            }
        } else {
            c.patient = newPatient(p);
        }
        c.orders = 1;
        if (!m_rng.percent(40)) {
            c.orders = 2;
            while (c.orders < 6 && m_rng.percent(55))
                ++c.orders;
        }
        c.nextPeriod = p;
        const int s = m_rng.below(100);
        c.state = s < 35 ? 1 : s < 80 ? 2 : 3;
        c.doctor = m_rng.below(int(m_doctors.size()));
        if (m_rng.percent(60)) {
            c.proposer = m_rng.below(int(m_doctors.size()));
            if (c.proposer == c.doctor)
                c.proposer = -1;
        }
        c.bnofo = m_rng.pick(m_codes);
        c.bnorov = m_rng.percent(30) ? c.bnofo : m_rng.pick(m_codes);
        if (m_rng.percent(45)) {
            c.bnoki = m_rng.percent(70) ? c.bnofo : m_rng.pick(m_codes);
            c.inpatientDays = m_rng.range(2, 40);
            c.discharge = firstDay(p).addDays(-m_rng.range(1, 20));
        }
        if (m_rng.percent(50))
            c.bnomell = m_rng.pick(m_codes);
        if (m_rng.percent(60))
            c.bnoell = m_rng.pick(m_zCodes);
        const int mains = m_rng.range(1, 3);
        while (int(c.main.size()) < mains) {
            const QString code = m_rng.pick(nursingMain());
            if (std::find(c.main.begin(), c.main.end(), code) == c.main.end())
                c.main.push_back(code);
        }
        m_chains.push_back(c);
        return int(m_chains.size()) - 1;
    }

    int newPatient(int p) {
        Patient pt;
        const bool female = m_rng.percent(62);
        pt.sex = female ? QStringLiteral("N") : QStringLiteral("F");
        if (female && m_rng.percent(40)) {
            // A married woman's name after her husband's: "Kovács Jánosné".
            const QString husband = m_rng.pick(surnames());
            pt.name = husband + u' ' + m_rng.pick(maleNames()) + QStringLiteral("né");
        } else {
            pt.name = invented(m_rng, female);
        }
        pt.taj = freshTaj(m_rng, m_tajs);
        const auto& served = m_provider.served;
        // Most patients live in the provider's seat.
        pt.settlement = m_rng.percent(40) ? served[0] : served[size_t(m_rng.below(int(served.size())))];
        pt.street = m_rng.pick(streets());
        pt.street += QStringLiteral(" %1.").arg(m_rng.range(1, 120));
        pt.birthPlace = m_provider.settlements[size_t(m_rng.below(int(m_provider.settlements.size())))].name;
        pt.birth = birthDate(m_rng, yearOf(p) - 97, yearOf(p) - 55);
        pt.supplement = m_provider.settlements[size_t(pt.settlement)].outskirts && m_rng.percent(40);
        m_patients.push_back(pt);
        return int(m_patients.size()) - 1;
    }

    // One order of a chain in period p: a full sheet, or a first partial invoice continued next month.
    void order(int p, int chainIndex) {
        Chain& c = m_chains[size_t(chainIndex)];
        ++c.elszam;
        const bool lastOrder = c.elszam >= c.orders;
        const QDate first = firstDay(p);
        const int dim = first.daysInMonth();
        Sheet s;
        s.period = p;
        s.chain = chainIndex;
        s.sorsz = QStringLiteral("%1").arg(++m_serial, 5, 10, QLatin1Char('0'));
        s.finkod = contractOf(m_provider, first).finkod;
        s.elszam = c.elszam;
        s.state = c.state;
        const int r = m_rng.below(100);
        s.orderedVisits = r < 93 ? 14 : r < 98 ? m_rng.range(12, 13) : m_rng.range(9, 11);
        static const auto frequencies =
            list({"heti 3x", "heti 4x", "heti 5x", "naponta", "kétnaponta", "hetente 3 alk."});
        s.frequency = m_rng.pick(frequencies);
        chooseMix(s);

        // No first partial invoice in December: its continuation would fall into another year.
        const bool split = monthOf(p) != 12 && m_rng.percent(5);
        int n = 0;
        int startDay = 0;
        if (split) {
            s.resz = QStringLiteral("A");
            startDay = m_rng.range(dim - 9, dim - 2);
            n = m_rng.range(2, std::min(dim - startDay + 1, s.orderedVisits - 1));
        } else {
            const int v = m_rng.below(100);
            n = v < 88 ? s.orderedVisits : v < 97 ? s.orderedVisits - 1 : s.orderedVisits - m_rng.range(2, 4);
            n = std::max(1, n);
            startDay = c.elszam == 1 ? m_rng.range(1, std::min(12, dim - n + 1)) : m_rng.range(1, 3);
        }
        s.started = first.addDays(startDay - 1);
        s.ordered = s.started.addDays(-(c.elszam == 1 ? m_rng.range(0, 6) : m_rng.range(0, 3)));
        if (c.elszam >= 5) {
            // From the fifth continuous order the fund's individual permission is needed.
            s.permit = m_rng.range(1000, 9999);
            s.permitDate = s.ordered.addDays(-m_rng.range(0, 10));
        }
        std::vector<int> days = m_rng.distinct(n - 1, startDay + 1, dim);
        days.insert(days.begin(), startDay);
        visits(s, days);
        if (!split && lastOrder)
            s.closed = std::min(s.visits.back().day.addDays(m_rng.range(0, 2)), lastDay(p));
        s.activities = activityString(periodText(p), sheetActivities(c, s, p));
        m_sheets.push_back(s);
        if (split) {
            m_pending.emplace_back(m_sheets.size() - 1, chainIndex);
            c.nextPeriod = p + 2;
        } else {
            c.nextPeriod = p + 1;
        }
        if (lastOrder && !split)
            finish(chainIndex, p);
    }

    // The next partial invoice of the first one at `a`: same serial number, order and episode data.
    void secondPart(int p, size_t a, int chainIndex) {
        Chain& c = m_chains[size_t(chainIndex)];
        Sheet s = m_sheets[a];
        const int before = int(s.visits.size());
        s.period = p;
        s.resz = QStringLiteral("B");
        s.finkod = contractOf(m_provider, firstDay(p)).finkod;
        s.accounted = before;
        const int room = s.orderedVisits - before;
        const int n = m_rng.percent(60) ? room : m_rng.range(1, room);
        const int dim = firstDay(p).daysInMonth();
        visits(s, m_rng.distinct(n, 1, std::min(dim, 20)));
        const bool lastOrder = c.elszam >= c.orders;
        if (lastOrder)
            s.closed = std::min(s.visits.back().day.addDays(m_rng.range(0, 2)), lastDay(p));
        s.activities = activityString(periodText(p), sheetActivities(c, s, p));
        // The episode's allowance of 14 visits used up: both partial invoices carry the mark.
        s.full = before + n == 14;
        m_sheets[a].full = s.full;
        m_sheets.push_back(s);
        if (lastOrder)
            finish(chainIndex, p);
    }

    void finish(int chainIndex, int p) {
        m_chains[size_t(chainIndex)].nextPeriod = std::numeric_limits<int>::max() / 2;
        m_idle.emplace_back(m_chains[size_t(chainIndex)].patient, p);
    }

    void chooseMix(Sheet& s) {
        const int r = m_rng.below(100);
        s.mix = r < 82 ? 0 : r < 90 ? 1 : 2;
        const int t = m_rng.below(100);
        s.specialType = t < 70 ? 4 : t < 85 ? 5 : 6;
        if (s.mix != 0 && s.state == 3)
            s.state = 2; // a self-caring patient gets no special care
    }

    std::vector<QString> sheetActivities(const Chain& c, const Sheet& s, int p) {
        std::vector<QString> codes;
        bool nursing = false;
        bool special = false;
        for (const Visit& v : s.visits) {
            (v.careType == 2 ? nursing : special) = true;
        }
        if (nursing)
            codes = c.main;
        if (special)
            codes.push_back(QStringLiteral("11"));
        if (nursing && m_rng.percent(30))
            codes.push_back(m_rng.pick(extraActivities(periodText(p))));
        return codes;
    }

    void visits(Sheet& s, const std::vector<int>& days) {
        const Chain& c = m_chains[size_t(s.chain)];
        const int n = int(days.size());
        std::vector<bool> special(size_t(n), s.mix == 1);
        if (s.mix == 2 && n >= 3) {
            for (const int i : m_rng.distinct(m_rng.range(2, std::min(5, n - 1)), 0, n - 1))
                special[size_t(i)] = true;
        }
        int nursingCount = 0;
        for (const bool b : special)
            nursingCount += b ? 0 : 1;
        const int nurse = chooseStaff(2, nursingCount);
        const int therapist = chooseStaff(s.specialType, n - nursingCount);
        const QDate first = firstDay(s.period);
        s.visits.clear();
        for (int i = 0; i < n; ++i) {
            Visit v;
            v.day = first.addDays(days[size_t(i)] - 1);
            if (special[size_t(i)]) {
                v.careType = s.specialType;
                v.activity = QStringLiteral("11");
                v.nurse = takeVisit(s.specialType, therapist);
            } else {
                v.careType = 2;
                v.activity = c.main[size_t(m_rng.below(int(c.main.size())))];
                v.nurse = takeVisit(2, nurse);
            }
            s.visits.push_back(v);
        }
    }

    // ---- staff capacity of the month

    void startCapacity(int p) {
        const QDate first = firstDay(p);
        const QString period = periodText(p);
        m_holder.assign(size_t(m_provider.slotCount), -1);
        m_room.assign(size_t(m_provider.slotCount), 0);
        for (size_t i = 0; i < m_provider.staff.size(); ++i) {
            const Staff& s = m_provider.staff[i];
            if (s.start <= first && (s.end.isNull() || s.end >= first)) {
                m_holder[size_t(s.slot)] = int(i);
                m_room[size_t(s.slot)] = visitFrame(period, s.nursingHours, s.specialHours);
            }
        }
    }

    // A holder of this care type with room for `visits`, or the one with the most room.
    int chooseStaff(int careType, int visits) {
        std::vector<int> fits;
        int best = -1;
        for (int slot = 0; slot < m_provider.slotCount; ++slot) {
            if (m_provider.slotCareType[size_t(slot)] != careType || m_holder[size_t(slot)] < 0)
                continue;
            if (m_room[size_t(slot)] >= visits)
                fits.push_back(slot);
            if (best < 0 || m_room[size_t(slot)] > m_room[size_t(best)])
                best = slot;
        }
        return fits.empty() ? best : m_rng.pick(fits);
    }

    QString takeVisit(int careType, int slot) {
        if (slot < 0 || m_room[size_t(slot)] <= 0) {
            const int other = chooseStaff(careType, 1);
            if (other >= 0)
                slot = other;
        }
        if (slot < 0)
            throw std::logic_error("no staff for care type " + std::to_string(careType));
        --m_room[size_t(slot)];
        return m_provider.staff[size_t(m_holder[size_t(slot)])].taj;
    }

    // ---- rows

    void flushYear() {
        if (m_sheets.empty())
            return;
        std::vector<std::vector<QVariant>> lap, elrend, lapb;
        const auto& L = m_lap;
        const auto& E = m_elrend;
        const auto& B = m_lapb;
        const int lIdoszak = L("IDOSZAK"), lIntkod = L("INTKOD"), lFinkod = L("FINKOD"), lSorsz = L("SORSZ"),
                  lResz = L("RESZ"), lTaj = L("TAJ"), lKozig = L("KOZIGKOD"), lTpotl = L("TPOTL"), lBnoki = L("BNOKI"),
                  lBnorov = L("BNOROV"), lElb = L("ELB"), lApnap = L("APNAP"), lBnofo = L("BNOFO"),
                  lBnomell = L("BNOMELL"), lBnoell = L("BNOELL"), lOrvos = L("ORVOSKOD"), lOrvtip = L("ORVTIP"),
                  lElszviz = L("ELSZVIZ"), lElszam = L("ELSZAM"), lLezdat = L("LEZDAT"), lTev = L("TEVKODOK"),
                  lAztip = L("AZTIP"), lTerkat = L("TERKAT"), lAllamp = L("ALLAMP"), lSzviz = L("SZVIZ"),
                  lTele = L("TELE"), lElkuldve = L("ELKULDVE"), lAllapot = L("ALLAPOT");
        const int eIdoszak = E("IDOSZAK"), eIntkod = E("INTKOD"), eFinkod = E("FINKOD"), eSorsz = E("SORSZ"),
                  eResz = E("RESZ"), eJorv = E("JORVKOD"), eElrend = E("ELREND"), eSzakvet = E("SZAKVET"),
                  eGyak = E("GYAK"), eElviz = E("ELVIZDB"), eEngszam = E("ENGSZAM"), eEngdat = E("ENGDAT"),
                  eElkuldve = E("ELKULDVE");
        const int bIdoszak = B("IDOSZAK"), bIntkod = B("INTKOD"), bFinkod = B("FINKOD"), bSorsz = B("SORSZ"),
                  bResz = B("RESZ"), bTevkod = B("TEVKOD"), bElltip = B("ELLTIP"), bOnkep = B("ONKEP"),
                  bApdatum = B("APDATUM"), bAptaj = B("APTAJ"), bVizitdb = B("VIZITDB"), bElido = B("ELIDO"),
                  bElkuldve = B("ELKULDVE");
        const QString yes = QStringLiteral("I"), no = QStringLiteral("N"), star = QStringLiteral("*"),
                      paid = QString(QChar(0x171)); // "ű": every visit accounted by the fund
        for (const Sheet& s : m_sheets) {
            const Chain& c = m_chains[size_t(s.chain)];
            const Patient& pt = m_patients[size_t(c.patient)];
            const QString period = periodText(s.period);
            const QString sent = dispatched(s.period) ? period : QString();
            const QString accounted = accountedBack(s.period) ? period : QString();
            auto row = L.blank();
            row[size_t(lIdoszak)] = period;
            row[size_t(lIntkod)] = kProvider;
            row[size_t(lFinkod)] = s.finkod;
            row[size_t(lSorsz)] = s.sorsz;
            row[size_t(lResz)] = s.resz;
            row[size_t(lTaj)] = pt.taj;
            row[size_t(lKozig)] = m_provider.settlements[size_t(pt.settlement)].code;
            row[size_t(lTpotl)] = pt.supplement ? yes : no;
            row[size_t(lBnoki)] = c.bnoki;
            row[size_t(lBnorov)] = c.bnorov;
            row[size_t(lElb)] = date(c.discharge);
            row[size_t(lApnap)] = c.inpatientDays;
            row[size_t(lBnofo)] = c.bnofo;
            row[size_t(lBnomell)] = c.bnomell;
            row[size_t(lBnoell)] = c.bnoell;
            row[size_t(lOrvos)] = m_doctors[size_t(c.doctor)].code;
            if (period > QLatin1String("2024.04"))
                row[size_t(lOrvtip)] = QStringLiteral("1");
            row[size_t(lElszviz)] = s.accounted;
            row[size_t(lElszam)] = s.elszam;
            row[size_t(lLezdat)] = date(s.closed);
            row[size_t(lTev)] = s.activities;
            if (period >= QLatin1String("2016.01")) {
                row[size_t(lAztip)] = QStringLiteral("1");
                row[size_t(lTerkat)] = QStringLiteral("01");
                row[size_t(lAllamp)] = QStringLiteral("HUN");
            }
            row[size_t(lSzviz)] = int(s.visits.size());
            if (s.full)
                row[size_t(lTele)] = star;
            row[size_t(lElkuldve)] = sent;
            if (!accounted.isEmpty())
                row[size_t(lAllapot)] = paid;
            lap.push_back(std::move(row));

            auto order = E.blank();
            order[size_t(eIdoszak)] = period;
            order[size_t(eIntkod)] = kProvider;
            order[size_t(eFinkod)] = s.finkod;
            order[size_t(eSorsz)] = s.sorsz;
            order[size_t(eResz)] = s.resz;
            if (c.proposer >= 0)
                order[size_t(eJorv)] = m_doctors[size_t(c.proposer)].code;
            order[size_t(eElrend)] = s.ordered;
            order[size_t(eSzakvet)] = s.started;
            order[size_t(eGyak)] = s.frequency;
            order[size_t(eElviz)] = s.orderedVisits;
            order[size_t(eEngszam)] = s.permit;
            order[size_t(eEngdat)] = date(s.permitDate);
            order[size_t(eElkuldve)] = sent;
            elrend.push_back(std::move(order));

            for (const Visit& v : s.visits) {
                auto b = B.blank();
                b[size_t(bIdoszak)] = period;
                b[size_t(bIntkod)] = kProvider;
                b[size_t(bFinkod)] = s.finkod;
                b[size_t(bSorsz)] = s.sorsz;
                b[size_t(bResz)] = s.resz;
                b[size_t(bTevkod)] = v.activity;
                b[size_t(bElltip)] = v.careType;
                b[size_t(bOnkep)] = s.state;
                b[size_t(bApdatum)] = v.day;
                b[size_t(bAptaj)] = v.nurse;
                b[size_t(bVizitdb)] = 1;
                b[size_t(bElido)] = accounted;
                b[size_t(bElkuldve)] = sent;
                lapb.push_back(std::move(b));
            }
            if (dispatched(s.period))
                ++m_sentPerPeriod[s.period];
        }
        m_lapTable->insertRecords(lap);
        m_elrendTable->insertRecords(elrend);
        m_lapbTable->insertRecords(lapb);
        m_summary.sheets += int(lap.size());
        m_summary.visits += int(lapb.size());
        m_sheets.clear();
        m_pending.clear(); // a first partial invoice never waits across a year end
    }

    void writeMasterData() {
        const Layout beteg("BETEG"), orvos("ORVOS"), apol("APOL"), maradv("MARADV");
        std::vector<std::vector<QVariant>> rows;
        for (const Patient& p : m_patients) {
            auto r = beteg.blank();
            r[size_t(beteg("TAJ"))] = p.taj;
            r[size_t(beteg("NEV"))] = p.name;
            r[size_t(beteg("NEME"))] = p.sex;
            r[size_t(beteg("AZTIP"))] = QStringLiteral("1");
            r[size_t(beteg("KOZIGKOD"))] = m_provider.settlements[size_t(p.settlement)].code;
            r[size_t(beteg("CIME1"))] = m_provider.settlements[size_t(p.settlement)].name;
            r[size_t(beteg("CIME2"))] = p.street;
            r[size_t(beteg("SZULH"))] = p.birthPlace;
            r[size_t(beteg("SZULI"))] = p.birth;
            rows.push_back(std::move(r));
        }
        auto t = createOwned(m_dir, beteg);
        t->insertRecords(rows);
        addTags(*t, beteg);

        rows.clear();
        for (const Doctor& d : m_doctors) {
            auto r = orvos.blank();
            r[size_t(orvos("ORVOSKOD"))] = d.code;
            r[size_t(orvos("ONEV"))] = d.name;
            rows.push_back(std::move(r));
        }
        t = createOwned(m_dir, orvos);
        t->insertRecords(rows);
        addTags(*t, orvos);

        rows.clear();
        for (const Staff& s : m_provider.staff) {
            auto r = apol.blank();
            r[size_t(apol("APTAJ"))] = s.taj;
            r[size_t(apol("ANEV"))] = s.name;
            rows.push_back(std::move(r));
        }
        t = createOwned(m_dir, apol);
        t->insertRecords(rows);
        addTags(*t, apol);

        t = createOwned(m_dir, maradv);
        addTags(*t, maradv);
    }

    void writeCloseRecords() {
        const Layout zaras("ZARAS");
        std::vector<std::vector<QVariant>> rows;
        for (const auto& [period, sheets] : m_sentPerPeriod) {
            auto r = zaras.blank();
            const QString text = periodText(period);
            r[size_t(zaras("IDOSZAK"))] = text;
            r[size_t(zaras("ZARAS"))] = firstDay(period + 1).addDays(m_rng.range(1, 8));
            r[size_t(zaras("LAPOKSZ"))] = sheets;
            if (accountedBack(period)) {
                r[size_t(zaras("RUKKULD"))] = firstDay(period + 2).addDays(m_rng.range(9, 24));
                r[size_t(zaras("ALAPDIJ"))] = baseFee(text);
                r[size_t(zaras("ELOLEG"))] = double(sheets * 13 * baseFee(text) / 2000 * 1000);
            }
            rows.push_back(std::move(r));
        }
        auto t = createOwned(m_dir, zaras);
        t->insertRecords(rows);
        addTags(*t, zaras);
        m_summary.closedPeriods = int(rows.size());
    }

    QString m_dir;
    Options m_options;
    Rng m_rng;
    Layout m_lap, m_elrend, m_lapb;
    int m_first = 0, m_last = 0;
    Provider m_provider;
    std::unordered_set<QString> m_tajs;
    std::vector<QString> m_codes, m_zCodes;
    std::vector<Doctor> m_doctors;
    std::vector<Patient> m_patients;
    std::vector<Chain> m_chains;
    std::vector<int> m_active;
    std::vector<std::pair<int, int>> m_idle; // patient, the period of the last visit
    std::vector<std::pair<size_t, int>> m_pending;
    std::vector<Sheet> m_sheets; // of the current year
    int m_serial = 0;
    std::vector<int> m_holder; // staff index of each slot in the current month
    std::vector<int> m_room;   // visits each slot may still make this month
    std::map<int, int> m_sentPerPeriod;
    std::unique_ptr<dbf::Table> m_lapTable, m_elrendTable, m_lapbTable;
    Summary m_summary;
};

void validate(const Options& o) {
    if (o.years < 0 || o.years > 100)
        throw std::invalid_argument("years must be between 0 and 100");
    if (o.sheetsPerMonth < 1 || o.sheetsPerMonth > 5000)
        throw std::invalid_argument("sheets per month must be between 1 and 5000");
    if (o.openMonths < 0)
        throw std::invalid_argument("open months cannot be negative");
    if (!o.until.isEmpty() && !validPeriod(o.until))
        throw std::invalid_argument("until must be a period YYYY.MM, not " + o.until.toStdString());
}

} // namespace

QString providerCode() {
    return kProvider;
}

QString lastPeriod(const Options& options) {
    validate(options);
    if (!options.until.isEmpty()) {
        if (options.years > 0 && options.until < kFirstLayoutPeriod)
            throw std::invalid_argument("sheets can be generated from 2005.02 on only");
        return options.until;
    }
    const QDate previous = appclock::today().addMonths(-1);
    return periodText(monthIndex(previous.year(), previous.month()));
}

QString firstPeriod(const Options& options) {
    const int last = monthIndex(lastPeriod(options));
    const int first = std::max(last - 12 * std::max(1, options.years) + 1, monthIndex(kFirstLayoutPeriod));
    return periodText(first);
}

QString tajWithCheckDigit(uint32_t firstEightDigits) {
    const QString body = QStringLiteral("%1").arg(firstEightDigits % 100000000u, 8, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (body[i].unicode() - u'0') * (i % 2 == 0 ? 3 : 7);
    return body + QString::number(sum % 10);
}

void writeFundFiles(const QString& dataDir, const Options& options) {
    const QString until = lastPeriod(options);
    const Provider p = buildProvider(options, until);
    const QDir dir(dataDir);
    const Settlement& seat = p.settlements[size_t(p.served[0])];

    writeTable(
        dir.filePath(QStringLiteral("Part.dbf")),
        {C("INTKOD", 4), C("INTE", 50), C("MEGYE", 2), C("IRSZAM", 4), C("HELY", 25), C("UTCA", 30), C("TELEFON", 15)},
        {{kProvider, p.name, p.county, seat.zip, seat.name, p.street, QStringLiteral("06-52-555-0147")}});

    std::vector<std::vector<QVariant>> rows;
    for (const Contract& c : p.contracts) {
        // Staff counts as at the start of the contract period.
        int dipl = 0, szakap = 0, gyogyt = 0, fizio = 0, logop = 0, all = 0;
        for (const Staff& s : p.staff) {
            if (s.start > c.start || (!s.end.isNull() && s.end < c.start))
                continue;
            ++all;
            if (s.careType == 4)
                ++gyogyt;
            else if (s.careType == 5)
                ++fizio;
            else if (s.careType == 6)
                ++logop;
            else if (s.qualification == u8("Szakápoló"))
                ++szakap;
            else
                ++dipl;
        }
        rows.push_back({kProvider,
                        c.number,
                        c.finkod,
                        c.start,
                        date(c.end),
                        c.planned,
                        c.normative,
                        c.normNursing,
                        c.normSpecial,
                        c.extra,
                        c.extraNursing,
                        c.extraSpecial,
                        int(p.sites.size()),
                        dipl,
                        0,
                        0,
                        szakap,
                        gyogyt,
                        logop,
                        fizio,
                        all});
    }
    writeTable(dir.filePath(QStringLiteral("Szerz.dbf")),
               {C("INTKOD", 4),  C("SZSZAM", 20), C("FINKOD", 9),   D("SZKEZD"),    D("SZVEG"),     N("TERVVIZ", 6),
                N("NORMVIZ", 6), N("APTVIZ", 6),  N("SZAKTVIZ", 6), N("POTVIZ", 6), N("PAPVIZ", 6), N("PSZAKVIZ", 6),
                N("TELEP", 2),   N("DIPL", 3),    N("D_OKT", 3),    N("MENTO", 3),  N("SZAKAP", 3), N("GYOGYT", 3),
                N("LOGOP", 3),   N("FIZIO", 3),   N("OSSZD", 4)},
               rows);

    rows.clear();
    for (const Staff& s : p.staff) {
        const bool nursing = s.careType == 2;
        rows.push_back({kProvider,
                        s.serial,
                        s.start,
                        date(s.end),
                        s.taj.toLongLong(),
                        s.name,
                        s.birthPlace,
                        s.birth,
                        s.qualification,
                        s.extraQualification,
                        QString(),
                        QString(),
                        nursing ? QStringLiteral("X") : QString(),
                        nursing ? QString() : QStringLiteral("X"),
                        s.nursingHours,
                        s.specialHours,
                        s.nursingHours + s.specialHours,
                        s.employment,
                        s.otherEmployer.isEmpty() ? QStringLiteral("N") : QStringLiteral("I"),
                        s.otherEmployer,
                        s.otherHours});
    }
    // TAJ is numeric in the fund's staff file: leading zeros are the reader's business.
    writeTable(dir.filePath(QStringLiteral("Szolgsz.dbf")),
               {C("INTKOD", 4),  N("SSORSZAM", 5), D("KEZD"),       D("VEG"),        N("TAJ", 9),     C("NEV", 30),
                C("SZHELY", 25), D("SZIDO"),       C("SZAKA", 40),  C("SZAKB1", 40), C("SZAKB2", 40), C("SZAKBR", 40),
                C("TEVA", 1),    C("TEVSZ", 1),    N("SZAKAPO", 2), N("SZAKIRO", 2), N("OSSZO", 2),   C("FOGLMIN", 1),
                C("MASFOGL", 1), C("MASHOL", 30),  N("HETIO", 2)},
               rows);

    rows.clear();
    for (const Settlement& s : p.settlements)
        rows.push_back({s.code, s.name, s.zip, p.county});
    writeTable(dir.filePath(QStringLiteral("Telepul.dbf")),
               {C("KOZIGKOD", 7), C("HELYNEV", 25), C("IRSZ", 4), C("MEGYE", 2)}, rows);

    rows.clear();
    for (const Area& a : p.areas) {
        const Settlement& s = p.settlements[size_t(a.settlement)];
        rows.push_back(
            {a.site, a.start, QVariant(), s.code, s.name, s.population, s.outskirts ? QStringLiteral("K") : QString()});
    }
    writeTable(
        dir.filePath(QStringLiteral("Terulet.dbf")),
        {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7), C("HELYNEV", 25), N("LETSZAM", 7), C("KULTER", 1)},
        rows);

    rows.clear();
    for (const Site& s : p.sites) {
        const Settlement& at = p.settlements[size_t(s.settlement)];
        rows.push_back({s.serial, s.start, QVariant(), at.code, at.name, s.address, 5});
    }
    writeTable(dir.filePath(QStringLiteral("Thely.dbf")),
               {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7), C("HELYNEV", 25), C("CIM", 40), N("NAP", 1)},
               rows);

    rows.clear();
    for (const Bno& b : bnoList())
        rows.push_back({b.code, b.name});
    writeTable(dir.filePath(QStringLiteral("Bnotorzs.dbf")), {C("KOD10", 5), C("NEV", 80)}, rows);
}

Summary writeSheets(const QString& dataDir, const Options& options) {
    validate(options);
    if (options.years == 0)
        return {};
    SheetWriter writer(dataDir, options);
    return writer.run();
}

Summary writeHome(const QString& home, const Options& options) {
    firstPeriod(options); // refuses bad options before anything is written
    const QString data = QDir(home).filePath(QStringLiteral("DATA"));
    if (!QDir().mkpath(data))
        throw std::runtime_error("cannot create " + data.toStdString());
    writeFundFiles(data, options);
    return writeSheets(data, options);
}

} // namespace demo
