#pragma once

#include "tablavalaszto.h"

// The patient chooser `Tbetegval` ("Betegek választása"). Each showing clears btaj; a patient without a
// birth date gives an empty bszido.
class Tbetegval : public TablaValaszto {
    Q_OBJECT
public:
    Tbetegval(sql::Database& db, QWidget* form = nullptr);

    // True: opened from the entry form; false: from the TAJ input dialog (set it with setCaller()).
    void setBhol(bool bhol) { m_bhol = bhol; }

    QString btaj, baztip, bnev, bnem, bkozig, bvaros, bcim, bszhely, bszido;

protected:
    void take(const dbf::Table& beteg) override;
    void clearOnShow() override { btaj.clear(); }
    helyzet::Chooser placement() const override;

private:
    bool m_bhol = true;
};
