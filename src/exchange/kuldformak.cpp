/*
 * Describes the dBASE layouts of the header, visit and diagnosis dispatch files for each layout
 * generation, and writes the header bytes of empty template files. keszit turns an ordered field
 * list into a Forma, letting dbf::Schema work out the field offsets and the record length. formak
 * picks a header, visit and diagnosis layout by comparing period strings. The named layouts come
 * from a map built once, while the oldest visit and diagnosis layouts have no name and are built
 * on each call. sablonBajtok writes a dBASE header with zero records for a named layout.
 */
#include "exchange/kuldformak.h"

#include <QDate>
#include <map>
#include <stdexcept>

namespace kuldformak {

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Layout generations of the header file.
enum class Fej { Szka, Szkauj, Szkauj2 };

// The schema fixes the offsets and the record length from the field order; nyelv becomes byte 29
// of the template header.
Forma keszit(const char* nev, std::vector<dbf::FieldDef> mezok, unsigned char nyelv) {
    Forma f;
    f.sablon = QString::fromLatin1(nev);
    f.nyelv = nyelv;
    const dbf::Schema schema(std::move(mezok));
    f.mezok = schema.fields();
    f.rekordhossz = schema.recordLength();
    return f;
}

// The sheet key every file's rows begin with; the newest layouts add FINKOD, the oldest row files lack
// IDOSZAK.
std::vector<dbf::FieldDef> kulcs(bool finkod, bool idoszak) {
    // For example kulcs(true, true) gives ZUFKOD, FINKOD, SORSZAM, RESZ and IDOSZAK, 4+9+5+1+6 =
    // 25 characters.
    std::vector<dbf::FieldDef> m;
    m.push_back(C("ZUFKOD", 4));
    if (finkod)
        m.push_back(C("FINKOD", 9));
    m.push_back(N("SORSZAM", 5));
    m.push_back(C("RESZ", 1));
    if (idoszak)
        m.push_back(C("IDOSZAK", 6));
    return m;
}

Forma fejForma(Fej g) {
    // The two newer generations add FINKOD, AZTIP, TERKAT and ALLAMP, switch TAJ to character, and
    // set the header byte to 0x64 instead of 0.
    const bool uj = g != Fej::Szka;
    std::vector<dbf::FieldDef> m = kulcs(uj, true);
    // Doctor codes had five characters until 2024.04; the 2024.05 layout takes six digits.
    switch (g) {
    case Fej::Szka:
        m.push_back(C("ORVOSKOD", 5));
        m.push_back(C("JORVKOD", 5));
        break;
    case Fej::Szkauj:
        m.push_back(N("ORVOSKOD", 5));
        m.push_back(N("JORVKOD", 5));
        break;
    case Fej::Szkauj2:
        m.push_back(N("ORVOSKOD", 6));
        m.push_back(N("JORVKOD", 6));
        m.push_back(C("ORVTIP", 1));
        break;
    }
    m.push_back(uj ? C("TAJ", 9) : N("TAJ", 9));
    m.push_back(C("KOZIGKOD", 7));
    m.push_back(C("CIM", 25));
    m.push_back(C("NEME", 1));
    m.push_back(D("SZULIDO"));
    if (uj) {
        m.push_back(C("AZTIP", 1));
        m.push_back(C("TERKAT", 2));
        m.push_back(C("ALLAMP", 3));
    }
    m.push_back(N("TERPOT", 1));
    m.push_back(C("TEVKODOK", 34));
    m.push_back(D("ELBOCS"));
    m.push_back(N("APNAP", 4));
    m.push_back(D("ELREND"));
    m.push_back(D("SZAKVET"));
    m.push_back(N("ELVIZDB", 3));
    m.push_back(C("GYAK", 15));
    m.push_back(N("ELSZVIZ", 3));
    m.push_back(N("ELSZAM", 3));
    m.push_back(D("LEZDAT"));
    m.push_back(N("ENGSZAM", 4));
    m.push_back(D("ENGDAT"));
    m.push_back(N("OVIZITDB", 2));
    m.push_back(C("MODIDO", 6));
    m.push_back(C("MODTIPUS", 1));
    const char* nev = g == Fej::Szka ? "SZKA" : g == Fej::Szkauj ? "SZKAUJ" : "SZKAUJ2";
    return keszit(nev, std::move(m), uj ? 0x64 : 0);
}

// Visit rows: 0 the layout before 2009.09, 1 "SZKB", 2 "SZKBUJ".
Forma vizitForma(int g) {
    // Generation 0 has neither FINKOD nor IDOSZAK, 1 adds IDOSZAK, and 2 has both; ELLTIP and
    // ONKEP are two wide only in generation 0.
    std::vector<dbf::FieldDef> m = kulcs(g == 2, g > 0);
    m.push_back(C("TEVKOD", 2));
    m.push_back(N("ELLTIP", g == 0 ? 2 : 1));
    m.push_back(N("ONKEP", g == 0 ? 2 : 1));
    m.push_back(D("DATUMTOL"));
    m.push_back(g == 2 ? C("APTAJ", 9) : N("APTAJ", 9));
    // The empty name keeps generation 0 out of the template map, so only formak builds it.
    Forma f = keszit(g == 0 ? "" : g == 1 ? "SZKB" : "SZKBUJ", std::move(m), 0);
    return f;
}

// Diagnoses: 0 the layout before 2009.09, 1 "SZKC", 2 "SZKCUJ".
Forma diagForma(int g) {
    std::vector<dbf::FieldDef> m = kulcs(g == 2, g > 0);
    // Diagnosis kinds are one digit wide from generation 1 on; kuldadat writes kinds 1 to 6.
    m.push_back(N("BNOTIP", g == 0 ? 2 : 1));
    m.push_back(C("BNOKOD", 5));
    return keszit(g == 0 ? "" : g == 1 ? "SZKC" : "SZKCUJ", std::move(m), 0);
}

const std::map<QString, Forma>& sablonok() {
    // Built on first use and kept for the program's life; keyed by sablon, giving seven named
    // layouts.
    static const std::map<QString, Forma> all = [] {
        std::map<QString, Forma> m;
        for (Forma f : {fejForma(Fej::Szka), fejForma(Fej::Szkauj), fejForma(Fej::Szkauj2), vizitForma(1),
                        vizitForma(2), diagForma(1), diagForma(2)})
            m.emplace(f.sablon, f);
        return m;
    }();
    return all;
}

// Little-endian byte order, as dBASE headers store numbers.
void put16(char* p, int v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

void put32(char* p, int v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// The date each template carries in its header: the first day of the layout's first period.
QDate sablonDatum(const QString& nev) {
    // The other names ending in "UJ" share one date; every remaining name, including the empty
    // name of the oldest layouts, gets the last one.
    if (nev == QLatin1String("SZKAUJ2"))
        return {2024, 5, 1};
    if (nev.endsWith(QLatin1String("UJ")))
        return {2016, 1, 1};
    return {2009, 9, 1};
}

} // namespace

bool Forma::van(const char* mezo) const {
    for (const auto& f : mezok) {
        if (f.name == QLatin1String(mezo))
            return true;
    }
    return false;
}

Formak formak(const QString& idoszak) {
    // Periods are compared as strings of one zero-padded form. The comparison is strict, so a
    // period equal to a boundary belongs to the newer branch.
    if (idoszak < QLatin1String("2009.09"))
        return {sablon(QStringLiteral("SZKA")), vizitForma(0), diagForma(0)};
    if (idoszak < QLatin1String("2016.01"))
        return {sablon(QStringLiteral("SZKA")), sablon(QStringLiteral("SZKB")), sablon(QStringLiteral("SZKC"))};
    if (idoszak < QLatin1String("2024.05"))
        return {sablon(QStringLiteral("SZKAUJ")), sablon(QStringLiteral("SZKBUJ")), sablon(QStringLiteral("SZKCUJ"))};
    return {sablon(QStringLiteral("SZKAUJ2")), sablon(QStringLiteral("SZKBUJ")), sablon(QStringLiteral("SZKCUJ"))};
}

const Forma& sablon(const QString& nev) {
    // at throws std::out_of_range for a name not in the map, such as the empty name of the oldest
    // layouts.
    return sablonok().at(nev);
}

const std::vector<QString>& sablonNevek() {
    // A fixed list in its own order, independent of the map's sorting.
    static const std::vector<QString> nevek = {
        QStringLiteral("SZKA"),   QStringLiteral("SZKAUJ"), QStringLiteral("SZKAUJ2"), QStringLiteral("SZKB"),
        QStringLiteral("SZKBUJ"), QStringLiteral("SZKC"),   QStringLiteral("SZKCUJ")};
    return nevek;
}

QByteArray sablonBajtok(const Forma& forma) {
    const int n = int(forma.mezok.size());
    // 32 header bytes, 32 per field and one terminator byte; for example diagForma(2) has 7 fields
    // and gives 32 + 224 + 1 = 257.
    const int fejhossz = 32 + 32 * n + 1;
    QByteArray out(fejhossz, '\0');
    char* p = out.data();
    const QDate d = sablonDatum(forma.sablon);
    p[0] = 0x03;
    // The dBASE header stores the year as an offset from 1900.
    p[1] = char(d.year() - 1900);
    p[2] = char(d.month());
    p[3] = char(d.day());
    // A record count of zero: the template carries no rows.
    put32(p + 4, 0);
    put16(p + 8, fejhossz);
    put16(p + 10, forma.rekordhossz);
    p[29] = char(forma.nyelv);
    for (int i = 0; i < n; ++i) {
        const dbf::FieldDef& f = forma.mezok[size_t(i)];
        char* dsc = p + 32 + 32 * i;
        // Names are cut to 10 bytes; the rest of the name area stays zero from the zero-filled
        // array.
        const QByteArray name = f.name.toLatin1().left(10);
        std::copy(name.begin(), name.end(), dsc);
        dsc[11] = char(f.type);
        // The field's offset within the record, as computed by the schema.
        put32(dsc + 12, f.offset);
        dsc[16] = char(f.width);
        dsc[17] = char(f.decimals);
    }
    // The byte after the last field descriptor ends the dBASE header.
    p[fejhossz - 1] = 0x0D;
    return out;
}

} // namespace kuldformak
