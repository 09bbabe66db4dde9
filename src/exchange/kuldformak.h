#pragma once

#include "dbf/field.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The layouts of the three dispatch files as the county fund fixed them over the years, and the
// header-only template files the later ones are written from.
namespace kuldformak {

struct Forma {
    QString sablon;                   // template name ("SZKA", ...); empty: created from field definitions
    std::vector<dbf::FieldDef> mezok; // in file order, offsets filled in
    unsigned char nyelv = 0;          // language driver byte of the template
    int rekordhossz = 0;              // deletion flag included
    bool van(const char* mezo) const; // the layout has this field
};

// The three layouts of one dispatch.
struct Formak {
    Forma fej;   // sheet headers ("Szka")
    Forma vizit; // visit rows ("Szkb")
    Forma diag;  // diagnoses ("Szkc")
};

// The layouts in force in the accounting period "YYYY.MM".
Formak formak(const QString& idoszak);

// One template by name ("SZKA", "SZKAUJ", "SZKAUJ2", "SZKB", "SZKBUJ", "SZKC", "SZKCUJ"); throws
// std::out_of_range for another name.
const Forma& sablon(const QString& nev);
const std::vector<QString>& sablonNevek();

// The template file: version 0x03, no records, one descriptor per field with its offset, 0x0D, no
// end-of-file byte.
QByteArray sablonBajtok(const Forma& forma);

} // namespace kuldformak
