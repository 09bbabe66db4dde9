#pragma once

#include "tablavalaszto.h"

// The nurse chooser `TApolf` ("Szakápoló választás"). akod and anev are not cleared when shown; apolfel
// tells whether the last showing ended with a choice.
class TApolf : public TablaValaszto {
    Q_OBJECT
public:
    TApolf(sql::Database& db, QWidget* form = nullptr);

    QString akod, anev;
    bool apolfel = false;

protected:
    void take(const dbf::Table& apol) override;
    void cancelled() override { apolfel = false; }
    helyzet::Chooser placement() const override { return helyzet::Chooser::Apolf; }
};
