#pragma once

#include "sheetlogic/kilepes.h"
#include "sheetlogic/lapadat.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
struct Context;

class Tbetegval;
class Ttelepval;
class Tbnoval;
class Torvval;
class TApolf;
class Tvalasz;
class Ttevki;

// The entry form `Tlapuj`: one accounting sheet on three pages. The controls hold the sheet while the
// user types; every field exit copies them into a lapadat::Lap, runs the check of src/sheetlogic, copies
// back what the check changed and moves the focus as the check says. The save runs the whole-sheet
// check and the writes of lapment. The opener loads a sheet with betolt() and shows the form modally.
class Tlapuj : public QDialog {
    Q_OBJECT
public:
    explicit Tlapuj(Context& ctx, QWidget* parent = nullptr);
    ~Tlapuj() override;

    // Fills every control and the form state from `lap` and puts the form into the mode lap.mod:
    // the caption, the enabled group boxes and `ment`, the day rows of the month, page 1 current.
    void betolt(const lapadat::Lap& lap);
    // A new, blank sheet of `period` with serial number `usorsz` and letter `uresz` (new mode).
    void ujLap(const QString& period, const QString& usorsz, const QString& uresz);

    // The sheet as the controls hold it, with the form state.
    lapadat::Lap adat() const;

    // The save button: whole-sheet check, question, writes; closes the form unless it must stay open.
    void mentClick();
    // How the last save attempt ended (Megse when none was made).
    bool mentve() const { return m_mentve; }

signals:
    // The form closed (by either button or the window's close box): the main window refreshes its
    // recorded-visit figures.
    void bezarult();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    QLineEdit* edit(QWidget* parent, const char* name, int maxLength, const QString& hint = {});
    QLineEdit* dateEdit(QWidget* parent, const char* name, const QString& mask, const QString& hint);

    void kiir(const lapadat::Lap& lap); // writes the sheet's fields into the controls
    void fieldExit(QWidget* field);
    void kovetkezik(const Kilepes& k);
    void enterKey(); // Enter moves on as Tab does
    void doubleClick(QWidget* field);
    void Etevbe();
    void napSorok(int tnap);
    int napIndex(const QWidget* field, const char* prefix) const; // the day of a row control, 0 when none

    void betegbetolt();
    void orvosbetolt(const QString& orvfigy);

    Context& m_ctx;
    lapadat::Lap m_allapot; // the form state (mode, serial number, counts); the fields live in the controls
    bool m_inExit = false;
    bool m_mentve = false;

    QTabWidget* m_pc1 = nullptr;
    QWidget *m_ts1 = nullptr, *m_ts2 = nullptr, *m_ts3 = nullptr;
    QLabel *m_sorsz = nullptr, *m_idosz = nullptr;
    QPushButton *m_bb1 = nullptr, *m_ment = nullptr;
    std::array<QGroupBox*, 6> m_gb{};

    // page 1
    QLineEdit *m_aztip = nullptr, *m_taj = nullptr, *m_nev = nullptr, *m_kozigkod = nullptr, *m_cim1 = nullptr,
              *m_cim2 = nullptr, *m_szh = nullptr, *m_szido = nullptr, *m_terkat = nullptr, *m_allp = nullptr;
    QComboBox* m_bnem = nullptr;
    QCheckBox* m_cb1 = nullptr;
    QWidget* m_p1 = nullptr;
    QLineEdit *m_fekvd = nullptr, *m_fekdat = nullptr, *m_fapnap = nullptr, *m_alapb = nullptr, *m_kiserd = nullptr,
              *m_fodiag = nullptr, *m_ellatd = nullptr;
    std::array<QLabel*, 5> m_bno{};
    QLineEdit *m_eorv = nullptr, *m_eorvtip = nullptr, *m_orv1 = nullptr, *m_jorv = nullptr, *m_orv2 = nullptr;

    // page 2
    QLineEdit *m_elrend = nullptr, *m_szakvet = nullptr, *m_elviz = nullptr, *m_gyak = nullptr, *m_elszam = nullptr,
              *m_elszviz = nullptr, *m_lezdat = nullptr, *m_engszam = nullptr, *m_engdat = nullptr, *m_etev = nullptr;
    QToolButton* m_sb1 = nullptr;
    QComboBox* m_cb2 = nullptr;

    // page 3
    std::array<QLabel*, 31> m_apdat{};
    std::array<QLineEdit*, 31> m_ellt{}, m_tevk{}, m_aptaj{};
    QLabel *m_vszam = nullptr, *m_lv2 = nullptr, *m_vszame = nullptr;

    // choosers, made once and reused
    Tbetegval* m_betegval = nullptr;
    Ttelepval* m_telepval = nullptr;
    Tbnoval* m_bnoval = nullptr;
    Torvval* m_orvval = nullptr;
    TApolf* m_apolf = nullptr;
    Tvalasz* m_valasz = nullptr;
    Ttevki* m_tevki = nullptr;
};

namespace lapfeluj {

// Opens the entry form modally in new mode for a sheet of `period` with serial number `usorsz` and
// letter `uresz` ("" full invoice, "A" first partial invoice); true when the sheet was saved.
bool ujLapFelvitel(Context& ctx, QWidget* parent, const QString& period, const QString& usorsz, const QString& uresz);

} // namespace lapfeluj
