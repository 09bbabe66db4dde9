#pragma once

#include "tablavalaszto.h"

// The BNO chooser `Tbnoval` ("BNO kódok keresése"); each showing clears bnkod.
class Tbnoval : public TablaValaszto {
    Q_OBJECT
public:
    Tbnoval(sql::Database& db, QWidget* form = nullptr);

    QString bnkod, bnnev;

protected:
    void take(const dbf::Table& bno) override;
    void clearOnShow() override { bnkod.clear(); }
    helyzet::Chooser placement() const override { return helyzet::Chooser::Bnoval; }
};
