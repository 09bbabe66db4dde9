/*
 * Defines the lookup grid frames, one entry per FrameKind, built once into a static vector the
 * first time frameDef is called. Each brace list fills the FrameDef fields in their declared
 * order: kind, className, table, gridName, hint, columns, entryTag, keyUpToo, sheetRules,
 * yellowTitles. frameDef searches that vector by kind and returns a reference into it, which stays
 * valid for the rest of the program.
 */
#include "framedef.h"

#include <stdexcept>

namespace masterdata {

namespace {

// Field and tag names are read as Latin-1. A column built with an empty tag leaves the active tag
// unchanged when its title is clicked, and GridFrame then only moves to the first row.
FrameColumn col(const char* field, const QString& title, const char* tag = "") {
    return {QString::fromLatin1(field), title, QString::fromLatin1(tag), false};
}

std::vector<FrameDef> build() {
    std::vector<FrameDef> s;
    s.push_back({FrameKind::Apol,
                 QStringLiteral("TApolkep"),
                 QStringLiteral("Apol"),
                 QStringLiteral("DBGApol"),
                 QStringLiteral("Szakápolói adatok megjelenítése"),
                 {col("APTAJ", QStringLiteral("TAJ szám"), "APOL1"), col("ANEV", QStringLiteral("Név"), "Apol2")},
                 QStringLiteral("APOL1"),
                 true,
                 false,
                 true});
    s.push_back(
        {FrameKind::Orvos,
         QStringLiteral("TOrvoskep"),
         QStringLiteral("Orvos"),
         QStringLiteral("DBGOrvos"),
         QStringLiteral("Orvos adatok megjelenítése"),
         {col("ORVOSKOD", QStringLiteral("Pecsétszám"), "ORVOS1"), col("ONEV", QStringLiteral("Név"), "ORVOS2")},
         QStringLiteral("ORVOS1"),
         true,
         false,
         true});
    s.push_back({FrameKind::Beteg,
                 QStringLiteral("TBetegkep"),
                 QStringLiteral("Beteg"),
                 QStringLiteral("DBGBeteg"),
                 QStringLiteral("Beteg adatok megjelenítése"),
                 {col("TAJ", QStringLiteral("TAJ szám"), "Beteg1"), col("NEV", QStringLiteral("Beteg neve"), "Beteg2"),
                  col("NEME", QStringLiteral("Neme")), col("SZULI", QStringLiteral("Születési idő"))},
                 QStringLiteral("Beteg1"),
                 true,
                 false,
                 true});
    // The hint is empty, so GridFrame sets no tooltip or status tip on this grid. keyUpToo is
    // false, so search keys are handled on key-down only.
    s.push_back({FrameKind::Telep,
                 QStringLiteral("TTelepkep"),
                 QStringLiteral("Telepul"),
                 QStringLiteral("DBGTelep"),
                 QString(),
                 {col("KOZIGKOD", QStringLiteral("Kód"), "TEL1"), col("HELYNEV", QStringLiteral("Megnevezés"), "TEL2")},
                 QStringLiteral("TEL1"),
                 false,
                 false,
                 true});
    // The entry tag "Bno1" differs from the column tag "bno1" only in case. GridFrame::useTag
    // compares tags case-insensitively, so it does not count this as a change.
    s.push_back({FrameKind::Bno,
                 QStringLiteral("TBNOkep"),
                 QStringLiteral("Bnotorzs"),
                 QStringLiteral("DBGbno"),
                 QStringLiteral("BNO kódok megjelenítése"),
                 {col("KOD10", QStringLiteral("BNO kód"), "bno1"), col("NEV", QStringLiteral("Megnevezés"), "bno2")},
                 QStringLiteral("Bno1"),
                 true,
                 false,
                 true});
    // The column is not a table field. GridFrame gives column 3 of the Lap frame a lookup function
    // and sizes the column as 25 characters. bnev must therefore stay fourth in the Lap column
    // list.
    FrameColumn bnev = col("bnev", QStringLiteral("bnev"));
    bnev.lookup = true;
    // Lap uses the sheet rules and keeps the default title style. Under the sheet rules
    // paintTitles marks only column 0 or 2 in red, which are the two columns with tags (LAP1,
    // LAP2).
    s.push_back({FrameKind::Lap,
                 QStringLiteral("TLapkep"),
                 QStringLiteral("Lap"),
                 QStringLiteral("DBGlap"),
                 QString(),
                 {col("SORSZ", QStringLiteral("Sorszám"), "LAP1"), col("RESZ", QStringLiteral("RESZ")),
                  col("TAJ", QStringLiteral("Taj szám"), "LAP2"), bnev, col("IDOSZAK", QStringLiteral("IDOSZAK")),
                  col("SZVIZ", QStringLiteral("Vizitszám")), col("ELKULDVE", QStringLiteral("Elküldve")),
                  col("ALLAPOT", QStringLiteral("Fizetve")), col("JELOLES", QStringLiteral("Jel")),
                  col("MODTIPUS", QStringLiteral("Korr."))},
                 QStringLiteral("LAP1"),
                 false,
                 true,
                 false});
    // The entry tag is empty, so this frame has no search. GridFrame shows no search caption, and
    // entering the frame only moves to the first row.
    s.push_back({FrameKind::Marad,
                 QStringLiteral("Tmaradkep"),
                 QStringLiteral("Maradv"),
                 QStringLiteral("DBGmarad"),
                 QStringLiteral("Maradványok megjelenítése"),
                 {col("MIDOSZAK", QStringLiteral("Időszak")), col("FT", QStringLiteral("Ft"))},
                 QString(),
                 false,
                 false,
                 true});
    return s;
}

} // namespace

const FrameDef& frameDef(FrameKind kind) {
    // Built on first call and kept. The loop below looks through seven entries, one for each
    // enumerator.
    static const std::vector<FrameDef> all = build();
    for (const FrameDef& s : all) {
        if (s.kind == kind)
            return s;
    }
    // Every enumerator has an entry above, so only a FrameKind value outside the enumerators
    // reaches this throw.
    throw std::out_of_range("unknown frame kind");
}

} // namespace masterdata
