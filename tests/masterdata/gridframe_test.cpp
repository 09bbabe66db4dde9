/*
 * Tests GridFrame on a live table: incremental search typed into the grid, the tag and the red
 * column chosen by a title click, what is restored when focus comes back, how the sheet list
 * restores its row, and how the grid follows table changes and the navigator. Each test opens a
 * window holding the frame and a line edit, so that focus can leave the frame and re-enter it. The
 * helpers compare the table's current record with the grid's current row.
 */
#include "app/widgettest.h"
#include "dbf/table.h"
#include "fixture.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

using masterdata::FrameKind;
using masterdata::GridFrame;

namespace {

// A window with one frame and one edit, so that focus can leave the frame and come back.
class GridFrameTest : public mdtest::DataTest {
protected:
    // Owns the frame and the edit through Qt parenting, and is reset in TearDown before the
    // database is closed.
    std::unique_ptr<QWidget> window;
    GridFrame* frame = nullptr;
    QLineEdit* other = nullptr;

    void TearDown() override {
        window.reset();
        DataTest::TearDown();
    }

    void open(FrameKind kind) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        frame = new GridFrame(kind, *db, &ctx, window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(frame);
        layout->addWidget(other);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus changes are delivered only to the active window, so the test waits until it is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Moving focus from the edit to the grid gives the frame the same focus entry that a
        // user's move would.
        other->setFocus();
        frame->grid()->setFocus();
    }
    void type(const QString& text) { QTest::keyClicks(frame->grid(), text); }
    // Reads the table's current record, while shownRow reads the grid's current row, so a test can
    // check that the two agree.
    QString current(const char* field) { return frame->table().text(QString::fromLatin1(field)); }
    QString shownRow(int column) {
        const QModelIndex i = frame->grid()->currentIndex();
        return frame->model()->index(i.row(), column).data().toString();
    }

    // Four doctors in code order, with names in mixed case so that case handling shows.
    void doctors() {
        add("Orvos", {QStringLiteral("300001"), QStringLiteral("Abai Béla")});
        add("Orvos", {QStringLiteral("300002"), QStringLiteral("KOVÁCS ÉVA")});
        add("Orvos", {QStringLiteral("300003"), QStringLiteral("Kocsis Imre")});
        add("Orvos", {QStringLiteral("300004"), QStringLiteral("Kiss Anna")});
    }
};

// After the title click the search runs on the name tag. Typed letters show in capitals, "C"
// narrows KO to Kocsis, and an "x" with no match still grows the text to "KOCX".
TEST_F(GridFrameTest, IncrementalSearchIgnoresCaseAndShowsUpperCase) {
    doctors();
    open(FrameKind::Orvos);
    frame->titleClick(1);
    // The tag orders by the language driver's weights, capitals first: KOVÁCS comes before Kiss and Kocsis.
    type(QStringLiteral("ko"));
    EXPECT_EQ(frame->shownText(), QStringLiteral("KO"));
    EXPECT_EQ(current("ONEV"), QStringLiteral("KOVÁCS ÉVA"));
    EXPECT_EQ(shownRow(1), QStringLiteral("KOVÁCS ÉVA"));
    type(QStringLiteral("C"));
    EXPECT_EQ(current("ONEV"), QStringLiteral("Kocsis Imre"));
    EXPECT_EQ(shownRow(1), QStringLiteral("Kocsis Imre"));
    type(QStringLiteral("x"));
    EXPECT_EQ(frame->shownText(), QStringLiteral("KOCX"));
    EXPECT_EQ(current("ONEV"), QStringLiteral("Kocsis Imre")) << "no match leaves the row";
}

// The search on the tag must land where the engine's row-by-row locate lands, for every case of text.
TEST_F(GridFrameTest, SearchOnTheTagFindsWhatALocateFinds) {
    doctors();
    add("Orvos", {QStringLiteral("300005"), QStringLiteral("kovács ödön")});
    add("Orvos", {QStringLiteral("300006"), QStringLiteral("Ács Éva")});
    open(FrameKind::Orvos);
    frame->titleClick(1);
    dbf::Table& orvos = frame->table();
    // For each text the expected row is where a partial, case-insensitive locate from the first
    // record lands. "x" matches nothing, so its expected row is the first one, Abai Béla.
    for (const char* typed : {"k", "ko", "kov", "kovács ö", "ki", "á", "ács", "x", "kiss anna"}) {
        const QString text = QString::fromUtf8(typed);
        orvos.first();
        ASSERT_TRUE(orvos.locate(QStringLiteral("ONEV"), {text.toUpper()},
                                 int(dbf::LocateOption::PartialKey) | int(dbf::LocateOption::CaseInsensitive)) ||
                    text == QStringLiteral("x"));
        const QString expected = text == QStringLiteral("x") ? QStringLiteral("Abai Béla") : current("ONEV");
        orvos.first();
        frame->refresh();
        // Escape clears the text collected so far, so each search starts fresh from the first row.
        QTest::keyClick(frame->grid(), Qt::Key_Escape);
        widgettest::typeText(frame->grid(), text);
        EXPECT_EQ(current("ONEV"), expected) << typed;
    }
}

// The typed text stops at the length of the TAJ value, nine characters, so the tenth digit is
// dropped.
TEST_F(GridFrameTest, TypingStopsAtTheLengthOfTheCurrentValue) {
    add("Beteg", {QStringLiteral("123456788"), QStringLiteral("Első")});
    add("Beteg", {QStringLiteral("123456789"), QStringLiteral("Második")});
    open(FrameKind::Beteg);
    type(QStringLiteral("1234567890"));
    EXPECT_EQ(frame->shownText(), QStringLiteral("123456789"));
    EXPECT_EQ(current("TAJ"), QStringLiteral("123456789"));
}

// Column 2 has no tag: it still becomes the red column, but typed characters collect no text. The
// Down step moves off the first row first, so the return to "100000009" shows the jump to the
// first row.
TEST_F(GridFrameTest, ColumnWithoutTagCollectsNothingAndGoesToTheFirstRow) {
    add("Beteg", {QStringLiteral("200000008"), QStringLiteral("Béla"), QStringLiteral("F")});
    add("Beteg", {QStringLiteral("100000009"), QStringLiteral("Anna"), QStringLiteral("N")});
    open(FrameKind::Beteg);
    frame->titleClick(2);
    EXPECT_EQ(frame->model()->redColumn(), 2);
    QTest::keyClick(frame->grid(), Qt::Key_Down);
    type(QStringLiteral("n"));
    EXPECT_EQ(frame->shownText(), QString());
    EXPECT_EQ(current("TAJ"), QStringLiteral("100000009"));
}

// Modifier keys alone leave the text: they only change what the next key types. An arrow clears it.
TEST_F(GridFrameTest, BackspaceShortensModifiersKeepArrowsClear) {
    add("Beteg", {QStringLiteral("123456789"), QStringLiteral("Kovács")});
    add("Telepul", {QStringLiteral("1234567"), QStringLiteral("Kovácsháza")});
    struct Case {
        FrameKind kind;
        const char* afterBackspace;
    } cases[] = {{FrameKind::Beteg, "12"}, {FrameKind::Telep, "123"}};
    for (const Case& c : cases) {
        open(c.kind);
        type(QStringLiteral("1234"));
        QTest::keyClick(frame->grid(), Qt::Key_Backspace);
        EXPECT_EQ(frame->shownText(), QString::fromLatin1(c.afterBackspace));
        // Each modifier is sent with no text, as the key alone would arrive.
        for (const Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_AltGr, Qt::Key_CapsLock})
            QTest::sendKeyEvent(QTest::Click, frame->grid(), modifier, QString(), Qt::NoModifier);
        EXPECT_EQ(frame->shownText(), QString::fromLatin1(c.afterBackspace));
        QTest::keyClick(frame->grid(), Qt::Key_Left);
        EXPECT_EQ(frame->shownText(), QString());
    }
}

// Before the click the grid shows the code order, so Abai Béla is first. The click makes ORVOS2
// the active tag and column 1 red.
TEST_F(GridFrameTest, TitleClickOrdersByTheColumnsTag) {
    doctors();
    open(FrameKind::Orvos);
    EXPECT_EQ(shownRow(1), QStringLiteral("Abai Béla"));
    frame->titleClick(1);
    EXPECT_EQ(frame->table().activeTag().toUpper(), QStringLiteral("ORVOS2"));
    EXPECT_EQ(frame->model()->redColumn(), 1);
    const auto* m = frame->model();
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 1).data().toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Abai Béla"), QStringLiteral("KOVÁCS ÉVA"),
                                  QStringLiteral("Kiss Anna"), QStringLiteral("Kocsis Imre")}));
}

// Leaving keeps the row, the tag and the column. Changing the table's tag and row while the frame
// is unfocused does not stop re-entry from restoring all three and clearing the typed text. Once
// the kept row is deleted and packed, re-entry falls back to the first of the three rows that are
// left.
TEST_F(GridFrameTest, ReenteringRestoresRowTagAndColumnUnlessTheRowIsGone) {
    doctors();
    open(FrameKind::Orvos);
    frame->titleClick(1);
    type(QStringLiteral("kis"));
    other->setFocus(); // leaves
    frame->table().setActiveTag(QStringLiteral("Orvos1"));
    frame->table().first();
    frame->grid()->setFocus(); // enters
    EXPECT_EQ(current("ONEV"), QStringLiteral("Kiss Anna"));
    EXPECT_EQ(frame->activeColumn(), 1);
    EXPECT_EQ(frame->table().activeTag().toUpper(), QStringLiteral("ORVOS2"));
    EXPECT_EQ(frame->shownText(), QString());

    other->setFocus();
    dbf::Table& orvos = frame->table();
    ASSERT_TRUE(orvos.locate(QStringLiteral("ONEV"), {QStringLiteral("Kiss Anna")}));
    orvos.remove();
    orvos.pack();
    frame->grid()->setFocus();
    EXPECT_EQ(current("ONEV"), QStringLiteral("Abai Béla"));
    EXPECT_EQ(frame->model()->rowCount(), 3);
}

// The kept sheet comes back when the current period moves within 2024, but a period in 2025 starts
// again at the first sheet.
TEST_F(GridFrameTest, SheetListRestoresOnlyWithinTheSameYear) {
    addSheet(QStringLiteral("2024.05"), QStringLiteral("00001"), QStringLiteral("123456789"));
    addSheet(QStringLiteral("2024.05"), QStringLiteral("00002"), QStringLiteral("123456788"));
    add("Beteg", {QStringLiteral("123456788"), QStringLiteral("Második Mária")});
    open(FrameKind::Lap);
    // Column 3 shows the patient's name from Beteg for the sheet's TAJ.
    EXPECT_EQ(frame->model()->index(1, 3).data().toString(), QStringLiteral("Második Mária"));
    QTest::keyClick(frame->grid(), Qt::Key_Down);
    ASSERT_EQ(current("SORSZ"), QStringLiteral("00002"));
    other->setFocus();
    ctx.mIdoszak = QStringLiteral("2024.11");
    frame->grid()->setFocus();
    EXPECT_EQ(current("SORSZ"), QStringLiteral("00002"));
    other->setFocus();
    ctx.mIdoszak = QStringLiteral("2025.01");
    frame->grid()->setFocus();
    EXPECT_EQ(current("SORSZ"), QStringLiteral("00001"));
}

TEST_F(GridFrameTest, EmptySheetListAnswersATypedCharacter) {
    open(FrameKind::Lap);
    type(QStringLiteral("1"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nincs keresendő adat!")});
}

// A keystroke that only searches leaves the table's version unchanged, so the model does not
// reload. An appended row shows after refresh, and code 100000 sorts first. Ctrl+End in the grid
// moves the table's record to the last doctor.
TEST_F(GridFrameTest, RowsFollowTheTableWithoutReloadingOnAKeystroke) {
    doctors();
    open(FrameKind::Orvos);
    const uint64_t before = frame->table().version();
    type(QStringLiteral("3"));
    EXPECT_EQ(frame->table().version(), before);
    EXPECT_FALSE(frame->model()->refreshIfChanged());
    add("Orvos", {QStringLiteral("100000"), QStringLiteral("Új Orvos")});
    frame->refresh();
    EXPECT_EQ(frame->model()->rowCount(), 5);
    EXPECT_EQ(frame->model()->index(0, 0).data().toString(), QStringLiteral("100000"));
    QTest::keyClick(frame->grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(current("ORVOSKOD"), QStringLiteral("300004")) << "moving in the grid moves the table";
}

// Each navigator button moves the table, and the grid's current row must show the same code
// afterwards.
TEST_F(GridFrameTest, NavigatorMovesTheTableAndTheGridFollows) {
    doctors();
    open(FrameKind::Orvos);
    const auto click = [this](const char* name) {
        auto* b = frame->navigator()->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };
    const struct {
        const char* button;
        const char* kod;
    } steps[] = {{"nbLast", "300004"}, {"nbPrior", "300003"}, {"nbFirst", "300001"}, {"nbNext", "300002"}};
    for (const auto& step : steps) {
        click(step.button);
        EXPECT_EQ(current("ORVOSKOD"), QString::fromLatin1(step.kod)) << step.button;
        EXPECT_EQ(shownRow(0), QString::fromLatin1(step.kod)) << step.button;
    }
}

} // namespace
