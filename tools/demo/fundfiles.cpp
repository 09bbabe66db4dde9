// The county fund's seven files, as the fund sends them: no tags, its own field layouts.

#include "world.h"

#include <QDir>

namespace demo {

// lastPeriod validates the options first, so invalid options throw std::invalid_argument before
// any file is written. The provider is rebuilt from the options and that period, so the same
// options give the same seven files.
void writeFundFiles(const QString& dataDir, const Options& options) {
    const QString until = lastPeriod(options);
    const Provider p = buildProvider(options, until);
    const QDir dir(dataDir);
    // buildProvider puts settlement 0 first in served, so the seat is the first generated
    // settlement. Its zip and name fill the single Part row.
    const Settlement& seat = p.settlements[size_t(p.served[0])];

    writeTable(
        dir.filePath(QStringLiteral("Part.dbf")),
        {C("INTKOD", 4), C("INTE", 50), C("MEGYE", 2), C("IRSZAM", 4), C("HELY", 25), C("UTCA", 30), C("TELEFON", 15)},
        {{kProvider, p.name, p.county, seat.zip, seat.name, p.street, QStringLiteral("06-52-555-0147")}});

    std::vector<std::vector<QVariant>> rows;
    // Each contract gives one Szerz row. The staff counts are taken from p.staff as it stands on
    // the contract's start day.
    for (const Contract& c : p.contracts) {
        // Staff counts as at the start of the contract period.
        int dipl = 0, szakap = 0, gyogyt = 0, fizio = 0, logop = 0, all = 0;
        for (const Staff& s : p.staff) {
            // A staff member counts if they started on or before the contract start and had not
            // ended before it; a null end counts as still employed. Example: someone from
            // 2004-01-01 to 2011-12-31 counts for the contracts starting 2004 and 2008, but not
            // for the one starting 2012.
            if (s.start > c.start || (!s.end.isNull() && s.end < c.start))
                continue;
            ++all;
            // Care types 4, 5 and 6 are tested before the qualification. Among the remaining
            // staff, only the qualification "Szakápoló" counts as SZAKAP and every other
            // qualification counts as DIPL. `all` counts everyone in range.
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
        // Values must follow the order of the Szerz field list below. D_OKT and MENTO are always
        // 0, and TELEP is the number of sites.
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
    // Each staff member gives one row, so every successive holder of a slot appears. TEVA gets "X"
    // for care type 2 and TEVSZ gets it otherwise. OSSZO is the sum of both hour counts. MASFOGL
    // is "I" only when there is another employer. SZAKB2 and SZAKBR stay empty.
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
    // Every generated settlement is written, not only the served ones, and each takes the
    // provider's county.
    for (const Settlement& s : p.settlements)
        rows.push_back({s.code, s.name, s.zip, p.county});
    writeTable(dir.filePath(QStringLiteral("Telepul.dbf")),
               {C("KOZIGKOD", 7), C("HELYNEV", 25), C("IRSZ", 4), C("MEGYE", 2)}, rows);

    rows.clear();
    // Each area gives one row with a null VEG. KULTER is "K" for outskirts and empty otherwise.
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
        // Each site gives one row with a null VEG, and NAP is always 5.
        rows.push_back({s.serial, s.start, QVariant(), at.code, at.name, s.address, 5});
    }
    writeTable(dir.filePath(QStringLiteral("Thely.dbf")),
               {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7), C("HELYNEV", 25), C("CIM", 40), N("NAP", 1)},
               rows);

    rows.clear();
    // Bnotorzs holds the whole of bnoList.
    for (const Bno& b : bnoList())
        rows.push_back({b.code, b.name});
    writeTable(dir.filePath(QStringLiteral("Bnotorzs.dbf")), {C("KOD10", 5), C("NEV", 80)}, rows);
}

} // namespace demo
