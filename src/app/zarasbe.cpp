/*
 * Runs the accounting-period dialog. OKBtnClick hands the masked ME1 text to period::choose, and
 * the Choice it returns decides whether the dialog stays open, accepts or rejects. finish turns a
 * rejected close into Quit only when ctx.idobe is false. atStartup clears that flag before
 * building the dialog, and fromMenu sets it.
 */
#include "zarasbe.h"

#include "conventions.h"
#include "data/context.h"
#include "data/period.h"
#include "dialogparts.h"
#include "masterdata/windowparts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The outcome starts as Quit at start-up and Continue from the menu, so a close that bypasses
// finish keeps the default of its mode.
TZarasbe::TZarasbe(Context& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_outcome(ctx.idobe ? Outcome::Continue : Outcome::Quit) {
    setObjectName(QStringLiteral("Zarasbe"));
    setWindowTitle(QStringLiteral("Elszámolási időszak"));

    auto* label = new QLabel(QStringLiteral("Elszámolási időszak beállítása"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_period = new QLineEdit(this);
    m_period->setObjectName(QStringLiteral("ME1"));
    // Four required digits, a fixed ".", two required digits; unfilled places show "_".
    masterdata::parts::setMask(m_period, QStringLiteral("9999.99;_"));
    m_period->clear();
    label->setBuddy(m_period);

    const OkCancel buttons = okCancelButtons(this, QStringLiteral("Továbblépés"));
    m_ok = buttons.ok; // the default button: Enter in ME1 acts as OK
    m_cancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_period);
    layout->addLayout(buttons.row);
    conventions::fixedSize(this);

    connect(m_ok, &QPushButton::clicked, this, &TZarasbe::OKBtnClick);
    m_period->setFocus();
}

TZarasbe::Outcome TZarasbe::atStartup(Context& ctx, QWidget* parent) {
    ctx.idobe = false;
    TZarasbe dialog(ctx, parent);
    dialog.exec();
    return dialog.outcome();
}

void TZarasbe::fromMenu(Context& ctx, QWidget* parent) {
    ctx.idobe = true;
    TZarasbe dialog(ctx, parent);
    dialog.exec();
}

void TZarasbe::OKBtnClick() {
    switch (period::choose(m_ctx, m_period->text())) {
    // An invalid period keeps the dialog open with its text selected, so the next typing replaces
    // it.
    case period::Choice::Invalid:
        m_period->setFocus();
        m_period->selectAll();
        return;
    case period::Choice::Open:
    case period::Choice::Closed:
        finish(false);
        return;
    case period::Choice::Declined:
        finish(true);
        return;
    }
}

void TZarasbe::reject() {
    finish(true);
}

void TZarasbe::finish(bool quitAtStartup) {
    // Example: Declined at start-up gives quitAtStartup true and idobe false, so Quit; from the
    // menu the same gives Continue, with the dialog still closing as Rejected.
    const bool quit = quitAtStartup && !m_ctx.idobe;
    m_outcome = quit ? Outcome::Quit : Outcome::Continue;
    done(quitAtStartup ? Rejected : Accepted);
}

void TZarasbe::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}
