/*
 * Runs the login and password-change dialog over the SYS table. The constructor opens SYS, and
 * OKBtnClick passes the typed text to password::check and turns its Result into a message and a
 * close. finish maps that close to an Outcome according to ctx.jels2. Both static entry points run
 * the dialog modally on the stack, so SYS is held only while exec() runs.
 */
#include "passworddlg.h"

#include "common/messages.h"
#include "conventions.h"
#include "data/context.h"
#include "data/password.h"
#include "dbf/table.h"
#include "dialogparts.h"
#include "sql/database.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString sysTable = QStringLiteral("Sys");

} // namespace

// The outcome starts as Continue in change mode and Quit at login, so a close that bypasses finish
// keeps the default of its mode.
TPasswordDlg::TPasswordDlg(Context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowContextHelpButtonHint),
      m_ctx(ctx), m_outcome(ctx.jels2 ? Outcome::Continue : Outcome::Quit) {
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Bejelentkezési ablak"));
    const QString hint = QStringLiteral("A jelszó megadása kötelező");
    setToolTip(hint);
    setStatusTip(hint);

    m_label = new QLabel(QStringLiteral("Kérem a jelszót"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*' for every character
    m_label->setBuddy(m_password);

    const OkCancel buttons = okCancelButtons(this, QStringLiteral("Elmentés"));
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_password);
    layout->addLayout(buttons.row);
    conventions::fixedSize(this);

    connect(m_ok, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    m_password->setFocus();

    // Read before openSys, since the table is open either way after it: only a SYS this dialog
    // opened is closed by the destructor, and a failed open leaves nothing to close.
    m_closeSys = !ctx.db->isOpen(sysTable);
    m_sys = password::openSys(*ctx.db);
    if (!m_sys)
        m_closeSys = false;
}

TPasswordDlg::~TPasswordDlg() {
    if (m_closeSys)
        m_ctx.db->close(sysTable);
}

TPasswordDlg::Outcome TPasswordDlg::login(Context& ctx, QWidget* parent) {
    TPasswordDlg dialog(ctx, parent);
    dialog.exec();
    return dialog.outcome();
}

void TPasswordDlg::change(Context& ctx, QWidget* parent) {
    // Both flags are set before the dialog is built so that its constructor starts the outcome at
    // Continue and check runs in change mode.
    ctx.changeMode = true;
    ctx.jels2 = true;
    TPasswordDlg dialog(ctx, parent);
    dialog.setWindowTitle(QStringLiteral("Jelszó módosítása"));
    dialog.m_label->setText(QStringLiteral("Kérem a jelszó módosítását"));
    dialog.exec();
}

void TPasswordDlg::OKBtnClick() {
    const QString typed = m_password->text();
    m_password->clear(); // the typed text lives no longer than needed
    if (!m_sys) {
        // SYS could be neither opened nor created; its messages were shown when the dialog opened.
        if (typed.isEmpty())
            ui::error(QStringLiteral("Kötelező kitölteni!"));
        reject();
        return;
    }
    // Ok and Stored accept; Empty, Failed and Damaged reject after their message, and Wrong closes
    // the same way.
    switch (password::check(*m_sys, typed, m_ctx.changeMode)) {
    case password::Result::Ok:
    case password::Result::Stored:
        finish(false);
        return;
    case password::Result::Empty:
        ui::error(QStringLiteral("Kötelező kitölteni!"));
        reject();
        return;
    case password::Result::Wrong:
        ui::error(QStringLiteral("Érvénytelen jelszó!"));
        finish(true);
        return;
    case password::Result::Failed:
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        reject();
        return;
    case password::Result::Damaged:
        ui::error(password::damagedMessage(m_sys->path(), password::damage(*m_sys)));
        reject();
        return;
    }
}

void TPasswordDlg::reject() {
    finish(true);
}

void TPasswordDlg::finish(bool quitAtLogin) {
    // A password change never ends the program.
    const bool quit = quitAtLogin && !m_ctx.jels2;
    // Example: a wrong password at login gives quitAtLogin true and jels2 false, so Quit; in
    // change mode the same gives Continue, though the dialog still closes as Rejected.
    m_outcome = quit ? Outcome::Quit : Outcome::Continue;
    m_password->clear();
    done(quitAtLogin ? Rejected : Accepted);
}

void TPasswordDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on its screen's available area once shown, when its size is final; with no screen it
    // stays where it is.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}
