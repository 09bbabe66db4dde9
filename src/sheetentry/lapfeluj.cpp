/*
 * Implements the sheet entry dialog. It builds three tabbed pages, loads a lapadat::Lap into the
 * controls with betolt() and kiir(), and reads them back with adat(). Focus-out events seen by
 * eventFilter become per-field checks from oldal1, oldal2 and oldal3. Each check works on a copy
 * read from the controls; its result is written back, and the returned Kilepes is followed to a
 * page and field. Double-clicks open choosers built once in the constructor, and the save button
 * hands the sheet to lapment. m_inExit keeps a check that moves the focus from starting another
 * exit.
 */
#include "lapfeluj.h"

#include "apolonez.h"
#include "betegmut.h"
#include "bnomut.h"
#include "orvosval.h"
#include "telepul.h"
#include "tevval.h"
#include "valasztas.h"

#include "common/kozos.h"
#include "data/context.h"
#include "masterdata/windowparts.h"
#include "sheetlogic/lapment.h"
#include "sheetlogic/oldal1.h"
#include "sheetlogic/oldal2.h"
#include "sheetlogic/oldal3.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using lapadat::Lap;

namespace {

// A masked field whose text lapadat::uresDatum calls empty and that contains a dot (its mask
// separators) reads as an empty string; any other text is returned unchanged.
QString mezo(const QLineEdit* e) {
    const QString text = e->text();
    return !e->inputMask().isEmpty() && lapadat::uresDatum(text) && text.contains(u'.') ? QString() : text;
}

// The text is written only when it really differs, compared through mezo(), so an empty masked
// date is not rewritten and an unchanged field keeps its cursor and selection.
void beir(QLineEdit* e, const QString& text) {
    if (mezo(e) != text)
        e->setText(text);
}

void beir(QLabel* l, const QString& text) {
    if (l->text() != text)
        l->setText(text);
}

// Megtekint, and any value outside the listed cases, gets the viewing caption.
QString caption(lapadat::Mod mod) {
    switch (mod) {
    case lapadat::Mod::Uj:
        return QStringLiteral("Elszámolási lap rögzítése");
    case lapadat::Mod::Modosit:
        return QStringLiteral("Elszámolási lap módosítása");
    case lapadat::Mod::Megtekint:
        break;
    }
    return QStringLiteral("Elszámolási lap megtekintése");
}

} // namespace

// The header, pages and buttons are built first, then the choosers, parented to the dialog. ujLap
// runs last because betolt uses the buttons and page controls.
Tlapuj::Tlapuj(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("lapuj"));
    masterdata::parts::fixedDialog(this);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    m_sorsz = new QLabel(panel2);
    m_sorsz->setObjectName(QStringLiteral("m_sorsz"));
    m_idosz = new QLabel(panel2);
    m_idosz->setObjectName(QStringLiteral("m_idosz"));
    auto* label1 = new QLabel(QStringLiteral("Lapsorszám"), panel2);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("Elszámolási időszak"), panel2);
    label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {m_sorsz, m_idosz}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    auto* header = new QHBoxLayout(panel2);
    header->setContentsMargins(4, 2, 4, 2);
    header->addWidget(label1);
    header->addWidget(m_sorsz);
    header->addSpacing(40);
    header->addWidget(label2);
    header->addWidget(m_idosz);
    header->addStretch(1);

    m_pc1 = new QTabWidget(this);
    m_pc1->setObjectName(QStringLiteral("PC1"));
    m_pc1->setTabPosition(QTabWidget::South);
    // The pages are created without a parent; addTab reparents them to the tab widget.
    m_ts1 = new QWidget;
    m_ts2 = new QWidget;
    m_ts3 = new QWidget;
    m_ts1->setObjectName(QStringLiteral("TS1"));
    m_ts2->setObjectName(QStringLiteral("TS2"));
    m_ts3->setObjectName(QStringLiteral("TS3"));
    m_pc1->addTab(m_ts1, QStringLiteral("1.oldal"));
    m_pc1->addTab(m_ts2, QStringLiteral("2.oldal"));
    m_pc1->addTab(m_ts3, QStringLiteral("3.oldal"));
    buildPage1(m_ts1);
    buildPage2(m_ts2);
    buildPage3(m_ts3);

    m_bb1 = masterdata::parts::button(this, "BB1", QStringLiteral("Kilépés"), QStringLiteral("Kilépés a rögzítésből"));
    m_ment = masterdata::parts::button(this, "ment", QStringLiteral("Mentés"), QStringLiteral("Adatok elmentése"));
    connect(m_bb1, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ment, &QPushButton::clicked, this, &Tlapuj::mentClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ment);
    buttons->addWidget(m_bb1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel2);
    layout->addWidget(m_pc1);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so it shrinks and grows as napSorok
    // hides or shows day rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_betegval = new Tbetegval(*ctx.db, this);
    m_telepval = new Ttelepval(*ctx.db, this);
    m_bnoval = new Tbnoval(*ctx.db, this);
    m_orvval = new Torvval(*ctx.db, this);
    m_apolf = new TApolf(*ctx.db, this);
    m_valasz = new Tvalasz(ctx, this);
    m_tevki = new Ttevki(ctx, this);

    // This loads a blank sheet so every control has defined content; ujLapFelvitel replaces it
    // with its own ujLap() before exec().
    ujLap(ctx.mIdoszak, QStringLiteral("00001"), {});
}

Tlapuj::~Tlapuj() = default;

// ---------------------------------------------------------------- loading and reading

void Tlapuj::ujLap(const QString& period, const QString& usorsz, const QString& uresz) {
    betolt(lapadat::ujLap(period, usorsz, uresz));
}

void Tlapuj::betolt(const Lap& lap) {
    // m_allapot keeps the mode, serial number and counts that have no control; adat() starts from
    // it.
    m_allapot = lap;
    // A fresh load forgets any earlier save, so mentve() reports only on this sheet.
    m_mentve = false;
    beir(m_sorsz, lap.m_sorsz());
    beir(m_idosz, lap.m_idosz);
    // Rows past the month's last day are hidden before filling, but kiir still writes all 31 rows.
    napSorok(lap.tnap);
    kiir(lap);
    // Only an editable sheet enables its group boxes and the save button.
    const bool editable = lap.szerkesztheto();
    for (QGroupBox* gb : m_gb)
        gb->setEnabled(editable);
    m_ment->setEnabled(editable);
    // The vszame value and its caption label appear only when vszame is non-zero.
    m_lv2->setVisible(lap.vszame != 0);
    m_vszame->setVisible(lap.vszame != 0);
    m_vszame->setText(QString::number(lap.vszame));
    // Each load starts on page 1, whatever page was current before.
    m_pc1->setCurrentWidget(m_ts1);
    setWindowTitle(caption(lap.mod));
}

void Tlapuj::napSorok(int tnap) {
    // Day d sits at index d-1 and all four controls of a row share the flag. For tnap 28, days 29
    // to 31 (indexes 28 to 30) are hidden; for tnap 31 none are.
    for (int d = 1; d <= 31; ++d) {
        const size_t i = size_t(d - 1);
        const bool shown = d <= tnap;
        for (QWidget* w : {static_cast<QWidget*>(m_apdat[i]), static_cast<QWidget*>(m_ellt[i]),
                           static_cast<QWidget*>(m_tevk[i]), static_cast<QWidget*>(m_aptaj[i])})
            w->setVisible(shown);
    }
}

// Every write goes through the change-only beir(), so kiir can run after each field exit without
// resetting fields the check left alone.
void Tlapuj::kiir(const Lap& lap) {
    beir(m_aztip, lap.m_aztip);
    beir(m_taj, lap.m_taj);
    beir(m_nev, lap.m_nev);
    if (m_bnem->currentIndex() != lap.bnem)
        m_bnem->setCurrentIndex(lap.bnem);
    beir(m_kozigkod, lap.m_kozigkod);
    beir(m_cim1, lap.m_cim1);
    beir(m_cim2, lap.m_cim2);
    beir(m_szh, lap.m_szh);
    beir(m_szido, lap.m_szido);
    m_cb1->setChecked(lap.CB1);
    beir(m_terkat, lap.m_terkat);
    beir(m_allp, lap.m_allp);
    beir(m_fekvd, lap.m_fekvd);
    // The m_bno labels show the name beside each BNO code field, in the order fekvd, alapb,
    // kiserd, fodiag, ellatd (bno1 to bno5).
    beir(m_bno[0], lap.bno1);
    beir(m_fekdat, lap.m_fekdat);
    beir(m_fapnap, lap.m_fapnap);
    beir(m_alapb, lap.m_alapb);
    beir(m_bno[1], lap.bno2);
    beir(m_kiserd, lap.m_kiserd);
    beir(m_bno[2], lap.bno3);
    beir(m_fodiag, lap.m_fodiag);
    beir(m_bno[3], lap.bno4);
    beir(m_ellatd, lap.m_ellatd);
    beir(m_bno[4], lap.bno5);
    beir(m_eorv, lap.m_eorv);
    beir(m_eorvtip, lap.m_eorvtip);
    beir(m_orv1, lap.orv1);
    beir(m_jorv, lap.m_jorv);
    beir(m_orv2, lap.orv2);

    beir(m_elrend, lap.m_elrend);
    beir(m_szakvet, lap.m_szakvet);
    beir(m_elviz, lap.m_elviz);
    beir(m_gyak, lap.m_gyak);
    beir(m_elszam, lap.m_elszam);
    beir(m_elszviz, lap.m_elszviz);
    beir(m_lezdat, lap.m_lezdat);
    beir(m_engszam, lap.m_engszam);
    beir(m_engdat, lap.m_engdat);
    beir(m_etev, lap.Etev);
    if (m_cb2->currentIndex() != lap.CB2)
        m_cb2->setCurrentIndex(lap.CB2);

    // All 31 days are written, hidden rows included, so the controls match the Lap whatever tnap
    // is.
    for (int d = 1; d <= 31; ++d) {
        const size_t i = size_t(d - 1);
        const lapadat::Nap& n = lap.nap(d);
        beir(m_apdat[i], n.apdat);
        beir(m_ellt[i], n.ellt);
        beir(m_tevk[i], n.tevk);
        beir(m_aptaj[i], n.aptaj);
    }
    // vszam only has a label here; adat() never reads it back, so it changes only through check
    // results stored in m_allapot.
    beir(m_vszam, QString::number(lap.vszam));
}

// Starting from m_allapot carries over the fields with no control (mode, counts and what fieldExit
// stored), then every field a control holds is overwritten.
Lap Tlapuj::adat() const {
    Lap lap = m_allapot;
    lap.m_aztip = mezo(m_aztip);
    lap.m_taj = mezo(m_taj);
    lap.m_nev = mezo(m_nev);
    lap.bnem = m_bnem->currentIndex();
    lap.m_kozigkod = mezo(m_kozigkod);
    lap.m_cim1 = mezo(m_cim1);
    lap.m_cim2 = mezo(m_cim2);
    lap.m_szh = mezo(m_szh);
    lap.m_szido = mezo(m_szido);
    lap.CB1 = m_cb1->isChecked();
    lap.m_terkat = mezo(m_terkat);
    lap.m_allp = mezo(m_allp);
    lap.m_fekvd = mezo(m_fekvd);
    // The BNO names come from labels, so they are read as plain text; mezo() applies only to line
    // edits.
    lap.bno1 = m_bno[0]->text();
    lap.m_fekdat = mezo(m_fekdat);
    lap.m_fapnap = mezo(m_fapnap);
    lap.m_alapb = mezo(m_alapb);
    lap.bno2 = m_bno[1]->text();
    lap.m_kiserd = mezo(m_kiserd);
    lap.bno3 = m_bno[2]->text();
    lap.m_fodiag = mezo(m_fodiag);
    lap.bno4 = m_bno[3]->text();
    lap.m_ellatd = mezo(m_ellatd);
    lap.bno5 = m_bno[4]->text();
    lap.m_eorv = mezo(m_eorv);
    lap.m_eorvtip = mezo(m_eorvtip);
    lap.orv1 = mezo(m_orv1);
    lap.m_jorv = mezo(m_jorv);
    lap.orv2 = mezo(m_orv2);

    lap.m_elrend = mezo(m_elrend);
    lap.m_szakvet = mezo(m_szakvet);
    lap.m_elviz = mezo(m_elviz);
    lap.m_gyak = mezo(m_gyak);
    lap.m_elszam = mezo(m_elszam);
    lap.m_elszviz = mezo(m_elszviz);
    lap.m_lezdat = mezo(m_lezdat);
    lap.m_engszam = mezo(m_engszam);
    lap.m_engdat = mezo(m_engdat);
    lap.Etev = m_etev->text();
    lap.CB2 = m_cb2->currentIndex();

    // apdat is not read back because it is a label, so the day dates stay as loaded in m_allapot.
    for (int d = 1; d <= 31; ++d) {
        const size_t i = size_t(d - 1);
        lapadat::Nap& n = lap.nap(d);
        n.ellt = mezo(m_ellt[i]);
        n.tevk = mezo(m_tevk[i]);
        n.aptaj = mezo(m_aptaj[i]);
    }
    return lap;
}

// ---------------------------------------------------------------- showing and closing

void Tlapuj::showEvent(QShowEvent* event) {
    // Placement runs after the base class on every showing, so each opening repositions the
    // dialog.
    QDialog::showEvent(event);
    masterdata::parts::placeBelowMain(this);
    // This is a plain string comparison: with periods written like "2016.01", "2015.12" sorts
    // before it and "2016.02" after.
    const bool from2016 = m_ctx.mIdoszak >= QLatin1String("2016.01");
    m_p1->setVisible(from2016);
    // A sheet that cannot be edited gets no initial focus.
    if (m_allapot.szerkesztheto())
        (from2016 ? m_aztip : m_taj)->setFocus(Qt::OtherFocusReason);
}

void Tlapuj::done(int result) {
    // Every close, by accept or reject, passes here, so bezarult is emitted once per closing,
    // after the base class has hidden the dialog.
    QDialog::done(result);
    emit bezarult();
}

void Tlapuj::keyPressEvent(QKeyEvent* event) {
    // Esc would close the form and drop a sheet typed for minutes; only Kilépés and the close box do. A
    // sheet only viewed has nothing to lose: there Esc closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_allapot.szerkesztheto()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ment may change the Lap, for example its visit count. That count is kept in m_allapot and the
// fields are written back before the result is handled, so even a failed save shows what ment
// changed.
void Tlapuj::mentClick() {
    Lap lap = adat();
    const lapment::Eredmeny e = lapment::ment(m_ctx, lap);
    m_allapot.vizitdb = lap.vizitdb;
    kiir(lap);
    switch (e) {
    case lapment::Eredmeny::Hibas:
        m_pc1->setCurrentWidget(m_ts1);
        m_taj->setFocus(Qt::OtherFocusReason);
        return;
    // Letezik and Hiba keep the form open with whatever ment wrote back.
    case lapment::Eredmeny::Letezik:
    case lapment::Eredmeny::Hiba:
        return;
    case lapment::Eredmeny::Mentve:
        // m_mentve is set before accept(), which closes the dialog; the opener reads mentve()
        // after exec() returns.
        m_mentve = true;
        accept();
        return;
    case lapment::Eredmeny::Megse:
        // Megse closes without a save, leaving m_mentve false.
        reject();
        return;
    }
}

// ---------------------------------------------------------------- field exits

bool Tlapuj::eventFilter(QObject* watched, QEvent* event) {
    // field is null for objects that are not widgets; those get no exit, Enter or double-click
    // handling.
    auto* field = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // When FocusOut arrives, focusWidget() already names the widget taking the focus, or null
        // if none in this application has it.
        const QWidget* next = QApplication::focusWidget();
        // Leaving for another window or a popup is no exit; neither is a click on a button, so that a
        // failed field never keeps the user from closing or saving (the save checks everything again).
        const bool button = (next == m_bb1 || next == m_ment) && reason == Qt::MouseFocusReason;
        // The widget taking the focus must exist and sit in this dialog. m_inExit blocks a second
        // exit while one runs, and a sheet that cannot be edited runs no checks.
        if (!m_inExit && field && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next &&
            next->window() == this && !button && m_allapot.szerkesztheto()) {
            // A rule that moves the focus makes another field lose it: that is no exit of that field.
            m_inExit = true;
            fieldExit(field);
            m_inExit = false;
        }
        break;
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Entering m_etev opens its code chooser at once, unless the focus only came back from
        // another window or popup, or a check is moving it.
        if (watched == m_etev && !m_inExit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Etevbe();
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves on as Tab does and is eaten, so it never reaches the dialog's default
        // button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && field) {
            enterKey();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // Disabled fields ignore double-clicks. A handled double-click is eaten, so the line edit
        // does not also select a word.
        if (field && field->isEnabled()) {
            doubleClick(field);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// This reads the day from object names: "tevk12" with prefix "tevk" gives 12, while "tevk",
// "tevkx" or "tevk40" give 0, which callers treat as false.
int Tlapuj::napIndex(const QWidget* field, const char* prefix) const {
    const QString name = field->objectName();
    const QLatin1String p(prefix);
    if (!name.startsWith(p))
        return 0;
    bool ok = false;
    const int d = name.mid(p.size()).toInt(&ok);
    return ok && d >= 1 && d <= 31 ? d : 0;
}

// Every check works on a fresh copy read from the controls and reports through a Kilepes where to
// go next.
void Tlapuj::fieldExit(QWidget* field) {
    Lap lap = adat();
    Kilepes k;
    // The five BNO code fields share one check, told apart by which.
    const auto bno = [&](oldal1::Bno which) { k = oldal1::bnoExit(m_ctx, lap, which); };
    // The widget losing focus is matched by identity. m_eorv and m_eorvtip share one check, and
    // day rows are matched by object name through napIndex.
    if (field == m_aztip)
        k = oldal1::m_aztipExit(m_ctx, lap);
    else if (field == m_taj)
        k = oldal1::m_tajExit(m_ctx, lap);
    else if (field == m_bnem)
        k = oldal1::bnemExit(lap);
    else if (field == m_nev)
        k = oldal1::m_nevExit(lap);
    else if (field == m_kozigkod)
        k = oldal1::m_kozigkodExit(m_ctx, lap);
    else if (field == m_cim2)
        k = oldal1::m_cim2Exit(lap);
    else if (field == m_szido)
        k = oldal1::m_szidoExit(m_ctx, lap);
    else if (field == m_fekvd)
        bno(oldal1::Bno::Fekvd);
    else if (field == m_alapb)
        bno(oldal1::Bno::Alapb);
    else if (field == m_kiserd)
        bno(oldal1::Bno::Kiserd);
    else if (field == m_fodiag)
        bno(oldal1::Bno::Fodiag);
    else if (field == m_ellatd)
        bno(oldal1::Bno::Ellatd);
    else if (field == m_fekdat)
        k = oldal1::m_fekdatExit(m_ctx, lap);
    else if (field == m_fapnap)
        k = oldal1::m_fapnapExit(lap);
    else if (field == m_eorv || field == m_eorvtip)
        k = oldal1::m_eorvExit(m_ctx, lap);
    else if (field == m_orv1)
        k = oldal1::orv1Exit(lap);
    else if (field == m_jorv)
        k = oldal1::m_jorvExit(m_ctx, lap);
    else if (field == m_orv2)
        k = oldal1::orv2Exit();
    else if (field == m_elrend)
        k = oldal2::m_elrendExit(m_ctx, lap);
    else if (field == m_szakvet)
        k = oldal2::m_szakvetExit(m_ctx, lap);
    else if (field == m_elviz)
        k = oldal2::m_elvizExit(lap);
    else if (field == m_gyak)
        k = oldal2::m_gyakExit(lap);
    else if (field == m_elszam)
        k = oldal2::m_elszamExit(m_ctx, lap);
    else if (field == m_elszviz)
        k = oldal2::m_elszvizExit(lap);
    else if (field == m_lezdat)
        k = oldal2::m_lezdatExit(lap);
    else if (field == m_engszam)
        k = oldal2::m_engszamExit(m_ctx, lap);
    else if (field == m_engdat)
        k = oldal2::m_engdatExit(m_ctx, lap);
    else if (field == m_etev)
        k = oldal2::EtevExit(lap);
    else if (field == m_cb2)
        k = oldal2::CB2Exit(lap);
    else if (napIndex(field, "ellt"))
        k = oldal3::elltExit(lap);
    else if (const int d = napIndex(field, "tevk"))
        k = oldal3::tevkExit(m_ctx, lap, d);
    else if (const int day = napIndex(field, "aptaj")) {
        const oldal3::ApolKilepes a = oldal3::aptajExit(m_ctx, lap, day);
        k = a.kilepes;
        if (a.masol) {
            // The whole visit's nurse is ready to be pasted into the next row.
            QLineEdit* e = m_aptaj[size_t(day - 1)];
            e->selectAll();
            QApplication::clipboard()->setText(e->text());
        }
    } else
        return; // fields without a check
    // Of the form state, only betf and vszam take the check's result; every other change goes back
    // through the controls via kiir.
    m_allapot.betf = lap.betf;
    m_allapot.vszam = lap.vszam;
    kiir(lap);
    // The focus moves last, after the controls are rewritten, so the selectAll in kovetkezik
    // selects the updated text.
    kovetkezik(k);
}

// k.oldal names a page by object name (TS1 to TS3) and k.fokusz names a control; an empty or
// unknown name changes nothing.
void Tlapuj::kovetkezik(const Kilepes& k) {
    if (!k.oldal.isEmpty())
        if (auto* page = m_pc1->findChild<QWidget*>(k.oldal))
            m_pc1->setCurrentWidget(page);
    if (k.fokusz.isEmpty())
        return;
    // findChild searches the whole dialog, so any named control on any page can be reached.
    auto* target = findChild<QWidget*>(k.fokusz);
    // A field on a page the user has already gone on to is not pulled back into view.
    if (!target || !m_pc1->currentWidget()->isAncestorOf(target))
        return;
    target->setFocus(Qt::OtherFocusReason);
    // As a field entered by Tab: its text selected, so typing replaces it.
    if (auto* e = qobject_cast<QLineEdit*>(target))
        e->selectAll();
}

void Tlapuj::enterKey() {
    focusNextPrevChild(true);
}

// ---------------------------------------------------------------- choosers

void Tlapuj::doubleClick(QWidget* field) {
    // m_taj opens the patient chooser. The other fields open the chooser their code comes from and
    // fill the field only when something was picked.
    if (field == m_taj) {
        betegbetolt();
    } else if (field == m_kozigkod) {
        // "L" is not "B", so the settlement chooser opens as from the entry form.
        m_telepval->setHonnan(QStringLiteral("L"));
        m_telepval->choose();
        // With no settlement chosen, the focus goes back to m_kozigkod; a pick fills the code and
        // name and moves on to m_cim2.
        if (kozos::ures(m_telepval->vkod)) {
            m_kozigkod->setFocus(Qt::OtherFocusReason);
            return;
        }
        m_kozigkod->setText(m_telepval->vkod);
        m_cim1->setText(m_telepval->vnev);
        m_cim2->setFocus(Qt::OtherFocusReason);
    } else if (field == m_fekvd || field == m_alapb || field == m_kiserd || field == m_fodiag || field == m_ellatd) {
        QLineEdit* const fields[] = {m_fekvd, m_alapb, m_kiserd, m_fodiag, m_ellatd};
        // This is the clicked field's index in the same order as m_bno; m_kiserd gives 2, so its
        // name goes into m_bno[2].
        const size_t i = size_t(std::find(std::begin(fields), std::end(fields), field) - std::begin(fields));
        m_bnoval->choose();
        auto* e = static_cast<QLineEdit*>(field);
        if (!kozos::ures(m_bnoval->bnkod)) {
            e->setText(m_bnoval->bnkod);
            m_bno[i]->setText(m_bnoval->bnnev);
        }
        // The focus returns to the clicked field with its text selected, whether or not a code was
        // picked.
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    } else if (field == m_eorv || field == m_eorvtip || field == m_orv1) {
        // m_eorv, m_eorvtip and m_orv1 fill the first doctor ("E"); m_jorv and m_orv2 fill the
        // second ("J").
        orvosbetolt(QStringLiteral("E"));
    } else if (field == m_jorv || field == m_orv2) {
        orvosbetolt(QStringLiteral("J"));
    } else if (const int d = napIndex(field, "ellt")) {
        // One value chooser serves both day columns, "E" for ellt and "T" for tevk; an empty
        // result leaves the cell as it was.
        const QString code = m_valasz->choose(QStringLiteral("E"));
        if (!code.isEmpty())
            m_ellt[size_t(d - 1)]->setText(code);
    } else if (const int t = napIndex(field, "tevk")) {
        const QString code = m_valasz->choose(QStringLiteral("T"));
        if (!code.isEmpty())
            m_tevk[size_t(t - 1)]->setText(code);
    } else if (const int a = napIndex(field, "aptaj")) {
        // Only the nurse code goes into the row; anev is not used here.
        m_apolf->choose();
        if (!kozos::ures(m_apolf->akod))
            m_aptaj[size_t(a - 1)]->setText(m_apolf->akod);
    }
}

// setBhol(true) places the patient chooser as if opened from the entry form.
void Tlapuj::betegbetolt() {
    m_betegval->setBhol(true);
    m_betegval->choose();
    // An empty btaj means nothing was chosen, since the chooser clears it on each showing and on
    // an empty pick.
    if (kozos::ures(m_betegval->btaj))
        return;
    m_taj->setText(m_betegval->btaj);
    m_nev->setText(m_betegval->bnev);
    m_kozigkod->setText(m_betegval->bkozig);
    m_cim1->setText(m_betegval->bvaros);
    m_cim2->setText(m_betegval->bcim);
    m_szh->setText(m_betegval->bszhely);
    m_szido->setText(m_betegval->bszido);
    m_aztip->setText(m_betegval->baztip);
    const QString& nem = m_betegval->bnem;
    // NEME "F" maps to index 0 and "N" to 1; anything else gives -1, which leaves the combo with
    // no selection.
    m_bnem->setCurrentIndex(nem == QLatin1String("F") ? 0 : nem == QLatin1String("N") ? 1 : -1);
    // Leaving m_taj runs its exit, which finds the patient again and marks the fields as loaded. It runs
    // here: while the chooser's window still holds the focus, m_taj would not see the focus leave.
    m_inExit = true;
    fieldExit(m_taj);
    // The focus moves to m_cb1 while m_inExit is still set, so this move does not run the exit of
    // m_taj a second time.
    m_cb1->setFocus(Qt::TabFocusReason);
    m_inExit = false;
}

// For "E", an empty pick puts the focus back on m_eorv, and a pick fills the code and name and
// moves to m_jorv. For any other value, only a pick changes the second doctor, and the focus stays
// where it is.
void Tlapuj::orvosbetolt(const QString& orvfigy) {
    m_orvval->choose();
    const QString& kod = m_orvval->okod;
    if (orvfigy == QLatin1String("E")) {
        if (kozos::ures(kod)) {
            m_eorv->setFocus(Qt::OtherFocusReason);
            return;
        }
        m_eorv->setText(kod);
        m_orv1->setText(m_orvval->onev);
        m_jorv->setFocus(Qt::OtherFocusReason);
    } else if (!kozos::ures(kod)) {
        m_jorv->setText(kod);
        m_orv2->setText(m_orvval->onev);
    }
}

// This runs whenever m_etev gains focus. An empty pick keeps the old codes, and the text is
// selected either way so typing replaces it.
void Tlapuj::Etevbe() {
    const QString codes = m_tevki->choose();
    if (!kozos::ures(codes))
        m_etev->setText(codes);
    m_etev->selectAll();
}

namespace lapfeluj {

// The dialog lives on the stack for one exec(); mentve() is read after it closes and is true only
// if mentClick reached Mentve.
bool ujLapFelvitel(Context& ctx, QWidget* parent, const QString& period, const QString& usorsz, const QString& uresz) {
    Tlapuj form(ctx, parent);
    form.ujLap(period, usorsz, uresz);
    form.exec();
    return form.mentve();
}

} // namespace lapfeluj
