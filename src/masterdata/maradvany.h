#pragma once

#include <QDialog>

struct Context;
class QLineEdit;
class QPushButton;
class QWidget;

namespace masterdata {
class GridFrame;
}

// The remainders window `Tmaradfel`: the remainders by period in a grid, added, changed and deleted
// through a hidden entry panel. A new remainder always belongs to the current accounting period.
class Tmaradfel : public QDialog {
    Q_OBJECT
public:
    static constexpr int nagysage = 273; // height with the entry panel
    static constexpr int nagysagu = 200; // without it

    // `mainWindow` is the window it opens under (50 pixels down, 10 right).
    Tmaradfel(Context& ctx, QWidget* mainWindow = nullptr);

    // The menu item: MARADV in period order from its first row, the window shown modally. The caller
    // writes "Maradványok megnézése" into status panel 0 first.
    static void Maradvnyok1Click(Context& ctx, QWidget* mainWindow);

    bool modifying() const { return m_modify; }

public slots:
    void reject() override; // Esc: Mégse while the panel is open, otherwise Kilépés

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ujClick();
    void modosClick();
    void torolClick();
    void BB1Click();
    void openPanel();
    void closePanel(); // hides the panel and gives the grid back

    Context& m_ctx;
    QWidget* m_main;
    bool m_modify = false;
    masterdata::GridFrame* m_frame;
    QWidget* m_panel;
    QLineEdit* m_mido;
    QLineEdit* m_mft;
    QList<QPushButton*> m_buttons; // kilep, uj, modos, torol
};
