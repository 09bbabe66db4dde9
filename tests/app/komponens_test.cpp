/*
 * Checks that kozos::komponensindex finds a child control by object name regardless of case, and
 * returns -1 for an unknown name or a null parent. Also checks that kozos::komponens returns that
 * same control.
 */
#include "app/komponens.h"
#include "widgettest.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(Komponens, FindsNumberedControlsWithoutRegardToCase) {
    widgettest::application();
    QWidget window;
    for (int day = 1; day <= 31; ++day) {
        auto* edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("apdat%1").arg(day));
    }
    const int i = kozos::komponensindex(&window, QStringLiteral("APDAT12"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(kozos::komponens(&window, QStringLiteral("Apdat12"))->objectName(), QStringLiteral("apdat12"));
    // "apdat1" must match its own control exactly, not "apdat12" by prefix.
    EXPECT_NE(kozos::komponensindex(&window, QStringLiteral("apdat1")), i);
    EXPECT_EQ(kozos::komponensindex(&window, QStringLiteral("apdat32")), -1);
    EXPECT_EQ(kozos::komponensindex(nullptr, QStringLiteral("apdat1")), -1);
}

} // namespace
