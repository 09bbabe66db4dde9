#pragma once

#include "sheetregister/evesattekintes.h"

#include <QDialog>
#include <vector>

class QChart;
struct Context;

// "Éves áttekintés": month by month for the year of the current period, the recorded visits and amounts
// as bars against the contracted visits and amount as a line, so that a clerk sees where the year stands.
class Tattekintes : public QDialog {
    Q_OBJECT
public:
    Tattekintes(const QString& id, const std::vector<evesattekintes::Honap>& honapok, QWidget* parent = nullptr);

    // Computes the year of ctx's period and shows it modally; "Hiba a lefutásban!" when the figures fail.
    static void megnyit(Context& ctx, QWidget* parent);

    QChart* vizitek() const { return m_vizitek; }
    QChart* osszegek() const { return m_osszegek; }

private:
    QChart* m_vizitek = nullptr;
    QChart* m_osszegek = nullptr;
};
