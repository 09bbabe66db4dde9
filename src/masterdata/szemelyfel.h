#pragma once

#include "staffrules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct Context;

namespace masterdata {

class GridFrame;

// The doctors' or the nurses' window: the table in its frame, buttons to add, change and delete, and a
// two-field entry panel shown below the list while a row is entered or changed.
class TSzemelyfel : public QDialog {
    Q_OBJECT
public:
    TSzemelyfel(staff::Kind kind, Context& ctx, QWidget* parent = nullptr);
    ~TSzemelyfel() override;

    const staff::Staff& definition() const { return m_def; }
    GridFrame* frame() const { return m_frame; }

    void ujClick();
    void modosClick();
    void torolClick();
    void BB1Click();
    void BB2Click();

    void reject() override; // Esc: leaves the panel first, the window afterwards

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void enterPanel(bool newRow);
    void closePanel();
    void setListEnabled(bool on);

    const staff::Staff& m_def;
    Context& m_ctx;
    GridFrame* m_frame = nullptr;
    QPushButton *m_kilep = nullptr, *m_uj = nullptr, *m_modos = nullptr, *m_torol = nullptr;
    QWidget* m_panel = nullptr;
    QLineEdit *m_key = nullptr, *m_name = nullptr;
    QPushButton *m_bb1 = nullptr, *m_bb2 = nullptr;
    bool m_modify = false;
    bool m_inExit = false; // the key's exit rule is running
    uint32_t m_recno = 0;
};

// The doctors: ORVOS in the doctor frame.
class TOrvosfel : public TSzemelyfel {
public:
    explicit TOrvosfel(Context& ctx, QWidget* parent = nullptr) : TSzemelyfel(staff::Kind::Orvos, ctx, parent) {}
};

// The nurses: APOL in the nurse frame.
class TApolfel : public TSzemelyfel {
public:
    explicit TApolfel(Context& ctx, QWidget* parent = nullptr) : TSzemelyfel(staff::Kind::Apol, ctx, parent) {}
};

} // namespace masterdata
