#pragma once

#include <QDialog>

struct Context;
class QTableView;
class QWidget;

namespace masterdata {
class RecordPanel;
class TableModel;
} // namespace masterdata

// The contract window `Tszerzmut`: the provider's contract periods (from 1999.06.01) in a grid with the
// current one's figures beside it, and below, one row at a time, the staff, areas and sites valid for
// the whole of the selected period. Entering a lower panel makes it follow the period then selected.
class Tszerzmut : public QDialog {
    Q_OBJECT
public:
    Tszerzmut(Context& ctx, QWidget* mainWindow = nullptr);
    ~Tszerzmut() override;

    // The menu item: SZERZ filtered and at its last period, the caption from the provider row, the window
    // shown modally; afterwards the contract filter is off again.
    static void Szerzds1Click(Context& ctx, QWidget* mainWindow);

    masterdata::RecordPanel* panel(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void focusMoved(QWidget* old, QWidget* now);
    void contractRowChanged(int row);
    void showContract(); // selects the current contract row and refreshes the provider group

    Context& m_ctx;
    QWidget* m_main;
    QTableView* m_grid;
    masterdata::TableModel* m_model;
    masterdata::RecordPanel* m_szolg;                  // "A szolgáltató adatai"
    std::vector<masterdata::RecordPanel*> m_followers; // Dolgkep1, terulkep1, thelykep1
    bool m_following = false;
};
