/*
 * Builds the three tab pages of the Tlapuj entry form: the patient, diagnosis and doctor boxes on
 * the first, the order and care boxes on the second, and a 31-day care grid with a visit footer on
 * the third. Every text field is made through edit(), which names it, caps its length, gives it a
 * tooltip and status tip and installs the form as its event filter. dateEdit() and rovid() add
 * input masks and fixed widths on top of that. The boxes are kept in m_gb[0..5] under the object
 * names GB1..GB6. The widgets of each page are created in the order the clerk tabs through them.
 */
#include "lapfeluj.h"

#include "masterdata/windowparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The controls of the three pages, in tab order.

namespace {
// The date masks: year and month optional, the day required where the field asks for a whole date.
const QString kDatumNap = QStringLiteral("0000.00.99;_");
// kDatumNap is used for the birth, discharge, order and start-of-care dates; kDatum for the
// closing date and the permit date.
const QString kDatum = QStringLiteral("0000.00.00;_");
// Up to five letters or digits, upper case.
const QString kBno = QStringLiteral(">nnnnn; ");

// The buddy ties the label to its field, and the parent widget owns the label.
QLabel* cimke(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Width of a short field: its characters and the frame.
void rovid(QLineEdit* e, int chars) {
    // Widest-letter estimate: chars + 1 copies of 'W' plus 8 pixels. For example, chars 9 gives
    // the advance of ten W's plus 8. Any text of that length fits, and the fixed width keeps the
    // grid from stretching the field.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars + 1, u'W')) + 8);
}
} // namespace

// A maxLength of 0 or less keeps QLineEdit's default limit, and an empty hint sets no tips. The
// object name is read as Latin-1, so callers pass plain ASCII names. Installing this object as the
// filter lets Tlapuj's eventFilter see the field's events.
QLineEdit* Tlapuj::edit(QWidget* parent, const char* name, int maxLength, const QString& hint) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (!hint.isEmpty()) {
        e->setToolTip(hint);
        e->setStatusTip(hint);
    }
    e->installEventFilter(this);
    return e;
}

// The length of 10 matches the ten positions of both date masks. The width is that of nine
// characters.
QLineEdit* Tlapuj::dateEdit(QWidget* parent, const char* name, const QString& mask, const QString& hint) {
    QLineEdit* e = edit(parent, name, 10, hint);
    masterdata::parts::setMask(e, mask);
    rovid(e, 9);
    return e;
}

// ---------------------------------------------------------------- page 1

void Tlapuj::buildPage1(QWidget* page) {
    // Group box index i gets the object name GB(i+1).
    m_gb[0] = new QGroupBox(QStringLiteral("A beteg adatai"), page);
    m_gb[0]->setObjectName(QStringLiteral("GB1"));
    QGroupBox* gb1 = m_gb[0];
    // The identifier type is one character and the TAJ or identifier is nine.
    m_aztip = edit(gb1, "m_aztip", 1, QStringLiteral("Azonosító kód (Alapértelmezés: 1)"));
    m_taj =
        edit(gb1, "m_taj", 9, QStringLiteral("Beteg TAJ számának kitöltése (segítség az egér dupla kattintásával)"));
    m_nev = edit(gb1, "m_nev", 25);
    // The combo box is not made by edit(), so its tips and event filter are set here by hand.
    // Index 0 is "Férfi" and index 1 is "Nő".
    m_bnem = new QComboBox(gb1);
    m_bnem->setObjectName(QStringLiteral("bnem"));
    m_bnem->addItems({QStringLiteral("Férfi"), QStringLiteral("Nő")});
    m_bnem->setToolTip(QStringLiteral("A beteg neme"));
    m_bnem->setStatusTip(m_bnem->toolTip());
    m_bnem->installEventFilter(this);
    m_kozigkod = edit(gb1, "m_kozigkod", 7,
                      QStringLiteral("A beteg címének kitöltése (segítség a közigazgatási kódhoz az egér dupla "
                                     "kattintásával)"));
    m_cim1 = edit(gb1, "m_cim1", 25);
    m_cim2 = edit(gb1, "m_cim2", 25);
    m_szh = edit(gb1, "m_szh", 25);
    m_szido = dateEdit(gb1, "m_szido", kDatumNap, QStringLiteral("Születési dátum"));
    // The territorial checkbox comes before the m_p1 panel, so it is reached first when tabbing.
    // The panel holds the category and citizenship fields so that both share one grid cell.
    m_cb1 = new QCheckBox(QStringLiteral("Területi pótlék"), gb1);
    m_cb1->setObjectName(QStringLiteral("CB1"));
    m_cb1->installEventFilter(this);
    m_p1 = new QWidget(gb1);
    m_p1->setObjectName(QStringLiteral("P1"));
    m_terkat = edit(m_p1, "m_terkat", 2, QStringLiteral("Térítési kategóris (Alapértelmezés: 01)"));
    m_allp = edit(m_p1, "m_allp", 3, QStringLiteral("Beteg állampolgársága (Alapértelmezés: HUN)"));
    rovid(m_aztip, 1);
    rovid(m_taj, 9);
    rovid(m_kozigkod, 7);
    rovid(m_terkat, 2);
    rovid(m_allp, 3);

    // Zero margins keep the panel's fields in line with the other fields of the grid.
    auto* p1 = new QHBoxLayout(m_p1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(cimke(QStringLiteral("Térítési kategória"), m_terkat, m_p1));
    p1->addWidget(m_terkat);
    p1->addSpacing(20);
    p1->addWidget(cimke(QStringLiteral("Állampolgárság"), m_allp, m_p1));
    p1->addWidget(m_allp);
    p1->addStretch(1);

    // Column 0 holds the row labels, columns 1, 3 and 5 hold fields, and columns 2 and 4 hold
    // right-aligned labels. Columns 3 and 5 take any spare width.
    auto* g1 = new QGridLayout(gb1);
    g1->addWidget(cimke(QStringLiteral("Azonosító típus"), m_aztip, gb1), 0, 0);
    g1->addWidget(m_aztip, 0, 1);
    g1->addWidget(cimke(QStringLiteral("TAJ / Azonosító"), m_taj, gb1), 0, 2, Qt::AlignRight);
    g1->addWidget(m_taj, 0, 3);
    g1->addWidget(cimke(QStringLiteral("Neve"), m_nev, gb1), 1, 0);
    // The name spans columns 1 to 3.
    g1->addWidget(m_nev, 1, 1, 1, 3);
    g1->addWidget(cimke(QStringLiteral("Neme"), m_bnem, gb1), 1, 4, Qt::AlignRight);
    g1->addWidget(m_bnem, 1, 5);
    g1->addWidget(cimke(QStringLiteral("Címe"), m_kozigkod, gb1), 2, 0);
    g1->addWidget(m_kozigkod, 2, 1);
    // The address splits into three parts: the code in column 1, the first line in columns 2–3 and
    // the second line in columns 4–5.
    g1->addWidget(m_cim1, 2, 2, 1, 2);
    g1->addWidget(m_cim2, 2, 4, 1, 2);
    g1->addWidget(cimke(QStringLiteral("Születési helye"), m_szh, gb1), 3, 0);
    g1->addWidget(m_szh, 3, 1, 1, 3);
    g1->addWidget(cimke(QStringLiteral("Születési idő"), m_szido, gb1), 3, 4, Qt::AlignRight);
    g1->addWidget(m_szido, 3, 5);
    // Row 4 puts the checkbox under columns 1–2 and the panel under columns 3–5.
    g1->addWidget(m_cb1, 4, 1, 1, 2);
    g1->addWidget(m_p1, 4, 3, 1, 3);
    g1->setColumnStretch(3, 1);
    g1->setColumnStretch(5, 1);

    m_gb[1] = new QGroupBox(QStringLiteral("Diagnózisok"), page);
    m_gb[1]->setObjectName(QStringLiteral("GB2"));
    QGroupBox* gb2 = m_gb[1];
    const QString bnoHint = QStringLiteral("A BNO kitöltése (segítség az egér dupla kattintásával)");
    // The lambda takes gb2 and bnoHint by reference and is called only inside this function. Each
    // BNO field is five characters long, masked with kBno and five characters wide.
    const auto bnoEdit = [&](const char* name) {
        QLineEdit* e = edit(gb2, name, 5, bnoHint);
        masterdata::parts::setMask(e, kBno);
        rovid(e, 5);
        return e;
    };
    // Five text labels, bno1..bno5, sit beside the five BNO fields: index 0 beside m_fekvd and
    // 1..4 beside the four fields below it. This code leaves them empty, and the minimum width
    // keeps room for a long text.
    for (int i = 0; i < 5; ++i) {
        m_bno[size_t(i)] = new QLabel(gb2);
        m_bno[size_t(i)]->setObjectName(QStringLiteral("bno%1").arg(i + 1));
        m_bno[size_t(i)]->setMinimumWidth(380);
    }
    // The creation order sets the tab order on this box: m_fekvd, m_fekdat, m_fapnap, then the
    // four remaining BNO fields.
    m_fekvd = bnoEdit("m_fekvd");
    m_fekdat = dateEdit(gb2, "m_fekdat", kDatumNap, QStringLiteral("Fekvőbeteg elbocsátás napja"));
    // The nursing-day count has three characters and no mask.
    m_fapnap = edit(gb2, "m_fapnap", 3);
    rovid(m_fapnap, 3);
    m_alapb = bnoEdit("m_alapb");
    m_kiserd = bnoEdit("m_kiserd");
    m_fodiag = bnoEdit("m_fodiag");
    m_ellatd = bnoEdit("m_ellatd");

    auto* g2 = new QGridLayout(gb2);
    // m_fekdat spans columns 1–2 so that the day-count label can sit right-aligned in column 3.
    g2->addWidget(cimke(QStringLiteral("Fekvőbeteg-intézeti ápolás diagnózisa (BNO X)"), m_fekvd, gb2), 0, 0);
    g2->addWidget(m_fekvd, 0, 1);
    g2->addWidget(m_bno[0], 0, 2, 1, 3);
    g2->addWidget(cimke(QStringLiteral("Fekvőbeteg-intézetből történt elbocsátás napja"), m_fekdat, gb2), 1, 0);
    g2->addWidget(m_fekdat, 1, 1, 1, 2);
    g2->addWidget(cimke(QStringLiteral("ápolási napok száma"), m_fapnap, gb2), 1, 3, Qt::AlignRight);
    g2->addWidget(m_fapnap, 1, 4);
    // The labels are UTF-8 literals, so the loop reads them with fromUtf8.
    const std::pair<const char*, QLineEdit*> rest[] = {
        {"Alapbetegség (BNO X)", m_alapb},
        {"Kísérő betegség (BNO X)", m_kiserd},
        {"Szakápolást indokló fődiagnózis (BNO X)", m_fodiag},
        {"Ellátást befolyásoló tényező (BNO X)", m_ellatd},
    };
    // Entry i goes to row i + 2 with label m_bno[i + 1]. For example, i = 0 puts m_alapb in row 2
    // beside m_bno[1], and i = 3 puts m_ellatd in row 5 beside m_bno[4].
    for (int i = 0; i < 4; ++i) {
        g2->addWidget(cimke(QString::fromUtf8(rest[i].first), rest[i].second, gb2), i + 2, 0);
        g2->addWidget(rest[i].second, i + 2, 1);
        g2->addWidget(m_bno[size_t(i + 1)], i + 2, 2, 1, 3);
    }
    // Only the label column stretches, so the BNO fields keep their fixed widths.
    g2->setColumnStretch(2, 1);

    m_gb[2] = new QGroupBox(QStringLiteral("Orvos adatok"), page);
    m_gb[2]->setObjectName(QStringLiteral("GB3"));
    QGroupBox* gb3 = m_gb[2];
    // Doctor stamp codes are six characters long, the code type one and the names 25.
    m_eorv = edit(gb3, "m_eorv", 6,
                  QStringLiteral("Az elrendelő orvos kódjának kitöltése (segítség az egér dupla kattintásával)"));
    m_eorvtip = edit(gb3, "m_eorvtip", 1, QStringLiteral("Az elrendelő orvos kódjának típusa"));
    m_orv1 = edit(gb3, "orv1", 25, QStringLiteral("Az elrendelő orvos neve"));
    m_jorv = edit(gb3, "m_jorv", 6,
                  QStringLiteral("A javaslatot tevő orvos kódjának kitöltése (segítség az egér dupla kattintásával)"));
    m_orv2 = edit(gb3, "orv2", 25, QStringLiteral("A javaslatot tevő orvos neve"));
    rovid(m_eorv, 6);
    rovid(m_eorvtip, 1);
    rovid(m_jorv, 6);
    // Row 1 leaves columns 2–3 empty, so the proposing doctor's name lines up under the ordering
    // doctor's name in column 5.
    auto* g3 = new QGridLayout(gb3);
    g3->addWidget(cimke(QStringLiteral("Elrendelő orvos pecsétszáma"), m_eorv, gb3), 0, 0);
    g3->addWidget(m_eorv, 0, 1);
    g3->addWidget(cimke(QStringLiteral("Típusa"), m_eorvtip, gb3), 0, 2, Qt::AlignRight);
    g3->addWidget(m_eorvtip, 0, 3);
    g3->addWidget(cimke(QStringLiteral("neve"), m_orv1, gb3), 0, 4, Qt::AlignRight);
    g3->addWidget(m_orv1, 0, 5);
    g3->addWidget(cimke(QStringLiteral("Javaslatot tevő orvos pecsétszáma"), m_jorv, gb3), 1, 0);
    g3->addWidget(m_jorv, 1, 1);
    g3->addWidget(cimke(QStringLiteral("neve"), m_orv2, gb3), 1, 4, Qt::AlignRight);
    g3->addWidget(m_orv2, 1, 5);
    g3->setColumnStretch(5, 1);

    // The trailing stretch keeps the three boxes packed at the top of the page.
    auto* v = new QVBoxLayout(page);
    v->addWidget(gb1);
    v->addWidget(gb2);
    v->addWidget(gb3);
    v->addStretch(1);
}

// ---------------------------------------------------------------- page 2

void Tlapuj::buildPage2(QWidget* page) {
    m_gb[3] = new QGroupBox(QStringLiteral("Az elrendelés adatai"), page);
    m_gb[3]->setObjectName(QStringLiteral("GB4"));
    QGroupBox* gb4 = m_gb[3];
    m_elrend = dateEdit(gb4, "m_elrend", kDatumNap, QStringLiteral("Elrendelés napja"));
    m_szakvet = dateEdit(gb4, "m_szakvet", kDatumNap, QStringLiteral("Szakápolásba vétel kezdete"));
    m_elviz = edit(gb4, "m_elviz", 2);
    // A maxLength of 0 sets no limit, and without rovid() this field widens with the stretched
    // column 3.
    m_gyak = edit(gb4, "m_gyak", 0);
    m_elszam = edit(gb4, "m_elszam", 3);
    m_elszviz = edit(gb4, "m_elszviz", 2);
    rovid(m_elviz, 2);
    rovid(m_elszam, 3);
    rovid(m_elszviz, 2);
    auto* g4 = new QGridLayout(gb4);
    g4->addWidget(cimke(QStringLiteral("A szakápolás elrendelésének ideje"), m_elrend, gb4), 0, 0);
    g4->addWidget(m_elrend, 0, 1);
    g4->addWidget(cimke(QStringLiteral("A szakápolásba vétel időpontja"), m_szakvet, gb4), 1, 0);
    g4->addWidget(m_szakvet, 1, 1);
    g4->addWidget(cimke(QStringLiteral("Az elrendelt vizitek száma"), m_elviz, gb4), 2, 0);
    g4->addWidget(m_elviz, 2, 1);
    g4->addWidget(cimke(QStringLiteral("gyakorisága"), m_gyak, gb4), 2, 2, Qt::AlignRight);
    g4->addWidget(m_gyak, 2, 3);
    g4->addWidget(cimke(QStringLiteral("Hanyadik folyamatos elrendelés"), m_elszam, gb4), 3, 0);
    g4->addWidget(m_elszam, 3, 1);
    g4->addWidget(cimke(QStringLiteral("Az eddig elszámolt vizitek száma"), m_elszviz, gb4), 4, 0);
    g4->addWidget(m_elszviz, 4, 1);
    g4->setColumnStretch(3, 1);

    m_gb[4] = new QGroupBox(QStringLiteral("Az ápolás adatai"), page);
    m_gb[4]->setObjectName(QStringLiteral("GB5"));
    QGroupBox* gb5 = m_gb[4];
    // Both dates on this box use the kDatum mask.
    m_lezdat = dateEdit(gb5, "m_lezdat", kDatum, QStringLiteral("Lezárás napja"));
    m_engszam = edit(gb5, "m_engszam", 4);
    rovid(m_engszam, 4);
    m_engdat = dateEdit(gb5, "m_engdat", kDatum, QStringLiteral("RUK engedély dátuma"));
    // The field is read-only, so the clerk cannot type in it; the tool button beside it is
    // connected to Etevbe.
    m_etev = edit(gb5, "Etev", 0);
    m_etev->setReadOnly(true);
    m_sb1 = new QToolButton(gb5);
    m_sb1->setObjectName(QStringLiteral("SB1"));
    m_sb1->setText(QStringLiteral("..."));
    m_sb1->setToolTip(QStringLiteral("Tevékenységek kiválasztása"));
    m_sb1->setStatusTip(m_sb1->toolTip());
    // With no focus, the button stays out of the tab chain, which runs from m_engdat to m_cb2.
    m_sb1->setFocusPolicy(Qt::NoFocus);
    connect(m_sb1, &QToolButton::clicked, this, &Tlapuj::Etevbe);
    m_cb2 = new QComboBox(gb5);
    m_cb2->setObjectName(QStringLiteral("CB2"));
    // The three patient states are combo indices 0 to 2.
    m_cb2->addItems({QStringLiteral("Teljes ápolásra szoruló beteg"),
                     QStringLiteral("Részleges ápolásra szoruló beteg"), QStringLiteral("Önellátó beteg")});
    m_cb2->installEventFilter(this);
    auto* g5 = new QGridLayout(gb5);
    g5->addWidget(cimke(QStringLiteral("Az ápolási eset lezárásának ideje"), m_lezdat, gb5), 0, 0);
    g5->addWidget(m_lezdat, 0, 1);
    g5->addWidget(cimke(QStringLiteral("RUK egyedi engedélyének száma"), m_engszam, gb5), 1, 0);
    g5->addWidget(m_engszam, 1, 1);
    g5->addWidget(cimke(QStringLiteral("dátuma"), m_engdat, gb5), 1, 2, Qt::AlignRight);
    // Left alignment keeps the fixed-width date at the start of the stretched column 3.
    g5->addWidget(m_engdat, 1, 3, Qt::AlignLeft);
    g5->addWidget(cimke(QStringLiteral("Elvégzett tevékenységek felsorolása"), m_etev, gb5), 2, 0);
    auto* etev = new QHBoxLayout;
    etev->addWidget(m_etev, 1);
    etev->addWidget(m_sb1);
    // The nested layout spans columns 1–3, and its stretch factor gives all spare width to m_etev.
    g5->addLayout(etev, 2, 1, 1, 3);
    g5->addWidget(cimke(QStringLiteral("A beteg állapota"), m_cb2, gb5), 3, 0);
    g5->addWidget(m_cb2, 3, 1, 1, 3, Qt::AlignLeft);
    g5->setColumnStretch(3, 1);

    auto* v = new QVBoxLayout(page);
    v->addWidget(gb4);
    v->addWidget(gb5);
    v->addStretch(1);
}

// ---------------------------------------------------------------- page 3

void Tlapuj::buildPage3(QWidget* page) {
    m_gb[5] = new QGroupBox(QStringLiteral("A beteg ellátásának adatai"), page);
    m_gb[5]->setObjectName(QStringLiteral("GB6"));
    QGroupBox* gb6 = m_gb[5];
    auto* grid = new QGridLayout(gb6);
    grid->setVerticalSpacing(2);
    // The embedded newlines set the headings on two lines.
    const QString headings[] = {QStringLiteral("Dátum"), QStringLiteral("Ellátás\ntípusa"),
                                QStringLiteral("Fő \ntevékenység"), QStringLiteral("Ápoló\nTAJ-száma")};
    // There are two identical heading blocks: block 0 over columns 0–3 and block 1 over columns
    // 5–8. Column 4 is left as a gap.
    for (int block = 0; block < 2; ++block) {
        for (int c = 0; c < 4; ++c) {
            auto* h = new QLabel(headings[c], gb6);
            h->setAlignment(Qt::AlignCenter);
            grid->addWidget(h, 0, block * 5 + c);
        }
    }
    // The empty column 4 separates the two blocks by at least 30 pixels.
    grid->setColumnMinimumWidth(4, 30);
    // Rows are made in day order so that the tab order runs down the left block, then the right one.
    for (int d = 1; d <= 31; ++d) {
        // m_apdat, m_ellt, m_tevk and m_aptaj are indexed by day - 1, from 0 to 30.
        const size_t i = size_t(d - 1);
        // Days 1 to 15 fill rows 1–15 of the left block, and days 16 to 31 fill rows 1–16 of the
        // right block. For example, d = 16 gives row 1 and column 5, and d = 31 gives row 16. The
        // right block is therefore one row longer.
        const int row = d <= 15 ? d : d - 15;
        const int col = d <= 15 ? 0 : 5;
        // Each day row has a date label, a one-character care type, a two-character main activity
        // and a nine-character nurse TAJ.
        m_apdat[i] = new QLabel(gb6);
        m_apdat[i]->setObjectName(QStringLiteral("apdat%1").arg(d));
        // The temporary Latin-1 buffer lives until the end of the statement, and edit() has
        // already copied it into the object name by then.
        m_ellt[i] = edit(gb6, QStringLiteral("ellt%1").arg(d).toLatin1().constData(), 1);
        m_tevk[i] = edit(gb6, QStringLiteral("tevk%1").arg(d).toLatin1().constData(), 2);
        m_aptaj[i] =
            edit(gb6, QStringLiteral("aptaj%1").arg(d).toLatin1().constData(), 9, QStringLiteral("Ápoló TAJ száma"));
        rovid(m_ellt[i], 2);
        rovid(m_tevk[i], 2);
        rovid(m_aptaj[i], 9);
        grid->addWidget(m_apdat[i], row, col);
        // The two short code fields are centred under their two-line headings.
        grid->addWidget(m_ellt[i], row, col + 1, Qt::AlignCenter);
        grid->addWidget(m_tevk[i], row, col + 2, Qt::AlignCenter);
        grid->addWidget(m_aptaj[i], row, col + 3);
    }

    // The visit footer is parented to the page, not the box. Only the value labels and the "Előző
    // részszámlák" label are kept as members.
    auto* lv1 = new QLabel(QStringLiteral("Vizitszám"), page);
    lv1->setObjectName(QStringLiteral("Lv1"));
    m_vszam = new QLabel(page);
    m_vszam->setObjectName(QStringLiteral("vszam"));
    m_lv2 = new QLabel(QStringLiteral("Előző részszámlák"), page);
    m_lv2->setObjectName(QStringLiteral("Lv2"));
    m_vszame = new QLabel(page);
    m_vszame->setObjectName(QStringLiteral("vszame"));
    auto* foot = new QHBoxLayout;
    foot->addWidget(lv1);
    foot->addWidget(m_vszam);
    foot->addSpacing(40);
    foot->addWidget(m_lv2);
    foot->addWidget(m_vszame);
    foot->addStretch(1);

    // The box comes first, then the footer, and the stretch keeps both at the top.
    auto* v = new QVBoxLayout(page);
    v->addWidget(gb6);
    v->addLayout(foot);
    v->addStretch(1);
}
