#include "gridframe.h"

#include "common/messages.h"
#include "data/context.h"
#include "data/tableset.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "tablemodel.h"
#include "windowparts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace masterdata {

namespace {

// The row indicator at the grid's left. Its width is fixed, so its size hint need not measure the row
// titles: a plain header measures up to 200 of them whenever the rows are set, which a large table would
// pay on every opening.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }
};

} // namespace

GridFrame::GridFrame(FrameKind kind, sql::Database& db, const Context* ctx, QWidget* parent)
    : QFrame(parent), m_def(frameDef(kind)), m_db(db), m_ctx(ctx), m_table(db.table(m_def.table)) {
    setObjectName(m_def.className);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    m_navigator = parts::navigator(this, m_table, [this] { refresh(); });
    top->addWidget(m_navigator);
    top->addSpacing(16);
    if (m_def.searchable()) {
        auto* caption = new QLabel(QStringLiteral("Keresett szöveg:"), this);
        caption->setObjectName(QStringLiteral("Label1"));
        m_szoveg = new QLabel(this);
        m_szoveg->setObjectName(QStringLiteral("szoveg"));
        m_szoveg->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        top->addWidget(caption);
        top->addWidget(m_szoveg, 1);
    } else {
        top->addStretch(1);
    }
    layout->addLayout(top);

    m_grid = new QTableView(this);
    m_grid->setObjectName(m_def.gridName);
    if (!m_def.hint.isEmpty()) {
        m_grid->setToolTip(m_def.hint);
        m_grid->setStatusTip(m_def.hint);
    }
    m_model = new TableModel(m_table, m_def.columns, this);
    if (m_def.kind == FrameKind::Lap)
        m_model->setLookup(3, [this](const dbf::RecordView& rec) {
            return tableset::lookup(m_db, QStringLiteral("LAP"), QStringLiteral("bnev"), rec).toString();
        });
    if (m_def.yellowTitles) {
        m_model->setTitleStyle(QColor(0xFF, 0xE0, 0x40), true);
        // Yellow titles need a dark ground to be read.
        m_grid->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: #3a3a3a; padding: 2px 4px;"
                           " border: 0; border-right: 1px solid #5a7d9a; }"));
    }
    // Row heights before the rows: set afterwards, the header would resize every row one by one.
    m_grid->setVerticalHeader(new RowIndicator(m_grid));
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setFixedWidth(14);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setAlternatingRowColors(false);
    // Columns as wide as their field holds (within reason) or their title needs.
    const QFontMetrics fm = m_grid->fontMetrics();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const FrameColumn& column = m_model->column(c);
        const int field = column.lookup ? -1 : m_table.fieldIndex(column.field);
        const int chars = field < 0 ? 25 : std::min(m_table.schema().at(field).width, 30);
        const int text = fm.horizontalAdvance(QString(chars, u'n'));
        const int title = fm.horizontalAdvance(column.title) * 6 / 5 + 24; // bold
        m_grid->horizontalHeader()->resizeSection(c, std::max({text, title, 40}));
    }
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &GridFrame::titleClick);
    connect(m_grid, &QTableView::doubleClicked, this, &GridFrame::rowDoubleClicked);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(current.row()); });
    connect(qApp, &QApplication::focusChanged, this, &GridFrame::focusMoved);
    paintTitles();
    refresh();
}

GridFrame::~GridFrame() = default;

void GridFrame::setColumnTitle(int column, const QString& title) {
    m_model->setTitle(column, title);
    QFont bold = m_grid->horizontalHeader()->font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 24;
    if (m_grid->horizontalHeader()->sectionSize(column) < needed)
        m_grid->horizontalHeader()->resizeSection(column, needed);
}

QString GridFrame::shownText() const {
    return m_szoveg ? m_szoveg->text() : QString();
}

// ---------------------------------------------------------------- entering and leaving

void GridFrame::enter() {
    m_inside = true;
    if (!m_def.searchable()) {
        m_table.first();
        refresh();
        return;
    }
    m_text.clear();
    showText();
    useTag(m_def.entryTag);
    m_table.first();
    m_active = 0;
    bool restore = m_bookmark.has_value() && !m_tag.isEmpty();
    if (restore && m_def.sheetRules)
        restore = m_ctx && m_period.left(4) == m_ctx->mIdoszak.left(4);
    if (restore) {
        useTag(m_tag);
        // A row that is gone or hidden by the filter leaves the frame on the first row.
        if (!m_table.gotoBookmark(*m_bookmark))
            m_table.first();
        m_active = m_column;
    }
    paintTitles();
    refresh();
}

void GridFrame::useTag(const QString& tag) {
    // Setting the tag already active would still count as a change and make the grid read its order again.
    if (m_table.activeTag().compare(tag.trimmed(), Qt::CaseInsensitive) != 0)
        m_table.setActiveTag(tag);
}

void GridFrame::remember() {
    m_inside = false;
    if (!m_def.searchable())
        return;
    const uint32_t bm = m_table.bookmark();
    m_bookmark = bm ? std::optional<uint32_t>(bm) : std::nullopt;
    m_tag = m_table.activeTag();
    m_column = m_active;
    if (m_def.sheetRules && m_ctx)
        m_period = m_ctx->mIdoszak;
}

void GridFrame::focusMoved(QWidget* old, QWidget* now) {
    // Only moves between controls of this window count: a message box or another window taking the
    // focus for a while neither leaves nor enters the frame.
    if (!now || now->window() != window() || !isVisible())
        return;
    const bool nowInside = isAncestorOf(now);
    if (nowInside && !m_inside)
        enter();
    else if (!nowInside && m_inside && old)
        leave();
}

void GridFrame::hideEvent(QHideEvent* event) {
    if (m_inside && !event->spontaneous())
        leave();
    QFrame::hideEvent(event);
}

// ---------------------------------------------------------------- rows

void GridFrame::refresh() {
    m_model->refreshIfChanged();
    const int row = m_model->rowOf(m_table.recNo());
    m_following = true;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, std::max(0, m_active));
        m_grid->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    } else {
        m_grid->selectionModel()->clearSelection();
    }
    m_following = false;
}

void GridFrame::currentRowChanged(int row) {
    if (m_following || row < 0 || row >= m_model->rowCount())
        return;
    m_table.gotoBookmark(m_model->recnoAt(row));
}

// ---------------------------------------------------------------- titles

void GridFrame::paintTitles() {
    if (!m_def.searchable()) {
        m_model->setRedColumn(-1);
        return;
    }
    const bool red = !m_def.sheetRules || m_active == 0 || m_active == 2;
    m_model->setRedColumn(red ? m_active : -1);
}

void GridFrame::titleClick(int column) {
    if (!m_def.searchable() || column < 0 || column >= m_model->columnCount())
        return;
    m_active = column;
    m_text.clear();
    showText();
    const QString tag = m_model->column(column).tag;
    if (!tag.isEmpty())
        useTag(tag);
    m_table.first();
    paintTitles();
    refresh();
}

// ---------------------------------------------------------------- keys

bool GridFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_grid || !m_def.searchable())
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        keyDown(key->key());
        const QString typed = key->text();
        if (typed.isEmpty() || !searchtext::isSearchCharacter(typed.at(0), rules())) {
            // Enter, Esc and the like clear the text but keep the row, and go on to the grid and window.
            if (!typed.isEmpty()) {
                m_text.clear();
                showText();
            }
            return false;
        }
        keyPress(typed.at(0));
        return true;
    }
    if (event->type() == QEvent::KeyRelease && m_def.keyUpToo) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            keyDown(key->key());
        return false;
    }
    return QFrame::eventFilter(watched, event);
}

void GridFrame::keyDown(int qtKey) {
    m_text = searchtext::keyDown(m_text, searchtext::virtualKey(qtKey), rules());
    showText();
}

void GridFrame::keyPress(QChar c) {
    if (m_def.sheetRules && m_table.isEmpty()) {
        ui::warning(QStringLiteral("Nincs keresendő adat!"));
        return;
    }
    const FrameColumn& column = m_model->column(m_active);
    const int limit = column.tag.isEmpty() || m_table.isEmpty() ? 0 : int(m_table.text(column.field).size());
    m_text = searchtext::keyPress(m_text, c, limit, rules());
    locate();
    showText();
}

void GridFrame::locate() {
    seekText();
    refresh();
}

void GridFrame::locateText(const QString& text) {
    m_text = text;
    seekText();
}

void GridFrame::seekText() {
    const FrameColumn& column = m_model->column(m_active);
    if (column.tag.isEmpty()) {
        m_table.first(); // nothing to search in a column without a tag
    } else if (!seekOnTag(column.field)) {
        m_table.locate(column.field, {m_text},
                       int(dbf::LocateOption::PartialKey) | int(dbf::LocateOption::CaseInsensitive));
    }
}

bool GridFrame::seekOnTag(const QString& field) {
    // The active tag's key must begin with the field itself, so that a prefix of the field is a prefix
    // of the key; otherwise the engine's locate walks the rows.
    const QString tag = m_table.activeTag();
    const dbf::KeyExpression* key = tag.isEmpty() ? nullptr : m_table.tagExpression(tag);
    if (!key || key->type() != dbf::KeyType::Character)
        return false;
    const QString expression = key->text().trimmed();
    if (expression.compare(field, Qt::CaseInsensitive) != 0 &&
        !expression.startsWith(field + QLatin1Char('+'), Qt::CaseInsensitive))
        return false;
    if (const uint32_t found = m_search.find(m_table, tag, m_text))
        m_table.gotoBookmark(found);
    else if (m_text.trimmed().isEmpty())
        m_table.first();
    return true;
}

void GridFrame::showText() {
    if (m_szoveg)
        m_szoveg->setText(m_text.trimmed());
}

} // namespace masterdata
