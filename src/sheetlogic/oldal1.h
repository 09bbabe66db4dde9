#pragma once

#include "kilepes.h"
#include "lapadat.h"

struct Context;

// Page 1 of the entry form: the checks run when the user leaves a field. Each shows its own messages,
// may fill or clear fields of the sheet and tells the form where the focus goes. The current period is
// the context's mIdoszak.
namespace oldal1 {

// Identifier type: "0" on a new sheet puts a generated identifier into m_taj.
Kilepes m_aztipExit(Context& ctx, lapadat::Lap& lap);
// TAJ: check digit (type "1"), required, and the patient's fields from BETEG when found (betf).
Kilepes m_tajExit(Context& ctx, lapadat::Lap& lap);
// These four and m_szido are skipped while the patient came from BETEG (betf).
Kilepes bnemExit(const lapadat::Lap& lap);
Kilepes m_nevExit(const lapadat::Lap& lap);
Kilepes m_cim2Exit(const lapadat::Lap& lap);
Kilepes m_kozigkodExit(Context& ctx, lapadat::Lap& lap);
Kilepes m_szidoExit(Context& ctx, const lapadat::Lap& lap);

// The five diagnosis fields.
enum class Bno { Fekvd, Alapb, Kiserd, Fodiag, Ellatd };
struct BnoMezo {
    const char* nev; // control name, "m_fekvd"
    int tipus;       // kind of the Z-code rule
    bool kotelezo;   // required
    QString lapadat::Lap::*kod;
    QString lapadat::Lap::*cimke; // its name label
    const char* nincs;            // whole-sheet message when the code is not in BNOTORZS
};
const BnoMezo& bnoMezo(Bno which);
Kilepes bnoExit(Context& ctx, lapadat::Lap& lap, Bno which);

Kilepes m_fekdatExit(Context& ctx, lapadat::Lap& lap);
Kilepes m_fapnapExit(lapadat::Lap& lap);
// Ordering doctor (also the exit of m_eorvtip): the name from ORVOS when known.
Kilepes m_eorvExit(Context& ctx, lapadat::Lap& lap);
Kilepes orv1Exit(const lapadat::Lap& lap);
Kilepes m_jorvExit(Context& ctx, lapadat::Lap& lap);
// Leaving the last field of the page goes on to page 2.
Kilepes orv2Exit();

} // namespace oldal1
