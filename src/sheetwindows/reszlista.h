#pragma once

#include <QDialog>

class QPushButton;
struct Context;
namespace masterdata {
class GridFrame;
}

// The lists of first partial invoices (`Treszlap`, `Tjavit`): the sheet grid over LAP as its opener
// filtered it, a button that acts on the current row (also Enter and a double click in the grid) and
// "Kilépés" (also Esc). They open 60 pixels below and 10 right of the sheets window's corner.
class ReszLista : public QDialog {
    Q_OBJECT
public:
    masterdata::GridFrame* frame() const { return m_frame; }

protected:
    ReszLista(Context& ctx, QWidget* lapok, const char* objectName, const QString& caption, const QString& hint,
              const QString& button);

    void showEvent(QShowEvent* event) override;
    virtual void valasztClick() = 0;

    Context& m_ctx;

private:
    masterdata::GridFrame* m_frame;
};
