/*
 * Shows the contract periods of the Szerz table in a read-only grid, with date columns
 * reformatted, next to a panel holding the current period's figures. Three lower panels on other
 * tables are filtered to the selected period. A panel is refiltered when the window is shown and
 * whenever focus enters it from outside. The grid and the Szerz cursor are kept in step both ways:
 * navigator moves go through showContract, which selects the matching grid row, and grid row
 * changes move the table by bookmark. m_following keeps the two from feeding each other.
 * Szerzds1Click sets the filters up before the modal run, and done clears them.
 */
#include "szerznez.h"

#include "data/context.h"
#include "dbf/table.h"
#include "recordpanel.h"
#include "sql/database.h"
#include "szerzszuro.h"
#include "tablemodel.h"
#include "viewparts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using masterdata::FrameColumn;
using masterdata::RecordPanel;

namespace {

// Each pair is a field name and its column title, turned into a FrameColumn whose last two members
// are always an empty string and false.
std::vector<FrameColumn> contractColumns() {
    const char* const columns[][2] = {
        {"SZKEZD", "Szerz.kezdete"},    {"SZVEG", "Szerz.vége"},         {"FINKOD", "FIN kód"},
        {"TERVVIZ", "Össz.vizit"},      {"APTVIZ", "Norm.szakáp.vizit"}, {"SZAKTVIZ", "Norm.szakir.vizit"},
        {"NORMVIZ", "Norm.össz.vizit"}, {"PAPVIZ", "Pót szakáp.vizit"},  {"PSZAKVIZ", "Pót.szakir.vizit"},
        {"POTVIZ", "Pót össz.vizit"},   {"TELEP", "Telephely"},          {"DIPL", "Dipl.ápoló"},
        {"SZAKAP", "Szakápoló"},        {"GYOGYT", "Gyógytornász"},      {"FIZIO", "Fizioth.assz."},
        {"LOGOP", "Logopédus"},         {"D_OKT", "Dipl.oktató"},        {"MENTO", "Mentőtiszt"},
        {"OSSZD", "Össz.dolgozó"},
    };
    std::vector<FrameColumn> out;
    for (const auto& c : columns)
        out.push_back({QString::fromLatin1(c[0]), QString::fromUtf8(c[1]), QString(), false});
    return out;
}

// The label defaults to empty, so f("SZSZAM") gives a field with no caption of its own.
RecordPanel::Field f(const char* field, const char* label = "") {
    return {QString::fromUtf8(label), QString::fromLatin1(field)};
}

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

Tszerzmut::Tszerzmut(Context& ctx, QWidget* mainWindow) : QDialog(mainWindow), m_ctx(ctx), m_main(mainWindow) {
    setObjectName(QStringLiteral("szerzmut"));
    fixedDialog(this);
    sql::Database& db = *ctx.db;
    dbf::Table& szerz = db.table(QStringLiteral("Szerz"));

    // The contract periods.
    auto* szerzkep = new QFrame(this);
    szerzkep->setObjectName(QStringLiteral("szerzkep1"));
    m_grid = new QTableView(szerzkep);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new masterdata::TableModel(szerz, contractColumns(), this);
    // Any column whose field has the Date type gets a lookup that displays the raw YYYYMMDD text
    // with dots.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int index = szerz.fieldIndex(m_model->column(c).field);
        // The index >= 0 guard skips a column whose field is not in the table's schema.
        if (index >= 0 && szerz.schema().at(index).type == dbf::FieldType::Date) {
            m_model->setLookup(c, [index](const dbf::RecordView& rec) {
                const QString t = rec.text(index); // YYYYMMDD
                // Only text of exactly 8 characters is reformatted; anything else, such as an
                // empty date, is shown as it is.
                return t.size() == 8 ? t.left(4) + u'.' + t.mid(4, 2) + u'.' + t.right(2) : t;
            });
        }
    }
    m_model->setTitleStyle(QColor(0x00, 0xFF, 0xFF), false);
    m_grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #1f3f5f; padding: 2px 4px; border: 0;"
                       " border-right: 1px solid #5a7d9a; }"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setFixedWidth(14);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents); // a few rows only
    // Clicking or arrowing in the grid moves the Szerz cursor through contractRowChanged.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { contractRowChanged(current.row()); });
    auto* szerzLayout = new QVBoxLayout(szerzkep);
    szerzLayout->setContentsMargins(0, 0, 0, 0);
    // The navigator moves the Szerz cursor itself, and the callback then syncs the grid and the
    // figures through showContract.
    szerzLayout->addWidget(tableNavigator(szerzkep, szerz, [this] { showContract(); }));
    szerzLayout->addWidget(m_grid);

    // The current contract period's figures.
    m_szolg = new RecordPanel(u8("A szolgáltató adatai"), szerz, this);
    m_szolg->setObjectName(QStringLiteral("GroupBox1"));
    m_szolg->addLine(u8("Szerződés kezdete"), {f("SZKEZD"), f("SZVEG", "vége")});
    m_szolg->addLine(u8("Szerződésszám"), {f("SZSZAM")});
    m_szolg->addLine(u8("Finanszírozási kód"), {f("FINKOD")});
    m_szolg->addLine(u8("Vizitszámok"), {});
    m_szolg->addLine(u8("Normatív összes vizit"), {f("NORMVIZ")});
    m_szolg->addLine(QString(), {f("APTVIZ", "szakápolási vizit"), f("SZAKTVIZ", "szakirányú")});
    m_szolg->addLine(u8("Pót összes vizit"), {f("POTVIZ")});
    m_szolg->addLine(QString(), {f("PAPVIZ", "szakápolási vizit"), f("PSZAKVIZ", "szakirányú")});
    m_szolg->addLine(u8("Összes havi vizit"), {f("TERVVIZ")});
    m_szolg->markRed(QStringLiteral("TERVVIZ"));
    m_szolg->addLine(u8("Kapacitást meghatározó létszámok"), {});
    m_szolg->addLine(u8("Diplomás ápoló"), {f("DIPL"), f("D_OKT", "Diplomás Eü.szakoktató")});
    m_szolg->addLine(u8("Mentőtiszt"), {f("MENTO"), f("SZAKAP", "Szakápoló")});
    m_szolg->addLine(u8("Gyógytornász"), {f("GYOGYT"), f("LOGOP", "Logopédus")});
    m_szolg->addLine(u8("Fizioterápiás asszisztens"), {f("FIZIO"), f("OSSZD", "Összes dolgozó")});
    m_szolg->markRed(QStringLiteral("OSSZD"));

    // The staff, areas and sites of the selected period.
    auto* dolg = new RecordPanel(u8("Dolgozók adatai"), db.table(QStringLiteral("Szolgsz")), this);
    dolg->setObjectName(QStringLiteral("Dolgkep1"));
    dolg->setToolTip(u8("Az ajtuális szerződés dolgozói adatai"));
    dolg->addNavigator();
    dolg->addLine(u8("Dolgozó sorszáma"), {f("SSORSZAM")});
    dolg->addLine(u8("Szerződés kezdete"), {f("KEZD"), f("VEG", "vége")});
    dolg->addLine(u8("Dolgozó TAJ száma és neve"), {f("TAJ"), f("NEV")});
    dolg->addLine(u8("Születési hely és idő"), {f("SZHELY"), f("SZIDO")});
    dolg->addLine(u8("Szakképesítés megnevezése"), {f("SZAKA", "A:"), f("SZAKB1", "B1:")});
    dolg->addLine(QString(), {f("SZAKB2", "B2:"), f("SZAKBR", "BR:")});
    dolg->addLine(u8("Tevékenység típusa"), {f("TEVA", "szakáp.:"), f("TEVSZ", "szakir.:")});
    dolg->addLine(u8("Heti óraszám"), {f("SZAKAPO", "szakáp.:"), f("SZAKIRO", "szakir.:"), f("OSSZO", "össz:")});
    dolg->addLine(u8("Foglalkoztatás minősége"), {f("FOGLMIN")});
    dolg->addLine(u8("Más foglalkoztatói munkaviszony"), {f("MASFOGL"), f("MASHOL", "hol:")});
    dolg->addLine(QString(), {f("HETIO", "heti munkaidő")});

    auto* terul = new RecordPanel(u8("Területi ellátási adatok"), db.table(QStringLiteral("Terulet")), this);
    terul->setObjectName(QStringLiteral("terulkep1"));
    terul->setToolTip(u8("A területi ellátás megmutatása"));
    terul->addNavigator();
    terul->addLine(u8("Telephely sorszáma"), {f("TSORSZAM")});
    terul->addLine(u8("Szerződés kezdete"), {f("KEZD"), f("VEG", "vége")});
    terul->addLine(u8("Terület megnevezése"), {f("KOZIGKOD"), f("HELYNEV")});
    terul->addLine(u8("Lakosságszám"), {f("LETSZAM")});
    terul->addLine(u8("Külterület van-e"), {f("KULTER")});
    auto* kulter = new QLabel(u8("K = Van külterület"), terul);
    kulter->setStyleSheet(QStringLiteral("color: red;"));
    terul->layout()->addWidget(kulter);

    auto* thely = new RecordPanel(u8("Telephely adatai"), db.table(QStringLiteral("Thely")), this);
    thely->setObjectName(QStringLiteral("thelykep1"));
    thely->addNavigator();
    thely->addLine(u8("Telephely sorszáma"), {f("TSORSZAM")});
    thely->addLine(u8("Szerződés kezdete"), {f("KEZD"), f("VEG", "vége")});
    thely->addLine(u8("Címe"), {f("KOZIGKOD"), f("HELYNEV")});
    thely->addLine(QString(), {f("CIM")});
    thely->addLine(u8("Heti működési napok száma"), {f("NAP")});
    // These three panels are the ones refiltered to the selected period in showEvent and
    // focusMoved; m_szolg is not among them because it shows Szerz itself.
    m_followers = {dolg, terul, thely};

    auto* kilep = namedButton(this, "kilep", u8("Kilépés"), u8("Visszalépés a főmenübe"));
    // Kilépés rejects, which goes through done and so clears every filter the window set.
    connect(kilep, &QPushButton::clicked, this, &QDialog::reject);

    // Two columns: the periods, their staff and sites on the left; the figures and areas on the right.
    auto* left = new QVBoxLayout;
    left->addWidget(szerzkep, 1);
    left->addWidget(dolg);
    left->addWidget(thely);
    auto* right = new QVBoxLayout;
    right->addWidget(m_szolg);
    right->addWidget(terul);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(kilep);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    setFixedSize(1000, 680);

    // focusChanged fires for the whole application, so focusMoved ignores focus moves in other
    // windows.
    connect(qApp, &QApplication::focusChanged, this, &Tszerzmut::focusMoved);
}

Tszerzmut::~Tszerzmut() = default;

RecordPanel* Tszerzmut::panel(const QString& name) const {
    return findChild<RecordPanel*>(name);
}

// szerzszuro::open filters Szerz and moves it to its last row before the window is built, so the
// grid and panels start on that row.
void Tszerzmut::Szerzds1Click(Context& ctx, QWidget* mainWindow) {
    dbf::Table& szerz = ctx.db->table(QStringLiteral("Szerz"));
    szerzszuro::open(szerz);
    Tszerzmut window(ctx, mainWindow);
    dbf::Table& part = ctx.db->table(QStringLiteral("Part"));
    // When Part has rows but no current one, it is moved to the first row so the caption is read
    // from a real record.
    if (!part.isEmpty() && part.recNo() == 0)
        part.first();
    window.setWindowTitle(szerzszuro::caption(part));
    window.exec();
    szerz.setFiltered(false);
}

void Tszerzmut::showEvent(QShowEvent* event) {
    // The followers are filtered to the current period before the base showEvent, so the first
    // paint already shows matching rows.
    placeUnderMain(this, m_main);
    dbf::Table& szerz = m_ctx.db->table(QStringLiteral("Szerz"));
    for (RecordPanel* p : m_followers) {
        szerzszuro::follow(szerz, p->table());
        p->refresh();
    }
    showContract();
    QDialog::showEvent(event);
    m_grid->setFocus();
}

void Tszerzmut::done(int result) {
    szerzszuro::close(*m_ctx.db);
    QDialog::done(result);
}

// The model is refreshed only if Szerz changed, and the table's current record is then mapped to
// its grid row.
void Tszerzmut::showContract() {
    m_model->refreshIfChanged();
    const int row = m_model->rowOf(m_ctx.db->table(QStringLiteral("Szerz")).recNo());
    // setCurrentIndex below emits currentRowChanged; with m_following set, contractRowChanged
    // ignores it instead of moving the table again.
    m_following = true;
    // A row of -1 means the current record is not in the model; the grid selection then stays as
    // it was, but the figures are still refreshed.
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, 0);
        m_grid->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    }
    m_following = false;
    m_szolg->refresh();
}

void Tszerzmut::contractRowChanged(int row) {
    // Rows outside the model, such as -1 when the selection is cleared, are ignored.
    if (m_following || row < 0 || row >= m_model->rowCount())
        return;
    m_ctx.db->table(QStringLiteral("Szerz")).gotoBookmark(m_model->recnoAt(row));
    m_szolg->refresh();
}

void Tszerzmut::focusMoved(QWidget* old, QWidget* now) {
    if (!now || now->window() != this)
        return;
    const dbf::Table& szerz = m_ctx.db->table(QStringLiteral("Szerz"));
    for (RecordPanel* p : m_followers) {
        // A panel counts as entered only when the new focus widget is inside it and the old one
        // was not, so moving between widgets within a panel does not refilter it and jump back to
        // its first row.
        const bool into = p->isAncestorOf(now) && !(old && p->isAncestorOf(old));
        if (into) {
            szerzszuro::follow(szerz, p->table());
            p->refresh();
        }
    }
}
