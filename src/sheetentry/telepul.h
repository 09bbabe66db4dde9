#pragma once

#include "tablavalaszto.h"

namespace masterdata {
class Tbetegfel;
}

// The settlement chooser `Ttelepval` ("Település választása"). Its result is not cleared when shown, so
// cancelling after an earlier choice hands that choice back.
class Ttelepval : public TablaValaszto {
    Q_OBJECT
public:
    Ttelepval(sql::Database& db, QWidget* form = nullptr);

    // "B": opened from the patient window (set it with setCaller()); anything else: from the entry form.
    void setHonnan(const QString& honnan) { m_honnan = honnan; }

    QString vkod, vnev;

    // Gives the patient window its settlement chooser: one made for it, opening beside it (honnan "B").
    static void forPatients(masterdata::Tbetegfel& betegfel, sql::Database& db);

protected:
    void take(const dbf::Table& telep) override;
    helyzet::Chooser placement() const override;

private:
    QString m_honnan = QStringLiteral("L");
};
