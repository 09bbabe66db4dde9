/*
 * Tlapok is the sheets window: a block of red figure labels above the LAP grid, buttons for
 * sending, printing, the yearly overview and exit, and two context menus. megnyit calls beallit,
 * which fixes the mode, filters LAP, fills the figures and decides what is visible, then runs the
 * dialog modally and always switches the LAP filter off afterwards. In recording mode, PMlap
 * starts new sheets through uj and runs the lapmuvelet commands through sajat. When a command
 * reports a change, sajat reloads the grid and figures and puts the cursor back on the sheet
 * through helyre. Outside recording the grid's menu is PMki. eddigiSzamol keeps a snapshot in
 * m_olvasott so unchanged tables are not summed again.
 */
#include "sheetwindows/lapok.h"

#include "common/messages.h"
#include "data/context.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "exchange/kuldes.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "masterdata/windowparts.h"
#include "reports/figures.h"
#include "reportwindows/lapnyomtatas.h"
#include "sheetentry/lapfeluj.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetregister/ujlap.h"
#include "sheetwindows/attekintes.h"
#include "sheetwindows/lapmuvelet.h"
#include "sql/database.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Paints the rows the window asks for in their background; the selected row keeps the highlight.
class SorFesto : public QStyledItemDelegate {
public:
    SorFesto(std::function<QColor(int)> szin, QObject* parent) : QStyledItemDelegate(parent), m_szin(std::move(szin)) {}

protected:
    // The base call fills in the text, font and state first. Selected rows then return early, so
    // the highlight always wins over the row colour.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            return;
        // An invalid colour from the callback leaves the default background.
        const QColor szin = m_szin(index.row());
        if (szin.isValid())
            option->backgroundBrush = szin;
    }

private:
    std::function<QColor(int)> m_szin;
};

// The per-sheet items that beallit shows or hides together with the "Új felvitel" submenu; every
// name must exist in m_items.
const char* const kLapMenu[] = {"Mdosts1", "Trls1", "Megtekints1", "talakt1", "Lezrs1"};

} // namespace

Tlapok::Tlapok(Context& ctx, Statusz statusz, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_statusz(std::move(statusz)) {
    setObjectName(QStringLiteral("lapok"));
    setWindowTitle(QStringLiteral("Elszámolási lapok"));
    masterdata::parts::fixedDialog(this);
    // This is the recording hint until beallit sets the hint of the mode actually opened.
    m_hint = laplista::ablakHint(laplista::Mod::Rogzites);

    auto* layout = new QVBoxLayout(this);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("Panel1"));
    buildFigures(area);
    layout->addWidget(area);

    // The grid frame shows LAP and gets the context, so its model reads the same table the
    // commands move in.
    m_lapkep = new masterdata::GridFrame(masterdata::FrameKind::Lap, *ctx.db, &ctx, this);
    m_lapkep->setObjectName(QStringLiteral("Lapkep1"));
    m_lapkep->setColumnTitle(1, QStringLiteral("_"));
    m_lapkep->setColumnTitle(3, QStringLiteral("Beteg neve"));
    m_lapkep->setColumnTitle(4, QStringLiteral("Időszak"));
    QTableView* grid = m_lapkep->grid();
    // The short columns as narrow as their titles allow, so that all ten fit beside the patient's name.
    const QFontMetrics fm = grid->fontMetrics();
    const struct {
        int column;
        const char* sample;
    } widths[] = {{0, "Sorszám"},  {1, "AA"},      {2, "999999999"}, {4, "Időszak"}, {5, "Vizitszám"},
                  {6, "Elküldve"}, {7, "Fizetve"}, {8, "Jel"},       {9, "Korr."}};
    for (const auto& w : widths)
        grid->horizontalHeader()->resizeSection(w.column,
                                                fm.horizontalAdvance(QString::fromUtf8(w.sample)) * 6 / 5 + 18);
    // The patient name column gets the width of 24 'n' characters.
    grid->horizontalHeader()->resizeSection(3, fm.horizontalAdvance(QString(24, u'n')));
    // The delegate belongs to the grid and asks sorHatter for each row's colour at paint time.
    grid->setItemDelegate(new SorFesto([this](int row) { return sorHatter(row); }, grid));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { popup()->popup(grid->viewport()->mapToGlobal(at)); });
    // A double-click does the same as Enter in the grid.
    connect(m_lapkep, &masterdata::GridFrame::rowDoubleClicked, this, &Tlapok::valaszt);
    layout->addWidget(m_lapkep, 1);

    m_kuld = masterdata::parts::button(this, "kuld", QStringLiteral("Adatküldés"),
                                       QStringLiteral("Adatok köldése RUK felé"));
    m_nyomtat = masterdata::parts::button(this, "nyomtat", QStringLiteral("Nyomtatás"),
                                          QStringLiteral("Elszámolási lapok nyomtatása"));
    m_attekint = masterdata::parts::button(this, "attekint", QStringLiteral("Éves áttekintés"),
                                           QStringLiteral("Az év havi vizitjei és összegei a szerződéshez mérve"));
    m_kilep =
        masterdata::parts::button(this, "kilep", QStringLiteral("Kilépés"), QStringLiteral("Visszalépés a főmenübe"));
    connect(m_kuld, &QPushButton::clicked, this, &Tlapok::kuldClick);
    connect(m_nyomtat, &QPushButton::clicked, this, &Tlapok::nyomtatClick);
    connect(m_attekint, &QPushButton::clicked, this, &Tlapok::attekintClick);
    connect(m_kilep, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_attekint);
    buttons->addStretch(1);
    buttons->addWidget(m_kuld);
    buttons->addWidget(m_nyomtat);
    buttons->addWidget(m_kilep);
    layout->addLayout(buttons);

    // PMlap; its items work by shortcut from anywhere in the window, so they belong to the window too.
    m_pmlap = new QMenu(this);
    m_pmlap->setObjectName(QStringLiteral("PMlap"));
    m_jfelvitel = m_pmlap->addMenu(QStringLiteral("Új felvitel"));
    m_jfelvitel->setObjectName(QStringLiteral("jfelvitel1"));
    m_jfelvitel->menuAction()->setObjectName(QStringLiteral("jfelvitel1"));
    item(m_jfelvitel, "Teljesszmla1", QStringLiteral("Teljes számla"),
         QStringLiteral("Új elszámolási lap felvitele teljes számlára"), QKeySequence(Qt::CTRL | Qt::Key_T),
         &Tlapok::Teljesszmla1Click);
    item(m_jfelvitel, "Elsrszszmla1", QStringLiteral("Első részszámla"),
         QStringLiteral("Új elszámolási lap felvitele első részszámlára"), QKeySequence(Qt::CTRL | Qt::Key_E),
         &Tlapok::Elsrszszmla1Click);
    item(m_jfelvitel, "Kvetkezrszszmla1", QStringLiteral("Következő részszámla"),
         QStringLiteral("Új elszámolási lap felvitele következő részszámlára a kiválasztott első részszámla alapján"),
         QKeySequence(Qt::CTRL | Qt::Key_K), &Tlapok::Kvetkezrszszmla1Click);
    item(m_pmlap, "Mdosts1", QStringLiteral("Módosítás"), QStringLiteral("Az elszámolási lap módosítása"), {},
         &Tlapok::Mdosts1Click);
    item(m_pmlap, "Trls1", QStringLiteral("Törlés"), QStringLiteral("Az elszámolási lap törlése"),
         QKeySequence(Qt::Key_Delete), &Tlapok::Trls1Click);
    m_pmlap->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(m_pmlap, "Megtekints1", QStringLiteral("Megtekintés"), QStringLiteral("Az elszámolási lap megnézése"),
         QKeySequence(Qt::Key_F2), &Tlapok::Megtekints1Click);
    item(m_pmlap, "talakt1", QStringLiteral("Átalakít"), QStringLiteral("Az elszámolási lap sorszámának átalakítása"),
         QKeySequence(Qt::Key_F3), &Tlapok::talakt1Click);
    item(m_pmlap, "Lezrs1", QStringLiteral("Lezárás"), QStringLiteral("Az elszámolási lap utólagos lezárása"),
         QKeySequence(Qt::Key_F4), &Tlapok::Lezrs1Click);
    item(m_pmlap, "Rszszmlafelolds1", QStringLiteral("Részszámla feloldás"),
         QStringLiteral("Első részszámla feloldása rögzítés miatt"), QKeySequence(Qt::Key_F5),
         &Tlapok::Rszszmlafelolds1Click);

    m_pmki = new QMenu(this);
    m_pmki->setObjectName(QStringLiteral("PMKi"));
    item(m_pmki, "Egylapkivlasztsa1", QStringLiteral("&Egy lap"), QStringLiteral("Egy lap kiválasztása elküldésre"), {},
         &Tlapok::Egylapkivlasztsa1Click);
    item(m_pmki, "Adotthnap1", QStringLiteral("Aktuális &hónap lapjai"),
         QStringLiteral("Aktuális hónap lapjainak kiválasztása elküldésre"), {}, &Tlapok::Adotthnap1Click);
    item(m_pmki, "Aktulisvlapjai1", QStringLiteral("Aktuális év &lapjai"),
         QStringLiteral("Aktuális év lel nem küldött lapjainak kiválasztása (4 hónapi korrekció figyelembevételével)"),
         {}, &Tlapok::Aktulisvlapjai1Click);

    setToolTip(m_hint);
    resize(900, 600);
    setMinimumSize(720, 480);
}

Tlapok::~Tlapok() = default;

QAction* Tlapok::item(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                      const QKeySequence& shortcut, void (Tlapok::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // A shortcut works only when its action is added to the window with window context. Items
        // without a shortcut are reachable only through their menu.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // The member pointer lets one connection form serve every item.
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    // Items are kept by object name. beallit looks them up with at(), which throws for a name
    // never created here.
    m_items[QString::fromLatin1(name)] = a;
    return a;
}

QLabel* Tlapok::label(const char* name, const QString& text, bool figure) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    if (figure) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Figures are right-aligned and reserve the width of "99 999,9" plus a fifth, so the
        // columns stay aligned as values change.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("99 999,9")) * 6 / 5);
    }
    // setShown and kiir reach labels only through this map by name.
    m_labels[QString::fromLatin1(name)] = l;
    return l;
}

void Tlapok::buildFigures(QWidget* area) {
    auto* g = new QGridLayout(area);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(2);
    // Columns: row label, "szakáp:", figure, "szakir:", figure, amount, "eFt", the maximum frame panel.
    g->addWidget(label("L1", QStringLiteral("Maradvány:")), 0, 0);
    // Figure labels start empty; kiir fills them when the figures are read.
    g->addWidget(label("STm", {}, true), 0, 5);
    g->addWidget(label("L6", QStringLiteral("eFt")), 0, 6);
    g->addWidget(label("keret", QStringLiteral("maximum keret")), 0, 7, Qt::AlignHCenter);

    g->addWidget(label("L2", QStringLiteral("Szerződött vizitszám:")), 1, 0);
    g->addWidget(label("L9", QStringLiteral("szakáp:")), 1, 1);
    g->addWidget(label("STszv", {}, true), 1, 2);
    g->addWidget(label("L10", QStringLiteral("szakir:")), 1, 3);
    g->addWidget(label("STszv2", {}, true), 1, 4);
    g->addWidget(label("STszf", {}, true), 1, 5);
    g->addWidget(label("L7", QStringLiteral("eFt")), 1, 6);

    g->addWidget(label("L3", QStringLiteral("Eddig rögzített vizit:")), 2, 0);
    g->addWidget(label("L4", QStringLiteral("szakáp:")), 2, 1);
    g->addWidget(label("STav", {}, true), 2, 2);
    g->addWidget(label("L5", QStringLiteral("szakir:")), 2, 3);
    g->addWidget(label("STiv", {}, true), 2, 4);
    g->addWidget(label("STtf", {}, true), 2, 5);
    g->addWidget(label("L8", QStringLiteral("eFt")), 2, 6);

    g->addWidget(label("Ltp", QStringLiteral("(tp:")), 3, 4, Qt::AlignRight);
    g->addWidget(label("STtp", {}, true), 3, 5);
    g->addWidget(label("Labeft", QStringLiteral("eFt)")), 3, 6);

    // The maximum frame panel holds two "x / y" lines and spans rows 1 and 2 of column 7.
    // szerzSzamol shows or hides it.
    m_p1 = new QFrame(area);
    m_p1->setObjectName(QStringLiteral("p1"));
    static_cast<QFrame*>(m_p1)->setFrameShape(QFrame::StyledPanel);
    auto* p = new QGridLayout(m_p1);
    p->setContentsMargins(6, 2, 6, 2);
    p->setVerticalSpacing(2);
    p->addWidget(label("STak", {}, true), 0, 0);
    p->addWidget(label("Label11", QStringLiteral("/")), 0, 1);
    p->addWidget(label("STsk", {}, true), 0, 2);
    p->addWidget(label("STAe", {}, true), 1, 0);
    p->addWidget(label("Label12", QStringLiteral("/")), 1, 1);
    p->addWidget(label("STse", {}, true), 1, 2);
    g->addWidget(m_p1, 1, 7, 2, 1);
    // Column 8 takes all the spare width, so the figure columns keep their natural width on the
    // left.
    g->setColumnStretch(8, 1);
}

void Tlapok::setShown(std::initializer_list<const char*> names, bool shown) {
    // An unknown name throws std::out_of_range, so every name passed here must be created in
    // buildFigures.
    for (const char* name : names)
        m_labels.at(QString::fromLatin1(name))->setVisible(shown);
}

void Tlapok::kiir(const char* name, const QString& text) {
    m_labels.at(QString::fromLatin1(name))->setText(text);
}

QMenu* Tlapok::popup() const {
    // Only recording mode uses PMlap; every other mode gets PMki.
    return m_mod == laplista::Mod::Rogzites ? m_pmlap : m_pmki;
}

// ---------------------------------------------------------------- opening

bool Tlapok::beallit(laplista::Mod mod) {
    const QString id = m_ctx.mIdoszak;
    sql::Database& db = *m_ctx.db;
    dbf::Table& lap = db.table(QStringLiteral("LAP"));
    // Sending mode is prepared first. If that fails, the window is not opened and both the mode
    // and the filter stay as they were.
    if (mod == laplista::Mod::Kuldes) {
        if (laplista::kuldesElokeszit(db, id) != laplista::Nyitas::Rendben)
            return false;
    }
    m_mod = mod;
    // m_nyomt is set only outside recording, so a recording opening keeps the value left by the
    // previous opening. sorHatter and jelol read it.
    if (mod != laplista::Mod::Rogzites)
        m_nyomt = mod == laplista::Mod::Nyomtatas;
    if (m_statusz)
        m_statusz(laplista::statusz(mod));
    // Pending events are processed so the new status text can be painted before the filter and the
    // sums run.
    QCoreApplication::processEvents();

    const laplista::Szuro szuro = laplista::szuro(mod, id);
    try {
        lap.setFilter(szuro.szoveg, szuro.ertekek);
        lap.setFiltered(true);
        setWindowTitle(laplista::felirat(db, mod));
    } catch (const dbf::Error&) {
        sqlhelp::hibaUzenet();
        lap.setFiltered(false);
        return false;
    }

    // Resetting the snapshot makes the next read happen even if the table versions match the last
    // reading.
    m_olvasott.reset(); // each opening reads the figures afresh
    eddigiSzamol();
    // When szerzSzamol answers false, only recording mode is abandoned. Other modes open with
    // whatever it wrote into the labels.
    if (!szerzSzamol() && mod == laplista::Mod::Rogzites) {
        lap.setFiltered(false);
        return false;
    }

    const laplista::Lathatosag l = laplista::lathatosag(mod, id);
    setShown({"Ltp", "STtp", "Labeft"}, l.tp);
    setShown({"L1", "STm", "L6"}, l.maradvany);
    if (l.maradvany)
        kiir("STm", laplista::maradvany(db, id));
    setShown({"keret"}, l.keret);
    m_kuld->setVisible(l.kuld);
    m_nyomtat->setVisible(l.nyomtat);
    m_jfelvitel->menuAction()->setVisible(l.lapMenu);
    for (const char* name : kLapMenu)
        m_items.at(QString::fromLatin1(name))->setVisible(l.lapMenu);
    m_items.at(QStringLiteral("Aktulisvlapjai1"))->setVisible(l.evLapjai);
    m_hint = laplista::ablakHint(mod);
    setToolTip(m_hint);
    setStatusTip(m_hint);

    // The cursor starts on the first filtered record.
    lap.first();
    m_lapkep->refresh();
    return true;
}

void Tlapok::megnyit(laplista::Mod mod) {
    if (beallit(mod))
        exec();
    // The filter goes off whether or not the window opened, so LAP leaves this window unfiltered.
    m_ctx.db->table(QStringLiteral("LAP")).setFiltered(false);
}

void Tlapok::showEvent(QShowEvent* event) {
    masterdata::parts::placeBelowPeriodLine(this);
    QDialog::showEvent(event);
    // Focus goes to the grid so that Enter, the arrow keys and the shortcuts act on rows from the
    // start.
    m_lapkep->grid()->setFocus();
}

// ---------------------------------------------------------------- figures

void Tlapok::eddigiSzamol() {
    sql::Database& db = *m_ctx.db;
    const QString id = m_ctx.mIdoszak;
    const dbf::Table& lap = db.table(QStringLiteral("LAP"));
    const dbf::Table& lapb = db.table(QStringLiteral("LAPB"));
    // The figures are sums over LAP and LAPB: when neither changed (a sheet saved as it was, a form left
    // without saving) the shown ones stand. A table's version also moves with its filter and active tag,
    // so this errs only towards reading again.
    const auto olvasott = [&] {
        // The snapshot holds both tables' addresses and versions, the period, the mode and
        // alapert. A change in any of these makes the figures be read again.
        return Olvasott{&lap, lap.version(), &lapb, lapb.version(), id, m_mod, m_ctx.alapert};
    };
    if (m_olvasott == olvasott())
        return;
    m_olvasott.reset();
    // Sending mode sums with Mode::Marked; every other mode uses Mode::All.
    const figures::Mode mode = m_mod == laplista::Mod::Kuldes ? figures::Mode::Marked : figures::Mode::All;
    const auto v = figures::eddigi(db, id, mode);
    // If one part fails, its labels keep their earlier text.
    if (v) {
        kiir("STav", v->STav);
        kiir("STiv", v->STiv);
    }
    const auto a = figures::eddigift(db, id, mode, m_ctx.alapert);
    if (a) {
        kiir("STtf", a->STtf);
        kiir("STtp", a->STtp.value_or(QString()));
        kiir("STAe", a->STAe);
        kiir("STse", a->STse);
    }
    // The snapshot is stored only when both parts were read, so a partial failure is retried at
    // the next call.
    if (v && a)
        m_olvasott = olvasott();
}

bool Tlapok::szerzSzamol() {
    const figures::Contract c = figures::szvissza(*m_ctx.db, m_ctx.mIdoszak, m_ctx.alapert);
    kiir("STszv", c.STszv);
    kiir("STszv2", c.STszv2);
    kiir("STszf", c.STszf);
    kiir("STak", c.STak);
    kiir("STsk", c.STsk);
    setShown({"L9", "L10", "STszv2"}, c.showSzv2);
    m_p1->setVisible(c.showP1);
    // beallit uses this answer to decide whether recording mode may open.
    return c.szerznez;
}

void Tlapok::ujratolt() {
    m_lapkep->refresh();
    // The grid is refreshed before the figures are read.
    eddigiSzamol();
}

// ---------------------------------------------------------------- the grid

QColor Tlapok::sorHatter(int row) const {
    const masterdata::TableModel* model = m_lapkep->model();
    // Painting may ask about rows the model no longer has. Those rows, and records outside the
    // table, get the default background.
    if (row < 0 || row >= model->rowCount())
        return {};
    dbf::Table& lap = m_lapkep->table();
    const uint32_t recno = model->recnoAt(row);
    if (recno == 0 || recno > lap.recordCount())
        return {};
    // Only sheets of the current period are coloured: red while kuldnez() holds outside printing,
    // grey otherwise.
    if (lap.record(recno).text(lap.fieldIndex(u"IDOSZAK")) != m_ctx.mIdoszak)
        return {};
    return kuldnez() && !m_nyomt ? QColor(Qt::red) : QColor(0xC0, 0xC0, 0xC0);
}

void Tlapok::valaszt() {
    if (kuldnez())
        Egylapkivlasztsa1Click();
    else
        Mdosts1Click();
}

void Tlapok::keyPressEvent(QKeyEvent* event) {
    // The grid passes Enter on after its search; here it chooses instead of pressing a button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter chooses a row only when focus is inside the grid frame. Elsewhere it reaches the
    // dialog's own handling.
    if (enter && m_lapkep->isAncestorOf(focusWidget())) {
        valaszt();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        // F1 is handled by whatever is connected to sugo; the dialog does not handle it.
        emit sugo();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tlapok::jelol(jeloles::Valasztas valasztas) {
    // Marking works only while kuldnez() holds.
    if (!kuldnez())
        return;
    dbf::Table& lap = m_lapkep->table();
    try {
        // Marking acts from the current record, using the current period and zarnez.
        jeloles::jelol(lap, valasztas, lap.recNo(), m_ctx.mIdoszak, m_ctx.zarnez);
    } catch (const dbf::Error&) {
        sqlhelp::hibaUzenet();
    }
    // The grid is refreshed even after an error, so it shows the marks as they now are.
    m_lapkep->refresh();
    // In printing mode the figures are not read again after marking.
    if (!m_nyomt)
        eddigiSzamol();
}

// ---------------------------------------------------------------- recording commands

void Tlapok::uj(bool teljes) {
    // New sheets are refused while kuldnez() holds, before any admission check.
    if (kuldnez())
        return;
    const QString id = m_ctx.mIdoszak;
    if (!ujlap::felveheto(id))
        return;
    const auto lap = ujlap::laptolt(*m_ctx.db, id, teljes ? ujlap::Fajta::Teljes : ujlap::Fajta::Elso);
    if (!lap)
        return;
    const masterdata::parts::Later<Tlapuj> form(new Tlapuj(m_ctx, this));
    // bezarult recomputes the figures when the form closes; eddigiSzamol reads again only if LAP
    // or LAPB changed.
    connect(form.get(), &Tlapuj::bezarult, this, &Tlapok::eddigiSzamol);
    form->betolt(*lap);
    form->exec();
    // The grid is refreshed even when the form was left without saving.
    m_lapkep->refresh();
    if (form->mentve()) {
        const lapadat::Lap saved = form->adat();
        // The current row is the fallback position when the saved sheet is not among the filtered
        // rows.
        helyre({saved.m_idosz, saved.usorsz, saved.uresz}, m_lapkep->model()->rowOf(m_lapkep->table().recNo()));
    }
}

void Tlapok::Teljesszmla1Click() {
    uj(true);
}

void Tlapok::Elsrszszmla1Click() {
    uj(false);
}

// Runs one lapmuvelet command on the current sheet and reloads only when the command reports a
// change.
void Tlapok::sajat(bool (*command)(Context&, QWidget*, uint32_t)) {
    if (kuldnez())
        return;
    dbf::Table& lap = m_lapkep->table();
    const uint32_t recno = lap.recNo();
    if (recno == 0)
        return;
    // The key and row are taken before the command runs, because the command may move or remove
    // the sheet.
    const LapKulcs key = lapKulcs(lap, recno);
    const int row = m_lapkep->model()->rowOf(recno);
    if (command(m_ctx, this, recno)) {
        ujratolt();
        // helyre looks for the same sheet again and otherwise falls back to the old row position.
        helyre(key, row);
    }
}

void Tlapok::helyre(const LapKulcs& key, int row) {
    dbf::Table& lap = m_lapkep->table();
    masterdata::TableModel* model = m_lapkep->model();
    // The listed rows are the filter's: the sheet is looked for among them, not in the whole table.
    model->refreshIfChanged();
    const int found = sorOf(key);
    if (found >= 0)
        lap.gotoBookmark(model->recnoAt(found));
    else if (model->rowCount() > 0)
        lap.gotoBookmark(model->recnoAt(std::clamp(row, 0, model->rowCount() - 1)));
    m_lapkep->refresh();
}

int Tlapok::sorOf(const LapKulcs& key) const {
    const masterdata::TableModel* model = m_lapkep->model();
    const dbf::Table& lap = m_lapkep->table();
    const int sorsz = lap.fieldIndex(u"SORSZ");
    const QString wanted = key.sorsz.trimmed();
    // A blank RESZ is a full invoice whichever way the caller wrote it.
    LapKulcs normal{key.idoszak.trimmed(), wanted, key.resz.trimmed()};
    if (normal.resz.isEmpty())
        normal.resz = QStringLiteral(" ");
    for (int r = 0; r < model->rowCount(); ++r) {
        const dbf::RecordView rec = lap.record(model->recnoAt(r));
        // A row matches only when its trimmed SORSZ equals the wanted one and its whole key equals
        // the normalized key. The scan covers the listed rows in order; the first match wins, and
        // -1 means no match.
        if (rec.text(sorsz).trimmed() == wanted && lapKulcs(rec) == normal)
            return r;
    }
    return -1;
}

void Tlapok::Mdosts1Click() {
    sajat(&lapmuvelet::Mdosts1Click);
}

void Tlapok::Trls1Click() {
    sajat(&lapmuvelet::Trls1Click);
}

void Tlapok::Megtekints1Click() {
    sajat(&lapmuvelet::Megtekints1Click);
}

void Tlapok::talakt1Click() {
    sajat(&lapmuvelet::talakt1Click);
}

void Tlapok::Lezrs1Click() {
    sajat(&lapmuvelet::Lezrs1Click);
}

void Tlapok::Kvetkezrszszmla1Click() {
    // mentett is filled only when the list reports a save.
    LapKulcs mentett;
    if (!kuldnez() && lapmuvelet::Kvetkezrszszmla1Click(m_ctx, this, &mentett)) {
        // The row is taken before the reload, as the fallback position.
        const int row = m_lapkep->model()->rowOf(m_lapkep->table().recNo());
        ujratolt();
        helyre(mentett, row);
    }
}

void Tlapok::Rszszmlafelolds1Click() {
    // After a release the grid and figures are reloaded, but the cursor is not put back by key.
    if (!kuldnez() && lapmuvelet::Rszszmlafelolds1Click(m_ctx, this))
        ujratolt();
}

// ---------------------------------------------------------------- buttons

void Tlapok::kuldClick() {
    // Sending acts only in sending mode and reloads the grid and figures when it reports a change.
    if (m_mod == laplista::Mod::Kuldes && kuldes::kuldClick(m_ctx, this))
        ujratolt();
}

void Tlapok::nyomtatClick() {
    // After printing only the grid is refreshed; the figures are not read again.
    if (m_mod == laplista::Mod::Nyomtatas && lapnyomtatas::nyomtat(m_ctx, this, m_nyomtatOpciok))
        m_lapkep->refresh();
}

void Tlapok::attekintClick() {
    Tattekintes::megnyit(m_ctx, this);
    // The keyboard goes back to the grid, not to the button that opened the overview.
    activateWindow();
    m_lapkep->grid()->setFocus(Qt::OtherFocusReason);
}
