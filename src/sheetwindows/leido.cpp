/*
 * A modal dialog that asks for the closing date of one sheet's care. Each time it is shown, the
 * date field is cleared and gets the focus. Leaving the field by Tab or Backtab runs
 * lezaras::datumEll. OK passes the date and today's date to lezaras::ok, and the result decides
 * what happens next: Hibas keeps the dialog open, Lezarva accepts it and sets the flag lezarva()
 * reports, and any other result rejects it. datum() turns a blank masked text into an empty string
 * before either check sees it.
 */
#include "sheetwindows/leido.h"

#include "common/clock.h"
#include "masterdata/windowparts.h"
#include "sheetentry/helyzet.h"
#include "sheetlogic/lapadat.h"
#include "sheetregister/lezaras.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

Tleido::Tleido(sql::Database& db, const LapKulcs& key, const QString& lkezd, QWidget* lapok)
    : QDialog(lapok), m_db(db), m_key(key), m_lkezd(lkezd) {
    setObjectName(QStringLiteral("leido"));
    setWindowTitle(QStringLiteral("Lezárás ideje"));
    masterdata::parts::fixedDialog(this);

    m_me1 = new QLineEdit(this);
    m_me1->setObjectName(QStringLiteral("ME1"));
    masterdata::parts::setMask(m_me1, QStringLiteral("0000.00.00;_"));
    const QString hint = QStringLiteral("Az átadás kezdeti időpontja");
    m_me1->setToolTip(hint);
    m_me1->setStatusTip(hint);
    // The field is as wide as "0000.00.00" in its own font, plus 16 pixels.
    m_me1->setFixedWidth(m_me1->fontMetrics().horizontalAdvance(QStringLiteral("0000.00.00")) + 16);
    // The dialog watches the field's own events, so eventFilter sees the field lose focus.
    m_me1->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("Lezárás vége"), this);
    label->setBuddy(m_me1);
    m_button1 = masterdata::parts::button(this, "Button1", QStringLiteral("OK"), {});
    m_button1->setDefault(true); // Enter in the date is OK
    connect(m_button1, &QPushButton::clicked, this, &Tleido::Button1Click);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_me1, 0, 1);
    layout->addWidget(m_button1, 1, 1, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Tleido::showEvent(QShowEvent* event) {
    if (QWidget* lapok = parentWidget()) {
        const QRect r = lapok->window()->frameGeometry();
        // The point handed to moveOnScreen is the right edge of the sheets window's frame, halfway
        // down.
        moveOnScreen(this, QPoint(r.left() + r.width(), r.top() + r.height() / 2), lapok);
    }
    // The field is cleared on every showing, so a reused dialog never offers the previous date.
    m_me1->clear();
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, once the dialog is visible.
    m_me1->setFocus();
}

QString Tleido::datum() const {
    const QString text = m_me1->text();
    // When uresDatum judges the masked text blank, both checks get an empty string rather than the
    // mask's placeholder text.
    return lapadat::uresDatum(text) ? QString() : text;
}

bool Tleido::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the date by the keyboard checks it; a click on OK checks it there, once.
    if (watched == m_me1 && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            masterdata::parts::leavesForField(event, this, nullptr) && !ME1Exit())
            QTimer::singleShot(0, m_me1, [this] { m_me1->setFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

bool Tleido::ME1Exit() {
    return lezaras::datumEll(m_db, m_key, datum(), m_lkezd);
}

void Tleido::Button1Click() {
    const lezaras::Eredmeny result = lezaras::ok(m_db, m_key, datum(), m_lkezd, appclock::today());
    // Hibas leaves the dialog open with the cursor back in the date.
    if (result == lezaras::Eredmeny::Hibas) {
        m_me1->setFocus();
        return;
    }
    m_lezarva = result == lezaras::Eredmeny::Lezarva;
    // Any result other than Hibas or Lezarva rejects the dialog, and lezarva() stays false.
    if (m_lezarva)
        accept();
    else
        reject();
}
