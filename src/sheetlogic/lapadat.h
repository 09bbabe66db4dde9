#pragma once

#include <QString>
#include <array>
#include <optional>

// The accounting sheet being entered, as the entry form holds it: every field of its three pages by the
// control's name, and the state its opener hands over. The form copies its controls into this value, the
// checks and the save work on it, and the form copies back what a check changed. Texts are what the
// controls show; dates "YYYY.MM.DD", blank when nothing is typed (a text that is blank once its dots are
// removed counts as blank).
namespace lapadat {

enum class Mod {
    Uj,        // new sheet: the save inserts it
    Modosit,   // recorded sheet: the save replaces it
    Megtekint, // view only: nothing is saved
};

// One day row of page 3.
struct Nap {
    QString apdat; // the day's date "YYYY.MM.DD"
    QString ellt;  // care type "2", "4", "5", "6"
    QString tevk;  // main activity code
    QString aptaj; // nurse's TAJ number

    bool teljes() const; // all three fields filled: a visit
    bool ures() const;   // none of them filled
};

// The patient states of `CB2`, item number + 1.
inline constexpr int kOnellato = 2; // item "Önellátó beteg"

struct Lap {
    // --- form state
    Mod mod = Mod::Uj;
    QString usorsz;    // serial number, five digits
    QString uresz;     // partial-invoice letter; empty for a full invoice
    QString ujlap;     // "T" full invoice, "E" first partial invoice (new sheets)
    int tnap = 0;      // days of the sheet's month
    bool betf = false; // the patient fields came from BETEG
    int vizitdb = 0;   // visits counted by the last whole-grid check
    int vszam = 0;     // visits counted by the last nurse-field check
    int vszame = 0;    // visits of the previous partial invoices (shown when not 0)

    bool szerkesztheto() const { return mod != Mod::Megtekint; } // editable state
    bool modositas() const { return mod == Mod::Modosit; }       // modify state

    // --- header
    QString m_idosz; // accounting period "YYYY.MM"
    QString m_sorsz() const { return usorsz + uresz; }

    // --- page 1: patient
    QString m_aztip;
    QString m_taj;
    QString m_nev;
    int bnem = -1; // 0 "Férfi", 1 "Nő", -1 nothing chosen
    QString m_kozigkod;
    QString m_cim1;
    QString m_cim2;
    QString m_szh;
    QString m_szido;
    bool CB1 = false; // territorial supplement
    QString m_terkat;
    QString m_allp;

    // --- page 1: diagnoses with their name labels
    QString m_fekvd, bno1;
    QString m_fekdat;
    QString m_fapnap;
    QString m_alapb, bno2;
    QString m_kiserd, bno3;
    QString m_fodiag, bno4;
    QString m_ellatd, bno5;

    // --- page 1: doctors
    QString m_eorv;
    QString m_eorvtip;
    QString orv1;
    QString m_jorv;
    QString orv2;

    // --- page 2: order and care data
    QString m_elrend;
    QString m_szakvet;
    QString m_elviz;
    QString m_gyak;
    QString m_elszam;
    QString m_elszviz;
    QString m_lezdat;
    QString m_engszam;
    QString m_engdat;
    QString Etev;
    int CB2 = -1; // patient state item number 0..2, -1 nothing chosen

    // --- page 3: days 1..31 at index 0..30; only the first `tnap` are used
    std::array<Nap, 31> napok;

    Nap& nap(int day) { return napok[size_t(day - 1)]; }
    const Nap& nap(int day) const { return napok[size_t(day - 1)]; }
};

// A new sheet of `period` with serial number and letter, as the form opens it: blank fields, the
// defaults of the period, numbers "0" and the day rows of the month.
Lap ujLap(const QString& period, const QString& usorsz, const QString& uresz);

// A date field counts as blank when its text without dots is blank.
bool uresDatum(const QString& text);

// A whole number typed into a field: optional surrounding blanks and ASCII digits only (no sign, no
// spaces inside), at most nine digits. Anything else is not a number.
std::optional<int> egesz(const QString& text);

} // namespace lapadat
