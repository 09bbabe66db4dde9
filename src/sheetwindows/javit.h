#pragma once

#include "sheetwindows/reszlista.h"

// `Tjavit` (instance `javit`): the full first partial invoices; "Javítás" clears the full mark of the
// chosen one so that it can be continued again.
class Tjavit : public ReszLista {
    Q_OBJECT
public:
    Tjavit(Context& ctx, QWidget* lapok);

    bool javitva() const { return m_javitva; } // some mark was cleared

protected:
    void valasztClick() override;

private:
    bool m_javitva = false;
};
