// The invented world: periods, word lists, diagnoses and activity codes, and the helpers that write tables.

#include "world.h"

#include <QDir>
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace demo {

// Adds a fixed increment to the state each call and scrambles the sum with xor-shifts and
// multiplications; the output depends only on the state, so a given seed repeats the same
// sequence.
uint64_t Rng::next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Partial shuffle of lo..hi: each of the first k positions swaps with a random position at or
// after it, giving k distinct values, which are kept and sorted. distinct(3, 1, 5) may give {2, 4,
// 5}; k above the range size gives the whole range, k <= 0 or lo > hi gives none.
std::vector<int> Rng::distinct(int k, int lo, int hi) {
    std::vector<int> all;
    for (int i = lo; i <= hi; ++i)
        all.push_back(i);
    for (int i = 0; i < k && i < int(all.size()); ++i)
        std::swap(all[size_t(i)], all[size_t(i + below(int(all.size()) - i))]);
    // The min keeps the resize within the range when k exceeds its size.
    all.resize(size_t(std::min<int>(k, int(all.size()))));
    // Ascending order is what order and secondPart rely on for visit days.
    std::sort(all.begin(), all.end());
    return all;
}

// The literals are UTF-8 with accented letters, so they are decoded as UTF-8.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

std::vector<QString> list(std::initializer_list<const char*> items) {
    std::vector<QString> out;
    for (const char* s : items)
        out.push_back(u8(s));
    return out;
}

// March 2023 gives 2023 * 12 + 2 = 24278; consecutive months are consecutive integers, December to
// January included.
int monthIndex(int year, int month) {
    return year * 12 + month - 1;
}

int monthIndex(const QString& period) {
    // Expects "YYYY.MM": characters 0 to 3 are the year, 5 and 6 the month.
    return monthIndex(period.left(4).toInt(), period.mid(5, 2).toInt());
}

// The inverse of monthIndex: 24278 / 12 = 2023.
int yearOf(int index) {
    return index / 12;
}

// 24278 % 12 = 2, giving month 3.
int monthOf(int index) {
    return index % 12 + 1;
}

// Zero-padded, e.g. "2023.03", the layout monthIndex parses and the string comparisons elsewhere
// expect.
QString periodText(int index) {
    return QStringLiteral("%1.%2")
        .arg(yearOf(index), 4, 10, QLatin1Char('0'))
        .arg(monthOf(index), 2, 10, QLatin1Char('0'));
}

QDate firstDay(int index) {
    return QDate(yearOf(index), monthOf(index), 1);
}

// Uses daysInMonth, so February of a leap year ends on the 29th.
QDate lastDay(int index) {
    const QDate d = firstDay(index);
    return QDate(d.year(), d.month(), d.daysInMonth());
}

bool validPeriod(const QString& p) {
    // A four-digit year, a dot and a month from 01 to 12.
    static const QRegularExpression re(QStringLiteral("^\\d{4}\\.(0[1-9]|1[0-2])$"));
    return re.match(p).hasMatch();
}

// Steps are listed by start period; zero-padded periods compare as strings in time order, so the
// loop leaves the last step reached. "2023.05" gives 4700; anything before "1999.04" gives 1600.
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

// Weekly hours scaled per 40 hours into visits per month; until 2011.12 nursing and special hours
// weigh differently. 20 + 20 hours in 2010 give 55 + 44 = 99; 30 hours in 2022 give 132. floor
// drops fractions.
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

// A static local, built on first call; the returned reference stays valid for the program's run.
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

// Every first part joined with every ending gives 24 * 12 = 288 names, built afresh on each call.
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

// Three-character stems only; bnoList derives the subcodes from them.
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

// For each stem, the stem itself plus 3 to 8 subcodes, each the stem with digit j appended and a
// qualifier added to the name; Z stems take their own qualifiers.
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
        // (i * 7) % 6 equals i % 6, so counts cycle from 3 to 8; the third stem (i = 2) gets 5.
        const int subcodes = 3 + (i * 7) % 6;
        for (int j = 0; j < subcodes; ++j) {
            // Qualifiers are taken 5 apart, wrapping around: for i = 2 with 12 qualifiers, indexes
            // 2, 7, 0, 5, 10.
            const QString qualifier = q[size_t((i + j * 5) % int(q.size()))];
            out.push_back({stem + QString::number(j), name + QStringLiteral(", ") + qualifier});
        }
        ++i;
    }
    return out;
}

// The column order activityString lays out for periods before 2009.09.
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

const std::vector<QString>& nursingMain() {
    // Repeated entries make those codes more likely when picked at random.
    static const auto v = list({"7", "6", "3a", "1", "10", "5", "8b", "4", "7", "6", "2", "3b", "8a", "8c", "10", "7"});
    return v;
}

std::vector<QString> extraActivities(const QString& period) {
    if (period >= QLatin1String("2009.09"))
        return list({"9b", "9c", "9d", "12", "13"});
    return list({"9a", "9b", "9c", "9d", "9e", "9f"});
}

QString activityString(const QString& period, const std::vector<QString>& selected) {
    // Each code of the period's list is written in place or as as many spaces, so every code keeps
    // its column: with "1" and "3a" selected the string starts "1 3a". Order and duplicates in
    // selected don't matter; codes not in the list are left out.
    const auto& all = period >= QLatin1String("2009.09") ? activitiesFrom2009() : activitiesBefore();
    QString out;
    for (const QString& code : all) {
        const bool on = std::find(selected.begin(), selected.end(), code) != selected.end();
        out += on ? code : QString(code.size(), u' ');
    }
    return out;
}

QVariant date(const QDate& d) {
    // An invalid or null date becomes a null QVariant.
    return d.isValid() ? QVariant(d) : QVariant();
}

void writeTable(const QString& path, const std::vector<FieldDef>& fields,
                const std::vector<std::vector<QVariant>>& rows) {
    // The table is created, filled and destroyed when t goes out of scope at return.
    auto t = dbf::Table::create(path, fields);
    t->insertRecords(rows);
}

std::unique_ptr<dbf::Table> createOwned(const QString& dataDir, const Layout& layout) {
    // The caller owns the returned table; its file lies in dataDir under the layout's file name.
    return dbf::Table::create(QDir(dataDir).filePath(layout.def().fileName), layout.def().fields);
}

void addTags(dbf::Table& t, const Layout& layout) {
    for (const auto& tag : layout.def().tags)
        t.addTag(tag.name, tag.expression);
}

// Case-insensitive lookup of a field's column index; a missing field throws a logic_error naming
// the field and the layout.
int Layout::operator()(const char* field) const {
    const QString name = QString::fromLatin1(field);
    for (size_t i = 0; i < m_def.fields.size(); ++i) {
        if (m_def.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    throw std::logic_error("no field " + std::string(field) + " in " + m_def.name.toStdString());
}

} // namespace demo
