/*
 * Drives the Tmaradfel window over the fixture's Maradv table. open() sets the Mar1 tag, moves the
 * table to its first row and shows the window, which must already hold its data. The tests click
 * buttons found by object name and watch the edit panel Panel1. They also watch the window height
 * switch between nagysagu (panel closed) and nagysage (panel open). Rows are read back from the
 * table, and message texts from the fixture's scripted messenger, whose queued answers reply to
 * the confirmations in order.
 */
#include "masterdata/fixture.h"
#include "masterdata/gridframe.h"
#include "masterdata/maradvany.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

class MaradfelTest : public mdtest::DataTest {
protected:
    std::unique_ptr<Tmaradfel> window;

    void open() {
        dbf::Table& maradv = table("Maradv");
        maradv.setActiveTag(QStringLiteral("Mar1"));
        maradv.first();
        window = std::make_unique<Tmaradfel>(ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    template <class T>
    T* child(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QWidget* focus() { return QApplication::focusWidget(); }
    // Rows come in the active tag's order as "INTKOD MIDOSZAK FT". The loop walks the table
    // itself, so it leaves the current record at the end.
    QStringList rows() {
        QStringList out;
        dbf::Table& maradv = table("Maradv");
        for (maradv.first(); !maradv.eof(); maradv.next())
            out << maradv.text(u"INTKOD") + QLatin1Char(' ') + maradv.text(u"MIDOSZAK") + QLatin1Char(' ') +
                       maradv.text(u"FT");
        return out;
    }
};

TEST_F(MaradfelTest, NewRemainderForTheCurrentPeriodOnlyOnce) {
    add("Maradv", {QStringLiteral("9876"), QStringLiteral("2024.04"), 100});
    open();
    EXPECT_EQ(window->height(), Tmaradfel::nagysagu);
    click("uj");
    EXPECT_EQ(window->height(), Tmaradfel::nagysage);
    // With 2024.04 as the only row, a new entry proposes 2024.05, one period later, and the period
    // field cannot be edited.
    EXPECT_EQ(child<QLineEdit>("mido")->text(), QStringLiteral("2024.05"));
    EXPECT_TRUE(child<QLineEdit>("mido")->isReadOnly());
    EXPECT_EQ(focus(), child<QLineEdit>("mft"));
    EXPECT_FALSE(child<QPushButton>("torol")->isEnabled());

    // A letter is refused, the panel stays with the amount focused; Enter saves.
    QTest::keyClicks(child<QLineEdit>("mft"), QStringLiteral("12x"));
    // Return triggers the amount check, which raises the number warning that is the first entry of
    // the message list checked below.
    QTest::keyClick(child<QLineEdit>("mft"), Qt::Key_Return);
    EXPECT_TRUE(child<QWidget>("Panel1")->isVisible());
    EXPECT_EQ(focus(), child<QLineEdit>("mft"));
    child<QLineEdit>("mft")->setText(QStringLiteral("2500"));
    // Queues the yes that the save confirmation consumes.
    messages.answer(true);
    QTest::keyClick(child<QLineEdit>("mft"), Qt::Key_Return);
    EXPECT_FALSE(child<QWidget>("Panel1")->isVisible());
    EXPECT_EQ(window->height(), Tmaradfel::nagysagu);
    EXPECT_TRUE(child<QPushButton>("torol")->isEnabled());
    // The saved row takes the window's code 9876 and the proposed period, and sorts after the
    // existing one.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("9876 2024.04 100"), QStringLiteral("9876 2024.05 2500")}));

    // A second one for the same period is refused and the panel stays open.
    click("uj");
    child<QLineEdit>("mft")->setText(QStringLiteral("1"));
    messages.answer(true);
    click("BB1");
    EXPECT_TRUE(child<QWidget>("Panel1")->isVisible());
    // The save question appears twice: the second save still asks before the period is found
    // taken, so the duplicate warning comes last.
    EXPECT_EQ(messages.texts(),
              QStringList({QStringLiteral("A Ft csak szám lehet!"), QStringLiteral("Elmenti a maradvány adatait ?"),
                           QStringLiteral("Elmenti a maradvány adatait ?"),
                           QStringLiteral("Adott időszakra már létezik maradvány!")}));
    // Esc leaves the panel, a second Esc the window.
    QTest::keyClick(child<QLineEdit>("mft"), Qt::Key_Escape);
    EXPECT_FALSE(child<QWidget>("Panel1")->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(MaradfelTest, ModifyKeepsThePeriodAndDeleteRemovesTheRow) {
    add("Maradv", {QStringLiteral("1111"), QStringLiteral("2023.11"), 100});
    add("Maradv", {QStringLiteral("1111"), QStringLiteral("2023.12"), 200});
    open();
    // Down moves to the second row, so modify loads 2023.12 with amount 200.
    QTest::keyClick(child<QTableView>("DBGmarad"), Qt::Key_Down);
    click("modos");
    EXPECT_EQ(child<QLineEdit>("mido")->text(), QStringLiteral("2023.12"));
    EXPECT_EQ(child<QLineEdit>("mft")->text(), QStringLiteral("200"));
    child<QLineEdit>("mft")->setText(QStringLiteral("-5"));
    // -5 is refused with the zero-amount warning, which is the first text below. No question is
    // asked, so no answer is queued for it.
    click("BB1");
    child<QLineEdit>("mft")->setText(QStringLiteral("250"));
    messages.answer(true);
    click("BB1");
    // Modifying keeps the period but writes the window's code, so the 2023.12 row now carries 9876
    // instead of 1111.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1111 2023.11 100"), QStringLiteral("9876 2023.12 250")}));

    // The table is moved back to its first row, and the grid frame is refreshed to match, so the
    // delete acts on the 2023.11 row.
    table("Maradv").first();
    child<masterdata::GridFrame>("maradkep1")->refresh();
    messages.answer(true);
    click("torol");
    EXPECT_EQ(rows(), QStringList({QStringLiteral("9876 2023.12 250")}));
    // A record count of 1 shows the deleted row has left the file, not only been marked.
    EXPECT_EQ(table("Maradv").recordCount(), 1u);
    EXPECT_EQ(messages.texts(),
              QStringList({QStringLiteral("A Ft nem lehet 0!"), QStringLiteral("Elmenti a maradvány adatait ?"),
                           QStringLiteral("Biztosan törli a maradvány adatait ?")}));
}

} // namespace
