#pragma once

#include "reports/printing/preview.h"
#include "sheetregister/jeloles.h"
#include "sheetregister/lapkulcs.h"
#include "sheetregister/laplista.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
struct Context;

namespace masterdata {
class GridFrame;
}

// The sheets window `lapok`: the sheets of LAP in one of three modes (recording, dispatch marking,
// printing marking) with the month's figures above them. The main window keeps one instance for the run
// and opens it with megnyit(); each opening sets the mode up afresh. The rules live in src/sheetregister;
// the commands on a sheet are lapmuvelet's, the dispatch kuldes', the printing lapnyomtatas'.
class Tlapok : public QDialog {
    Q_OBJECT
public:
    using Statusz = std::function<void(const QString&)>;

    // `statusz` writes the main window's status panel 0.
    Tlapok(Context& ctx, Statusz statusz, QWidget* parent = nullptr);
    ~Tlapok() override;

    // Sets the window up for `mod` (the LAP filter on, figures, captions, controls); false when the mode
    // does not open (no contract for recording, a later close or a failed clearing for dispatch), after
    // its message and with the LAP filter off.
    bool beallit(laplista::Mod mod);
    // The opener: beallit, the window shown modally with the grid active, then the LAP filter off.
    void megnyit(laplista::Mod mod);

    laplista::Mod mod() const { return m_mod; }
    bool kuldnez() const { return m_mod != laplista::Mod::Rogzites; }
    bool nyomt() const { return m_nyomt; }
    masterdata::GridFrame* Lapkep1() const { return m_lapkep; }
    QMenu* popup() const; // PMlap or PMKi, as the mode has it
    // The background of a grid row: red or silver for the current period's sheets, invalid otherwise.
    QColor sorHatter(int row) const;

    // PMlap
    void Teljesszmla1Click();
    void Elsrszszmla1Click();
    void Kvetkezrszszmla1Click();
    void Mdosts1Click();
    void Trls1Click();
    void Megtekints1Click();
    void talakt1Click();
    void Lezrs1Click();
    void Rszszmlafelolds1Click();
    // PMKi
    void Egylapkivlasztsa1Click() { jelol(jeloles::Valasztas::EgyLap); }
    void Adotthnap1Click() { jelol(jeloles::Valasztas::Honap); }
    void Aktulisvlapjai1Click() { jelol(jeloles::Valasztas::Ev); }
    // Enter and double click on the grid.
    void valaszt();
    void kuldClick();
    void nyomtatClick();
    void attekintClick();
    // The print preview's options for "Nyomtatás" (tests answer the PDF save with a path of their own).
    void setNyomtatasOpciok(band::PreviewOptions options) { m_nyomtatOpciok = std::move(options); }

signals:
    // F1: the program's help, which the main window opens.
    void sugo();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFigures(QWidget* area);
    QAction* item(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                  const QKeySequence& shortcut, void (Tlapok::*handler)());
    QLabel* label(const char* name, const QString& text = {}, bool figure = false);
    void setShown(std::initializer_list<const char*> names, bool shown);

    void uj(bool teljes);
    void sajat(bool (*command)(Context&, QWidget*, uint32_t));
    void ujratolt(); // grid and figures after the tables changed
    // The grid's cursor on the sheet `key` when it is listed, otherwise on grid row `row` (the last row
    // when fewer are left): a deleted sheet's neighbour takes its place.
    void helyre(const LapKulcs& key, int row);
    int sorOf(const LapKulcs& key) const; // the grid row listing the sheet `key`, -1 when none
    void jelol(jeloles::Valasztas valasztas);
    bool szerzSzamol();
    void eddigiSzamol();
    void kiir(const char* name, const QString& text);

    // What the shown figures were read from; eddigiSzamol reads them again only when one of these changed.
    struct Olvasott {
        const void* lap;
        uint64_t lapVersion;
        const void* lapb;
        uint64_t lapbVersion;
        QString id;
        laplista::Mod mod;
        int alapert;
        bool operator==(const Olvasott&) const = default;
    };

    Context& m_ctx;
    Statusz m_statusz;
    std::optional<Olvasott> m_olvasott;
    laplista::Mod m_mod = laplista::Mod::Rogzites;
    bool m_nyomt = false;
    QString m_hint;
    band::PreviewOptions m_nyomtatOpciok;

    masterdata::GridFrame* m_lapkep = nullptr;
    QMenu* m_pmlap = nullptr;
    QMenu* m_pmki = nullptr;
    QMenu* m_jfelvitel = nullptr;
    std::map<QString, QLabel*> m_labels;
    std::map<QString, QAction*> m_items;
    QWidget* m_p1 = nullptr;
    QPushButton *m_kuld = nullptr, *m_nyomtat = nullptr, *m_kilep = nullptr, *m_attekint = nullptr;
};
