/*
 * Tfokep is the main window: a red period strip above a painted background, a three-panel status
 * bar with a backup reminder, and a menu bar whose items each run one command on the shared
 * Context. addItem and buildMenu register every action under its object name in m_actions for
 * menuAction. Before each handler runs, the open tables are checked for outside changes. The
 * master-data and sheet windows are made on first use and kept, and commands that reopen the
 * tables delete them first through forgetTableWindows. On close the backup question is asked once
 * and the geometry is saved.
 */
#include "fokep.h"

#include "aboutbox.h"
#include "backup/menu.h"
#include "backup/reminder.h"
#include "common/clock.h"
#include "common/desktop.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "conventions.h"
#include "data/contract.h"
#include "data/damaged.h"
#include "data/reindex.h"
#include "dbf/error.h"
#include "exchange/beolvmenu.h"
#include "exchange/szweb.h"
#include "masterdata/betegfel.h"
#include "masterdata/bnonezes.h"
#include "masterdata/maradvany.h"
#include "masterdata/szemelyfel.h"
#include "masterdata/szerznez.h"
#include "passworddlg.h"
#include "reportwindows/havinyomt.h"
#include "reportwindows/listak.h"
#include "sheetentry/telepul.h"
#include "sheetwindows/lapok.h"
#include "sql/database.h"
#include "startup.h"
#include "utvonkep.h"
#include "zarasbe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The client area behind the period strip: a quiet gradient with the program's name.
class Background : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient runs from top to bottom over the widget's current height. The program name is
    // drawn at 2.2 times the font size, bold and word-wrapped, centred inside a 20-pixel margin.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xE8, 0xF1, 0xF8));
        g.setColorAt(1, QColor(0xB9, 0xD3, 0xE8));
        p.fillRect(rect(), g);
        p.setPen(QColor(0x5A, 0x7D, 0x9A));
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 2.2);
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromLatin1(contract::kProgramName));
    }
};

} // namespace

Tfokep::Tfokep(Context& ctx, QWidget* parent) : QMainWindow(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("fokep"));
    setWindowTitle(QString::fromLatin1(contract::kProgramName));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("Panel1"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 6, 12, 6);
    // m_ido is a fixed caption; m_id carries the period text that setPeriodLabel sets and period
    // reads back.
    m_ido = new QLabel(QStringLiteral("Elszámolási időszak:"), strip);
    m_ido->setObjectName(QStringLiteral("Ido"));
    conventions::redBold(m_ido);
    m_ido->setToolTip(QStringLiteral("Elszámolási időszak megmutatása"));
    m_ido->setStatusTip(m_ido->toolTip());
    m_id = new QLabel(strip);
    m_id->setObjectName(QStringLiteral("ID"));
    conventions::redBold(m_id);
    m_id->setToolTip(QStringLiteral("Időszak"));
    m_id->setStatusTip(m_id->toolTip());
    m_id->setMinimumWidth(80);
    stripLayout->addWidget(m_ido);
    stripLayout->addWidget(m_id);
    stripLayout->addStretch(1);
    layout->addWidget(strip);
    auto* background = new Background(central);
    background->setObjectName(QStringLiteral("Image1"));
    // Stretch 1 gives the background all the height the strip does not need.
    layout->addWidget(background, 1);
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // The hint and provider panels share the room equally; the provider panel is never narrower than its
    // line, the hint panel gives way on a narrow screen, the date panel keeps its width.
    for (int i = 0; i < 3; ++i) {
        // Panels 0 and 1 get stretch 1 and a 150-pixel minimum; panel 2, the date, gets stretch 0,
        // 80 pixels and right alignment. The reminder label is added just before panel 2, so it
        // sits between the provider line and the date. It stays hidden until showBackupReminder
        // gives it text.
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panels[i]->setMinimumWidth(i == 2 ? 80 : 150);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        if (i == 2)
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i == 2) {
            m_reminder = new QLabel(bar);
            m_reminder->setObjectName(QStringLiteral("mentesEmlekezteto"));
            // Red, not bold: the row must still hold the provider line and the date on a 1024 wide screen.
            QPalette red = m_reminder->palette();
            red.setColor(QPalette::WindowText, Qt::red);
            m_reminder->setPalette(red);
            m_reminder->setVisible(false);
            bar->addPermanentWidget(m_reminder);
        }
        bar->addPermanentWidget(m_panels[i], i == 2 ? 0 : 1);
    }
    setStatusBar(bar);
    // buildMenu fills m_actions, so menuAction finds nothing before the constructor ends.
    buildMenu();
    resize(800, 600);
}

Tfokep::~Tfokep() = default;

void Tfokep::setPeriodLabel(const QString& period) {
    m_id->setText(period);
}

QString Tfokep::period() const {
    return m_id->text();
}

// Indices outside 0 to 2 are ignored, and status returns an empty string for them.
void Tfokep::setStatus(int panel, const QString& text) {
    if (panel >= 0 && panel < 3) {
        m_panels[panel]->setText(text);
        m_panels[panel]->setToolTip(text); // the whole text when a narrow window cuts it
        if (panel == 1)
            m_panels[1]->setMinimumWidth(std::max(150, m_panels[1]->fontMetrics().horizontalAdvance(text) + 16));
    }
}

QString Tfokep::status(int panel) const {
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

void Tfokep::showVersionCaption() {
    setWindowTitle(contract::mainCaption());
}

void Tfokep::showBackupReminder() {
    // The settings are read from the ini path the reminder derives from the context, and today's
    // date comes from appclock.
    const reminder::Settings s = reminder::read(reminder::iniPath(m_ctx));
    const reminder::Due due = reminder::check(s, appclock::today());
    const QString text = reminder::statusText(due);
    m_reminder->setText(text);
    // The tooltip is the question's first sentence: the text up to the first full stop, with the
    // stop put back. There is no tooltip when nothing is due.
    m_reminder->setToolTip(due.due ? reminder::question(due).section(u'.', 0, 0) + u'.' : QString());
    // An empty status text hides the label, so backupReminder then reports nothing.
    m_reminder->setVisible(!text.isEmpty());
}

QString Tfokep::backupReminder() const {
    // isVisibleTo(this) ignores whether the main window itself is on screen, so the text is
    // reported even before the window is shown.
    return m_reminder->isVisibleTo(this) ? m_reminder->text() : QString();
}

void Tfokep::endBySignal() {
    // Clearing m_askAtExit before close() keeps closeEvent from asking the backup question.
    m_askAtExit = false;
    m_endedBySignal = true;
    close();
    // Modal windows open meanwhile end with their event loops.
    QCoreApplication::quit();
}

QAction* Tfokep::menuAction(const QString& name) const {
    const auto it = m_actions.find(name);
    // Returns null for a name that was never registered.
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* Tfokep::addItem(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                         void (Tfokep::*handler)()) {
    // Each action is owned by the main window and stored under its object name. A second item with
    // the same name replaces the earlier map entry.
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    menu->addAction(a);
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] {
            // A table another program changed is named before anything reads or writes it again.
            if (m_ctx.db)
                damaged::checkOpenTables(*m_ctx.db);
            (this->*handler)();
        });
    else
        a->setEnabled(false); // its window comes with a later version
    m_actions[QString::fromLatin1(name)] = a;
    return a;
}

void Tfokep::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("fomenu"));
    // Adds a submenu either to the bar or, when the parent is not the bar, to that parent menu. It
    // names both the menu and its action and registers the action, so submenus are found through
    // menuAction too.
    const auto sub = [&](QWidget* parent, const char* name, const QString& caption, const QString& hint) {
        QMenu* m = parent == bar ? bar->addMenu(caption) : static_cast<QMenu*>(parent)->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setStatusTip(hint);
        m_actions[QString::fromLatin1(name)] = m->menuAction();
        return m;
    };

    QMenu* adatok = sub(bar, "Adatok1", QStringLiteral("&Adatok"), QStringLiteral("Adatok"));
    QMenu* alap = sub(adatok, "Alapadatok1", QStringLiteral("&Alapadatok"), QStringLiteral("Alapadatok"));
    addItem(alap, "Szerzds1", QStringLiteral("&Szerződés"), QStringLiteral("Szerződés megtekintése"),
            &Tfokep::Szerzds1Click);
    addItem(alap, "Orvosok1", QStringLiteral("&Orvosok"), QStringLiteral("Orvosok"), &Tfokep::Orvosok1Click);
    addItem(alap, "Betegek1", QStringLiteral("&Betegek"), QStringLiteral("Betegek"), &Tfokep::Betegek1Click);
    addItem(alap, "Szakpolk1", QStringLiteral("Sza&kápolók"), QStringLiteral("Szakápolók"), &Tfokep::Szakpolk1Click);
    addItem(alap, "BNOX1", QStringLiteral("B&NO X"), QStringLiteral("BNO kódok megtekintése"), &Tfokep::BNOX1Click);
    addItem(alap, "Maradvnyok1", QStringLiteral("&Maradványok"), QStringLiteral("Maradványok kezelése"),
            &Tfokep::Maradvnyok1Click);
    addItem(adatok, "Elszmolsilapokrgztse1", QStringLiteral("&Elszámolási lapok rögzítése"),
            QStringLiteral("Elszámolási lapok rögzítése"), &Tfokep::Elszmolsilapokrgztse1Click);

    QMenu* felbontas = sub(bar, "Felbonts1", QStringLiteral("&Felbontás"), QStringLiteral("Felbontás beállítása"));
    // The Felbontás menu is built and registered but kept hidden.
    felbontas->menuAction()->setVisible(false);

    QMenu* listak = sub(bar, "Listk1", QStringLiteral("&Listák"), QStringLiteral("Listák készítése"));
    addItem(listak, "Elszmolsilapoknyomtatsa1", QStringLiteral("&Elszámolási lapok nyomtatása"),
            QStringLiteral("Elszámolási lapok nyomtatása"), &Tfokep::Elszmolsilapoknyomtatsa1Click);
    addItem(listak, "Havisszestafloppykldemnyhez1", QStringLiteral("&Havi összesítő a floppy küldeményhez"),
            QStringLiteral("Havi összesítő a floppy küldeményhez"), &Tfokep::Havisszestafloppykldemnyhez1Click);
    addItem(listak, "Adatrgztsiellenrzs1", QStringLiteral("&Adatrögzítési ellenőrzés"),
            QStringLiteral("Adatrögzítés befejezése utáni ellenőrző lista"), &Tfokep::Adatrgztsiellenrzs1Click);
    // This item has no hint and is hidden, yet it stays reachable through menuAction and its
    // handler stays connected.
    addItem(listak, "Ejelentshezlistamegtekints1", QStringLiteral("E-&jelentéshez lista megtekintés"), QString(),
            &Tfokep::Ejelentshezlistamegtekints1Click)
        ->setVisible(false);
    addItem(listak, "Havonkntielszmols1", QStringLiteral("Ha&vonkénti elszámolás"),
            QStringLiteral("Havonkénti elszámolás"), &Tfokep::Havonkntielszmols1Click);
    addItem(listak, "Dolgozkteljestettvizitei1", QStringLiteral("&Dolgozók teljesített vizitei"),
            QStringLiteral("Dolgozók teljesített viziteinek nyomtatása adott hónapban"),
            &Tfokep::Dolgozkteljestettvizitei1Click);
    QMenu* taj = sub(listak, "TAJszmosellenrzlistk1", QStringLiteral("&TAJ számos ellenőrző listák"),
                     QStringLiteral("TAJ számos ellenőrző listák"));
    addItem(taj, "TAJszmosellenrzlistasszestve1", QStringLiteral("&TAJ számos ellenőrző lista összesítve"),
            QStringLiteral("TAJ számos ellenőrző lista összesítve"), &Tfokep::TAJszmosellenrzlistasszestve1Click);
    addItem(taj, "TAJszmosellenrzlistaegybetegre1", QStringLiteral("TAJ számos ellenőrző lista egy &betegre"),
            QStringLiteral("TAJ számos ellenőrző lista egy betegre"), &Tfokep::TAJszmosellenrzlistaegybetegre1Click);
    QMenu* torzs = sub(listak, "Trzslistk1", QStringLiteral("Tö&rzslisták"), QStringLiteral("Törzslisták"));
    addItem(torzs, "Orvosok2", QStringLiteral("&Orvosok"), QStringLiteral("Orvosok"), &Tfokep::Orvosok2Click);
    addItem(torzs, "Betegek2", QStringLiteral("&Betegek"), QStringLiteral("Betegek"), &Tfokep::Betegek2Click);
    addItem(torzs, "Szakpolk2", QStringLiteral("&Szakápolók"), QStringLiteral("Szakápolók"), &Tfokep::Szakpolk2Click);
    QMenu* bno = sub(torzs, "BNOX2", QStringLiteral("B&NO X"), QStringLiteral("BNO kódok"));
    addItem(bno, "TeljesBNOlista1", QStringLiteral("&Teljes BNO lista"), QStringLiteral("Teljes BNO lista nyomtatása"),
            &Tfokep::TeljesBNOlista1Click);
    addItem(bno, "Betegsgcsoportszerintilista1", QStringLiteral("&Betegség csoport szerinti lista"),
            QStringLiteral("Betegség csoport szerinti BNO lista nyomtatása"),
            &Tfokep::Betegsgcsoportszerintilista1Click);

    QMenu* szerviz = sub(bar, "Szervz1", QStringLiteral("&Szervíz"), QStringLiteral("Szervíz"));
    addItem(szerviz, "Indexels1", QStringLiteral("&Indexelés"), QStringLiteral("Indexelés"), &Tfokep::Indexels1Click);
    addItem(szerviz, "Elszmolsiidszakbellts1", QStringLiteral("&Elszámolási időszak beállítás"),
            QStringLiteral("Elszámolási időszak beállítás"), &Tfokep::Elszmolsiidszakbellts1Click);
    addItem(szerviz, "Jelszmdosts1", QStringLiteral("&Jelszó módosítás"), QStringLiteral("Jelszó módosítás"),
            &Tfokep::Jelszmdosts1Click);
    addItem(szerviz, "Ments1", QStringLiteral("&Mentés"), QStringLiteral("Adatállományok mentése"),
            &Tfokep::Ments1Click);
    addItem(szerviz, "Visszatlts1", QStringLiteral("&Visszatöltés"), QStringLiteral("Adatállományok visszatöltése"),
            &Tfokep::Visszatlts1Click);

    QMenu* adatsz =
        sub(bar, "Adatszolgltats1", QStringLiteral("A&datszolgáltatás"), QStringLiteral("Adatszolgáltatás"));
    addItem(adatsz, "FloppykldemnyRUKszmra1", QStringLiteral("Floppy-&küldemény RUK-számára"),
            QStringLiteral("Floppy-küldemény RUK-számára"), &Tfokep::FloppykldemnyRUKszmra1Click);
    QMenu* floppy = sub(adatsz, "FloppybeolvassaRUKtl1", QStringLiteral("Floppy &beolvasása RUK-től"),
                        QStringLiteral("Floppy beolvasása RUK-től"));
    addItem(floppy, "ElszmolsilapokbeolvassaRUKtl1", QStringLiteral("&Elszámolt lapok beolvasása RUK-től"),
            QStringLiteral("Elszámolt lapok beolvasása RUK-től"), &Tfokep::ElszmolsilapokbeolvassaRUKtl1Click);
    addItem(floppy, "SzerzdsekbeolvassaRUKtl1", QStringLiteral("&Szerződések beolvasása RUK-től"),
            QStringLiteral("Szerződések beolvasása RUK-től"), &Tfokep::SzerzdsekbeolvassaRUKtl1Click);
    addItem(floppy, "Teljesadatllomnybeolvassa1", QStringLiteral("&Teljes adatállomány beolvasása RUK-től"),
            QStringLiteral("Teljes adatállomány beolvasása RUK-től"), &Tfokep::Teljesadatllomnybeolvassa1Click);

    QMenu* sugo = sub(bar, "Sg1", QStringLiteral("Sú&gó"), QStringLiteral("Segítség"));
    addItem(sugo, "Nvjegy1", QStringLiteral("&Névjegy"), QStringLiteral("Névjegy"), &Tfokep::Nvjegy1Click);
    addItem(sugo, "tvonalak1", QStringLiteral("&Útvonalak"),
            QStringLiteral("A program útvonalainak és az alapdíj megjelenítése"), &Tfokep::tvonalak1Click);
    addItem(sugo, "Tartalom1", QStringLiteral("&Tartalom"), QStringLiteral("Segítségnyújtás"), &Tfokep::Tartalom1Click);

    // Kilépés sits directly on the menu bar rather than in a menu. It is not made by addItem, so
    // no table check runs before it.
    auto* kilepes = new QAction(QStringLiteral("&Kilépés"), this);
    kilepes->setObjectName(QStringLiteral("Kilps1"));
    kilepes->setStatusTip(QStringLiteral("Kilépés a programból"));
    connect(kilepes, &QAction::triggered, this, &Tfokep::Kilps1Click);
    bar->addAction(kilepes);
    m_actions[QStringLiteral("Kilps1")] = kilepes;
}

bool Tfokep::event(QEvent* e) {
    // Hints of the control or menu item under the mouse go to panel 0.
    if (e->type() == QEvent::StatusTip) {
        // Returning true stops QMainWindow's own handling of the tip, so the hint appears only in
        // panel 0.
        setStatus(0, static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------- handlers

QDialog* Tfokep::betegfel() {
    // The patient window is made once, parented to the main window, and the Ttelepval::forPatients
    // setup runs only then. It is set up again only after forgetTableWindows has deleted it.
    if (!m_betegfel) {
        auto* window = new masterdata::Tbetegfel(m_ctx, this);
        Ttelepval::forPatients(*window, *m_ctx.db);
        m_betegfel = window;
    }
    return m_betegfel;
}

QDialog* Tfokep::orvosfel() {
    if (!m_orvosfel)
        m_orvosfel = new masterdata::TOrvosfel(m_ctx, this);
    return m_orvosfel;
}

QDialog* Tfokep::apolfel() {
    if (!m_apolfel)
        m_apolfel = new masterdata::TApolfel(m_ctx, this);
    return m_apolfel;
}

void Tfokep::Betegek1Click() {
    // Pending events are processed before the modal dialog starts its own loop.
    QCoreApplication::processEvents();
    setStatus(0, QStringLiteral("Új beteg rögzítése"));
    betegfel()->exec();
}

void Tfokep::Orvosok1Click() {
    QCoreApplication::processEvents();
    setStatus(0, QStringLiteral("Új orvos rögzítése"));
    orvosfel()->exec();
}

void Tfokep::Szakpolk1Click() {
    QCoreApplication::processEvents();
    setStatus(0, QStringLiteral("Új szakápoló rögzítése"));
    apolfel()->exec();
}

Tlapok* Tfokep::lapok() {
    // The sheet window is made once. Its status callback writes to panel 0, and its sugo signal
    // opens the help page.
    if (!m_lapok) {
        m_lapok = new Tlapok(
            m_ctx, [this](const QString& text) { setStatus(0, text); }, this);
        connect(m_lapok, &Tlapok::sugo, this, &Tfokep::Tartalom1Click);
    }
    return m_lapok;
}

// The kept windows hold the tables they show; a command that closes and opens the tables again lets them
// go, and the next opening makes them anew on the tables open now.
void Tfokep::forgetTableWindows() {
    // data() is null when a window was never made or is already gone, and deleting null does
    // nothing. Afterwards the QPointers read null, so the next getter builds a fresh window.
    delete m_betegfel.data();
    delete m_orvosfel.data();
    delete m_apolfel.data();
    delete m_lapok.data();
}

void Tfokep::Elszmolsilapokrgztse1Click() {
    QCoreApplication::processEvents();
    // The three sheet commands share one Tlapok and differ only in the mode given to megnyit.
    lapok()->megnyit(laplista::Mod::Rogzites);
}

void Tfokep::FloppykldemnyRUKszmra1Click() {
    lapok()->megnyit(laplista::Mod::Kuldes);
}

void Tfokep::Elszmolsilapoknyomtatsa1Click() {
    QCoreApplication::processEvents();
    lapok()->megnyit(laplista::Mod::Nyomtatas);
}

void Tfokep::Havonkntielszmols1Click() {
    listak::elszamolas(m_ctx, this);
}

void Tfokep::Dolgozkteljestettvizitei1Click() {
    listak::dolgozok(m_ctx, this);
}

void Tfokep::Adatrgztsiellenrzs1Click() {
    listak::ellenorzes(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
}

void Tfokep::TAJszmosellenrzlistaegybetegre1Click() {
    listak::tajEgyBetegre(m_ctx, this);
}

void Tfokep::TAJszmosellenrzlistasszestve1Click() {
    listak::tajOsszesitve(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
}

void Tfokep::torzslista(int lista) {
    // The int is cast back to listak::Torzs; every caller here passes one of that enum's values.
    listak::torzslista(m_ctx, this, static_cast<listak::Torzs>(lista),
                       [this](const QString& text) { setStatus(0, text); });
}

void Tfokep::Orvosok2Click() {
    torzslista(static_cast<int>(listak::Torzs::Orvosok));
}

void Tfokep::Betegek2Click() {
    torzslista(static_cast<int>(listak::Torzs::Betegek));
}

void Tfokep::Szakpolk2Click() {
    torzslista(static_cast<int>(listak::Torzs::Szakapolok));
}

void Tfokep::TeljesBNOlista1Click() {
    torzslista(static_cast<int>(listak::Torzs::TeljesBno));
}

void Tfokep::Betegsgcsoportszerintilista1Click() {
    torzslista(static_cast<int>(listak::Torzs::BetegsegCsoport));
}

void Tfokep::Szerzds1Click() {
    QCoreApplication::processEvents();
    Tszerzmut::Szerzds1Click(m_ctx, this);
}

void Tfokep::BNOX1Click() {
    QCoreApplication::processEvents();
    setStatus(0, QStringLiteral("BNO törzs megnézése"));
    Tbnonez::BNOX1Click(m_ctx, this);
}

void Tfokep::Maradvnyok1Click() {
    QCoreApplication::processEvents();
    setStatus(0, QStringLiteral("Maradványok megnézése"));
    Tmaradfel::Maradvnyok1Click(m_ctx, this);
}

void Tfokep::Indexels1Click() {
    // The kept windows are dropped before reindexing. On success, panel 1 and the caption are
    // refreshed from the context. A dbf::Error shows an error box and puts its message in panel 0;
    // any other exception leaves this method.
    forgetTableWindows();
    try {
        reindex::Indexels(*m_ctx.db, m_ctx);
        setStatus(1, m_ctx.providerLine);
        showVersionCaption();
        QCoreApplication::processEvents();
        setStatus(0, QStringLiteral("Az indexelés befejeződött!!"));
    } catch (const dbf::Error& e) {
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        setStatus(0, e.message());
    }
}

void Tfokep::Ments1Click() {
    backup::mentes(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
    // The reminder is read again after the backup command, so it shows the state as it is after
    // that run.
    showBackupReminder();
}

void Tfokep::Visszatlts1Click() {
    forgetTableWindows();
    // visszatoltes returns nothing, so the provider line and the caption are refreshed whatever
    // its outcome.
    backup::visszatoltes(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
    setStatus(1, m_ctx.providerLine);
    showVersionCaption();
}

void Tfokep::Havisszestafloppykldemnyhez1Click() {
    havinyomt::Havisszestafloppykldemnyhez1Click(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
}

void Tfokep::ElszmolsilapokbeolvassaRUKtl1Click() {
    beolv::elszamoltLapok(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
}

void Tfokep::SzerzdsekbeolvassaRUKtl1Click() {
    forgetTableWindows();
    // As with restoring, the kept windows go first and the provider line and caption are refreshed
    // afterwards.
    beolv::szerzodesek(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
    setStatus(1, m_ctx.providerLine);
    showVersionCaption();
}

void Tfokep::Teljesadatllomnybeolvassa1Click() {
    forgetTableWindows();
    beolv::teljesAdatallomany(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
}

void Tfokep::Ejelentshezlistamegtekints1Click() {
    szweb::listaMegtekintes(m_ctx);
}

void Tfokep::Elszmolsiidszakbellts1Click() {
    // idobe is set on the context before the period dialog opens from the menu. Afterwards the
    // strip shows m_ctx.mIdoszak, and startup::figures runs on the updated context.
    m_ctx.idobe = true;
    TZarasbe::fromMenu(m_ctx, this);
    setPeriodLabel(m_ctx.mIdoszak);
    startup::figures(m_ctx);
}

void Tfokep::Jelszmdosts1Click() {
    setStatus(0, QStringLiteral("A meglévő jelszó megváltoztatása"));
    TPasswordDlg::change(m_ctx, this);
}

void Tfokep::Nvjegy1Click() {
    QCoreApplication::processEvents();
    setStatus(0, QStringLiteral("Program verzió"));
    // The About box lives on the stack and is destroyed when exec returns.
    AboutBox box(this);
    box.exec();
}

QString Tfokep::pathsText() const {
    const auto line = [](const QString& label, const QString& value) {
        // Each label is passed through kozos::jobbratolt with 30 and a space, and the value is
        // appended after it.
        return kozos::jobbratolt(label, 30, QStringLiteral(" ")) + value;
    };
    QStringList lines;
    lines << line(QStringLiteral("A program helye: "), QDir::toNativeSeparators(m_ctx.gdir))
          << line(QStringLiteral("Az adatállományok helye: "), QDir::toNativeSeparators(m_ctx.kadat))
          << line(QStringLiteral("A listák helye: "), QDir::toNativeSeparators(m_ctx.klista))
          << line(QStringLiteral("Az adatküldés helye: "),
                  QDir::toNativeSeparators(QDir(m_ctx.gdir).filePath(QStringLiteral("KULD"))));
    // The line for where the working directory came from appears only when m_ctx.homeSource is
    // set.
    if (!m_ctx.homeSource.isEmpty())
        lines << line(QStringLiteral("A munkakönyvtár forrása: "), m_ctx.homeSource);
    lines << QString() << line(QStringLiteral("Alapdíj: "), QString::number(m_ctx.alapert) + QStringLiteral(" Ft"));
    // An empty line separates the base fee from the paths. The lines are joined with carriage
    // returns, and Tutkep receives that one string.
    return lines.join(QLatin1Char('\r'));
}

void Tfokep::tvonalak1Click() {
    Tutkep window(pathsText(), this);
    window.exec();
}

void Tfokep::Tartalom1Click() {
    conventions::openHelp();
}

void Tfokep::Kilps1Click() {
    close();
}

// ---------------------------------------------------------------- place and size

QString Tfokep::settingsPath() const {
    // When gdir is empty the ini file goes to the current directory.
    const QString base = m_ctx.gdir.isEmpty() ? QDir::currentPath() : m_ctx.gdir;
    return QDir(base).filePath(QStringLiteral("Velmora.ini"));
}

void Tfokep::saveGeometrySettings() const {
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("fokep/geometry"), saveGeometry());
}

void Tfokep::restoreGeometrySettings() {
    QSettings s(settingsPath(), QSettings::IniFormat);
    const QByteArray g = s.value(QStringLiteral("fokep/geometry")).toByteArray();
    // With nothing stored, for example on the first run, the window keeps the 800×600 size from
    // the constructor.
    if (!g.isEmpty())
        restoreGeometry(g);
}

void Tfokep::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // A window manager may take the window as mapped without the maximised state it was shown with; ask
    // again once it is mapped (Qt sends the request only for a change of state).
    if (!e->spontaneous() && (windowState() & Qt::WindowMaximized))
        QTimer::singleShot(0, this, [this] {
            // Clearing and then setting the maximised flag makes two state changes, so a maximise
            // request is sent again.
            setWindowState(windowState() & ~Qt::WindowMaximized);
            setWindowState(windowState() | Qt::WindowMaximized);
        });
}

void Tfokep::closeEvent(QCloseEvent* e) {
    if (m_askAtExit) {
        m_askAtExit = false; // once per run, whatever the answer
        backup::kilepesKerdes(m_ctx, this, [this](const QString& text) { setStatus(0, text); });
    }
    // The geometry is saved on every close, including one started by endBySignal.
    saveGeometrySettings();
    QMainWindow::closeEvent(e);
}
