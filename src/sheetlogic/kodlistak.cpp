/*
 * Holds the fixed activity and care-type code lists and turns them into the lines of the code
 * chooser and the activities dialog, and chosen lines back into codes. The list from 2009.09 is
 * built once from the pre-2009 list, so both keep one order, and tevkiLines and tevszov index
 * lines and codes the same way. Every period test compares "YYYY.MM" strings as text against
 * 2009.09.
 */
#include "kodlistak.h"

#include <algorithm>

namespace kodlistak {

namespace {

// Compared as text, which orders zero-padded "YYYY.MM" periods by date: "2009.08" < "2009.09" <=
// "2010.01".
const QString kCut = QStringLiteral("2009.09");

// Main-activity codes offered by the chooser from 2009.09 (12, 13 and the 9 codes are not main
// activities there).
const QStringList kMainFrom2009 = {
    QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3a"), QStringLiteral("3b"), QStringLiteral("4"),
    QStringLiteral("5"),  QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8a"), QStringLiteral("8b"),
    QStringLiteral("8c"), QStringLiteral("10"), QStringLiteral("11")};

// Before 2009.09 both helpers offer the entries 1 to 11, without 12.
constexpr int kBeforeLines = 19;

// Each line starts with its one-character code, which valaszCode takes back for "E".
const QStringList kCareTypes = {QStringLiteral("2 Szakápolás"), QStringLiteral("4 Gyógytorna"),
                                QStringLiteral("5 Fizioterápia"), QStringLiteral("6 Logopédia")};

// Codes have one or two characters, so a line such as "3a  Rendszeres..." or "1  Szondán..." holds
// its code in its first two characters.
QString twoSpaced(const Activity& a) {
    return a.code + QStringLiteral("  ") + a.name;
}

} // namespace

const std::vector<Activity>& activitiesBefore2009() {
    static const std::vector<Activity> list = {
        {QStringLiteral("1"), QStringLiteral("Szondán át történő táplálás")},
        {QStringLiteral("2"), QStringLiteral("Tracheális kanül tisztítása")},
        {QStringLiteral("3a"), QStringLiteral("Állandó katéter cseréje")},
        {QStringLiteral("3b"), QStringLiteral("Rendszeres hólyagöblítés")},
        {QStringLiteral("4"), QStringLiteral("Intravénás folyadékpótlás")},
        {QStringLiteral("5"), QStringLiteral("Baleseti és egyéb műtétek utáni ellátás")},
        {QStringLiteral("6"), QStringLiteral("Műtéti területek ellátása")},
        {QStringLiteral("7"), QStringLiteral("Dekubitus ellátás")},
        {QStringLiteral("8a"), QStringLiteral("Gyógyászati segédeszközök betanítása")},
        {QStringLiteral("8b"), QStringLiteral("Mozgás és mozgatás eszközeinek betanítása")},
        {QStringLiteral("8c"), QStringLiteral("Hely- és helyzetváltoztatás ")},
        {QStringLiteral("9a"), QStringLiteral("EKG, oscillometria")},
        {QStringLiteral("9b"), QStringLiteral("Oxigénterápia")},
        {QStringLiteral("9c"), QStringLiteral("Légzésterápia")},
        {QStringLiteral("9d"), QStringLiteral("Szívó alkalmazása")},
        {QStringLiteral("9e"), QStringLiteral("Gyógylámpák alkalmazása")},
        {QStringLiteral("9f"), QStringLiteral("TENS készülék alkalmazása")},
        {QStringLiteral("10"), QStringLiteral("Tartós fájdalomcsillapítás ")},
        {QStringLiteral("11"), QStringLiteral("Szakirányú szolgáltatások")},
        {QStringLiteral("12"), QStringLiteral("Haldokló beteg otthonában történő ellátás")},
    };
    return list;
}

const std::vector<Activity>& activitiesFrom2009() {
    // Built once, on first use, from the pre-2009 list: its 20 entries, less 9a, 9e and 9f, plus
    // 13, make 18.
    static const std::vector<Activity> list = [] {
        std::vector<Activity> l;
        for (const Activity& a : activitiesBefore2009()) {
            if (a.code == QLatin1String("9a") || a.code == QLatin1String("9e") || a.code == QLatin1String("9f"))
                continue;
            l.push_back(a);
            // The rename changes only the copy just pushed, so the pre-2009 list keeps the old 9c
            // name.
            if (a.code == QLatin1String("9c"))
                l.back().name = QStringLiteral("UH inhalálás, Légzésterápia");
        }
        l.push_back({QStringLiteral("13"), QStringLiteral("Beteg pszichés vezetése, tanácsadás, tanítás stb.")});
        return l;
    }();
    return list;
}

bool from2009(const QString& period) {
    return period >= kCut;
}

bool listan(const QString& code, const QString& period) {
    const auto& list = from2009(period) ? activitiesFrom2009() : activitiesBefore2009();
    return std::any_of(list.begin(), list.end(), [&](const Activity& a) { return a.code == code; });
}

QStringList valaszLines(const QString& thol, const QString& period) {
    QStringList lines;
    if (thol == QLatin1String("E"))
        return kCareTypes;
    if (thol != QLatin1String("T"))
        return lines;
    if (from2009(period)) {
        // Of the 18 entries this keeps the 13 codes of kMainFrom2009, in list order; 9b, 9c, 9d,
        // 12 and 13 are left out.
        for (const Activity& a : activitiesFrom2009())
            if (kMainFrom2009.contains(a.code))
                lines << twoSpaced(a);
    } else {
        const auto& list = activitiesBefore2009();
        for (int i = 0; i < kBeforeLines; ++i)
            lines << twoSpaced(list[i]);
    }
    return lines;
}

// A two-character code comes back whole ("10  Tartós..." gives "10"); a one-character code loses
// the following space by trimming ("1 " gives "1"); an empty line gives an empty code.
QString valaszCode(const QString& thol, const QString& line) {
    if (thol == QLatin1String("T"))
        return line.left(2).trimmed();
    if (thol == QLatin1String("E"))
        return line.left(1).trimmed();
    return {};
}

QStringList tevkiLines(const QString& period) {
    QStringList lines;
    if (from2009(period)) {
        for (const Activity& a : activitiesFrom2009())
            lines << twoSpaced(a);
    } else {
        const auto& list = activitiesBefore2009();
        // leftJustified pads but does not cut, so "1" becomes "1   " and "3a" becomes "3a  "; no
        // code is longer than two characters, so every name starts in the fifth column.
        for (int i = 0; i < kBeforeLines; ++i)
            lines << list[i].code.leftJustified(4, QLatin1Char(' ')) + list[i].name;
    }
    return lines;
}

QString tevszov(const QString& period, const std::vector<bool>& selected) {
    const auto& list = activitiesFrom2009();
    const auto& before = activitiesBefore2009();
    const bool from = from2009(period);
    const std::size_t n = from ? list.size() : kBeforeLines;
    QString result;
    for (std::size_t i = 0; i < n; ++i) {
        const QString& code = from ? list[i].code : before[i].code;
        // A selection shorter than the list leaves the remaining codes unchosen; extra entries are
        // ignored.
        const bool chosen = i < selected.size() && selected[i];
        // Worked lengths: from 2009.09, six one-character and twelve two-character codes make 30
        // characters; before, six and thirteen make 32.
        result += chosen ? code : QString(code.size(), QLatin1Char(' '));
    }
    return result;
}

} // namespace kodlistak
