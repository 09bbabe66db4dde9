/*
 * Keeps the fixed list of main disease groups and turns an item's closing "(X00-Y99)" into the
 * lowest and highest BNO codes of that group. groups() builds the list once, on its first call,
 * and hands back the same object after that. range() reads only the item's text, at fixed
 * positions counted back from its end once trailing spaces are dropped.
 */
#include "bnocsoport.h"

namespace bnocsoport {

const QStringList& groups() {
    // A function-local static, so the list is built on first use and lives for the rest of the
    // program. The Z item ends in a space after its parenthesis, and range() drops that space.
    static const QStringList list = {
        QStringLiteral("A bőr és bőralatti szövet betegségei (L00-L99)"),
        QStringLiteral("A csont-izomrendszer és kötőszövet betegségei (M00-M99)"),
        QStringLiteral("A fül és a csecsnyúlvány megbetegedései (H60-H95)"),
        QStringLiteral("A keringési rendszer betegségei (I00-I99)"),
        QStringLiteral("A légzőrendszer betegségei (J00-J99)"),
        QStringLiteral("A morbiditás és mortalitás külső okai (V01-Y98)"),
        QStringLiteral("A perinatális szakban keletkező bizonyos állapotok (P00-P96)"),
        QStringLiteral("A szem és függelékeinek betegségei (H00-H59)"),
        QStringLiteral("A vér és a vérképző szervek betegségei (D58-D89)"),
        QStringLiteral("Az egészségi állapotot befolyásoló tényezők (Z00-Z99) "),
        QStringLiteral("Az emésztőrendszer betegségei (K00-K93)"),
        QStringLiteral("Az idegrendszer betegségei (G00-G99)"),
        QStringLiteral("Az urogenitális rendszer megbetegedései (N00-N99)"),
        QStringLiteral("Daganatok (C00-D48)"),
        QStringLiteral("Endocrin, táplálkozási és anyagcsere betegségek (E00-E90)"),
        QStringLiteral("Fertőző és parazitás betegségek (A00-B99)"),
        QStringLiteral("Máshova nem osztályozott panaszok, tünetek... (R00-R99)"),
        QStringLiteral("Mentális- és viselkedészavarok (F00-F99)"),
        QStringLiteral("Sérülés, mérgezés és külső okok bizonyos egyéb következményei (S00-T98)"),
        QStringLiteral("Terhesség, szülés és a gyermekágy (O00-O99)"),
        QStringLiteral("Veleszületett rendellenességek (Q00-Q99)"),
    };
    return list;
}

Range range(const QString& item) {
    // Trailing spaces are cut off first, so "(Z00-Z99) " is read the same way as an item with no
    // space.
    qsizetype end = item.size();
    while (end > 0 && item.at(end - 1) == QLatin1Char(' '))
        --end;
    // "...(C00-D48)": the first code starts 8 characters before the end, the last code 4.
    if (end < 9)
        return {};
    // For "Daganatok (C00-D48)" the last code begins 4 characters before the end ("D48") and the
    // first code 8 before it ("C00"). This gives "C0000" and "D4899".
    return {item.mid(end - 8, 3) + QStringLiteral("00"), item.mid(end - 4, 3) + QStringLiteral("99")};
}

} // namespace bnocsoport
