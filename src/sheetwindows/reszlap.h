#pragma once

#include "sheetregister/lapkulcs.h"
#include "sheetwindows/reszlista.h"

// `Treszlap` (instance `reszlap`): the first partial invoices that may be continued; "Választás" starts
// the next partial invoice of the current period from the chosen one in the entry form, then closes.
class Treszlap : public ReszLista {
    Q_OBJECT
public:
    Treszlap(Context& ctx, QWidget* lapok);

    bool mentve() const { return m_mentve; }              // the next partial invoice was saved
    const LapKulcs& mentett() const { return m_mentett; } // its key, when saved

protected:
    void valasztClick() override;

private:
    bool m_mentve = false;
    LapKulcs m_mentett;
};
