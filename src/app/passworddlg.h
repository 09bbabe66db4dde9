#pragma once

#include <QDialog>

struct Context;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dbf {
class Table;
}

// The login window. At start-up it asks for the password (the first one ever typed becomes it); in
// change mode the typed text simply becomes the new password. Ending the program is left to the caller,
// which reads outcome() after the dialog has closed.
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    enum class Outcome {
        Continue, // the program goes on
        Quit,     // the program must end at once
    };

    // Opens SYS in ctx.db, creating it when missing (and shows the failure messages when that fails).
    explicit TPasswordDlg(Context& ctx, QWidget* parent = nullptr);
    ~TPasswordDlg() override;

    Outcome outcome() const { return m_outcome; }

    // Start-up login, modal. Quit for a wrong or empty password and for Mégsem.
    static Outcome login(Context& ctx, QWidget* parent = nullptr);
    // Menu "Jelszó módosítás": switches change mode on for the rest of the run, sets jels2 and asks for
    // the new password. Never ends the program.
    static void change(Context& ctx, QWidget* parent = nullptr);

public slots:
    void reject() override; // Mégsem, Escape, Alt+F4

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();
    void finish(bool quitAtLogin);

    Context& m_ctx;
    dbf::Table* m_sys = nullptr;
    bool m_closeSys = false; // SYS was opened by this dialog, so it is closed with it
    Outcome m_outcome;
    QLabel* m_label;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
