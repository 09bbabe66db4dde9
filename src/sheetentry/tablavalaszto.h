#pragma once

#include "helyzet.h"
#include "masterdata/framedef.h"

#include <QDialog>

namespace dbf {
class Table;
}
namespace sql {
class Database;
}
namespace masterdata {
class GridFrame;
}

// What the five table choosers share: a lookup grid over a shared table, "Választ" (also Enter in the
// grid) taking the table's current row into the chooser's result fields, and "Mégse" (also Esc) closing
// without taking anything. The chosen row stays current in the shared table.
class TablaValaszto : public QDialog {
    Q_OBJECT
public:
    masterdata::GridFrame* frame() const { return m_frame; }

    // The window the chooser opens beside (the entry form unless a subclass says otherwise).
    void setCaller(QWidget* caller) { m_caller = caller; }

    // Shows the chooser modally; true when a row was taken with "Választ".
    bool choose();

protected:
    TablaValaszto(masterdata::FrameKind kind, sql::Database& db, const char* objectName, const QString& caption,
                  QWidget* form);

    virtual void take(const dbf::Table& table) = 0; // fills the result fields from the current row
    virtual void clearOnShow() {}                   // the fields each showing starts without
    virtual void cancelled() {}
    virtual helyzet::Chooser placement() const = 0;

    // A chooser whose last column holds long texts: the clerk may widen it (the last column takes the
    // room), and each cell of that column shows its whole text as a tooltip.
    void setWidenable();

    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    void valasztClick();
    void fitColumns(); // the width of every column, within the screen

    masterdata::GridFrame* m_frame;
    QWidget* m_caller;
    bool m_widenable = false;
    QSize m_fitted; // a widenable chooser's smallest size
};
