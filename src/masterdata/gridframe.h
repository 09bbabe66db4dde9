#pragma once

#include "framedef.h"
#include "searchtext.h"
#include "tagsearch.h"

#include <QFrame>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QTableView;
class QToolButton;
struct Context;

namespace dbf {
class Table;
}
namespace sql {
class Database;
}

namespace masterdata {

class TableModel;

// A lookup grid frame: navigator, "Keresett szöveg:" with the red search text `szoveg`, and a read-only
// grid over one of the shared tables. Typing searches incrementally in the red-titled column, a title
// click orders by that column's tag, and the position (row, tag, column) is remembered on leaving the
// frame and restored on entering it. Focus moving into the frame from another control of the same window
// enters it, focus moving to another control of that window leaves it; windows may also call enter(),
// leave() and remember() themselves.
class GridFrame : public QFrame {
    Q_OBJECT
public:
    // `ctx` gives the current period to the sheet list; other frames may pass nullptr.
    GridFrame(FrameKind kind, sql::Database& db, const Context* ctx, QWidget* parent = nullptr);
    ~GridFrame() override;

    const FrameDef& definition() const { return m_def; }
    dbf::Table& table() { return m_table; }
    QTableView* grid() const { return m_grid; }
    QWidget* navigator() const { return m_navigator; }
    TableModel* model() const { return m_model; }

    // A window may rename a title ("TAJ/Azonosító").
    void setColumnTitle(int column, const QString& title);

    void enter();
    void leave() { remember(); }
    void remember();

    // After the table changed or its cursor moved elsewhere: re-read the rows if needed and show the
    // table's current row.
    void refresh();

    void titleClick(int column);
    int activeColumn() const { return m_active; }
    QString searchText() const { return m_text; }
    QString shownText() const; // what `szoveg` shows

    // The search a typed character runs, without the view: `text` becomes the search text and the table's
    // cursor goes to the first row it finds in the active column (refresh() then shows that row).
    void locateText(const QString& text);

signals:
    void rowDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void focusMoved(QWidget* old, QWidget* now);
    void keyDown(int qtKey);
    void keyPress(QChar c);
    void useTag(const QString& tag);
    void locate();
    void seekText();
    bool seekOnTag(const QString& field); // false when the active tag cannot answer
    void showText();
    void paintTitles();
    void currentRowChanged(int row);
    searchtext::Rules rules() const { return {!m_def.sheetRules}; }

    const FrameDef& m_def;
    sql::Database& m_db;
    const Context* m_ctx;
    dbf::Table& m_table;
    TableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* m_navigator = nullptr;
    QLabel* m_szoveg = nullptr;

    QString m_text; // kerstrt
    int m_active = 0;
    bool m_inside = false;
    bool m_following = false; // the view follows the cursor; its row change must not move the cursor back
    TagSearch m_search;

    // The position when the frame was last left.
    std::optional<uint32_t> m_bookmark;
    QString m_tag;
    int m_column = 0;
    QString m_period;
};

} // namespace masterdata
