#pragma once

#include "tablavalaszto.h"

// The doctor chooser `Torvval` ("Orvosok választása"); each showing clears okod.
class Torvval : public TablaValaszto {
    Q_OBJECT
public:
    Torvval(sql::Database& db, QWidget* form = nullptr);

    QString okod, onev;

protected:
    void take(const dbf::Table& orvos) override;
    void clearOnShow() override { okod.clear(); }
    helyzet::Chooser placement() const override { return helyzet::Chooser::Orvval; }
};
