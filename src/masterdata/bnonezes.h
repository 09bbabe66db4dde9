#pragma once

#include <QDialog>

struct Context;

namespace masterdata {
class GridFrame;
}

// The BNO window `Tbnonez`: the BNO codes in the lookup grid (search, ordering by a title click).
class Tbnonez : public QDialog {
    Q_OBJECT
public:
    Tbnonez(Context& ctx, QWidget* mainWindow = nullptr);

    // The menu item: the window shown modally. The caller writes "BNO törzs megnézése" into status panel 0.
    static void BNOX1Click(Context& ctx, QWidget* mainWindow);

    masterdata::GridFrame* frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_main;
    masterdata::GridFrame* m_frame;
};
