/*
 * Tests where appclock::today takes the date from: the system clock, the VELMORA_TODAY variable, a
 * date given to setToday, and nested FixedToday scopes; it also checks that kozos::idoszakjo uses
 * that date. The fixture saves and clears the variable before each test and puts it back
 * afterwards.
 */
#include "common/clock.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "support/printing.h"

#include <QByteArray>
#include <QDate>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each test starts without VELMORA_TODAY and leaves the variable as it found it.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Whether the variable was set is kept apart from its value, so a variable that was set
        // but empty is restored as set rather than removed.
        m_hadValue = qEnvironmentVariableIsSet(name);
        m_saved = qgetenv(name);
        qunsetenv(name);
    }
    void TearDown() override {
        if (m_hadValue)
            qputenv(name, m_saved);
        else
            qunsetenv(name);
    }

    static constexpr const char* name = "VELMORA_TODAY";

private:
    bool m_hadValue = false;
    QByteArray m_saved;
};

TEST_F(ClockTest, WithoutSettingsTodayIsTheSystemDate) {
    // The system date is read on both sides of the call, so a midnight rollover in between still
    // passes.
    const QDate before = QDate::currentDate();
    const QDate today = appclock::today();
    EXPECT_TRUE(today == before || today == QDate::currentDate());
}

TEST_F(ClockTest, AFixedDateWinsOverTheEnvironmentAndIsRestored) {
    qputenv(name, "2030-06-01");
    EXPECT_EQ(appclock::today(), QDate(2030, 6, 1));
    {
        appclock::FixedToday outer(QDate(2024, 2, 15));
        EXPECT_EQ(appclock::today(), QDate(2024, 2, 15));
        {
            appclock::FixedToday inner(QDate(2000, 1, 1));
            EXPECT_EQ(appclock::today(), QDate(2000, 1, 1));
        }
        EXPECT_EQ(appclock::today(), QDate(2024, 2, 15));
    }
    EXPECT_EQ(appclock::today(), QDate(2030, 6, 1));
    // setToday overrides the environment date; an invalid QDate clears the override, and the
    // environment date applies again.
    appclock::setToday(QDate(2011, 11, 11));
    EXPECT_EQ(appclock::today(), QDate(2011, 11, 11));
    appclock::setToday(QDate());
    EXPECT_EQ(appclock::today(), QDate(2030, 6, 1));
}

TEST_F(ClockTest, AMalformedEnvironmentDateIsRefusedLoudly) {
    // Each value breaks the exact yyyy-MM-dd form or names an impossible day such as 30 February.
    for (const char* value : {"2024-02-30", "2024-2-15", "20240215", "2024.02.15", " 2024-02-15", "holnap"}) {
        qputenv(name, value);
        EXPECT_THROW(appclock::today(), std::runtime_error) << value;
    }
    // An empty variable raises no error; no particular date is asserted for it.
    qputenv(name, "");
    EXPECT_NO_THROW(appclock::today());
}

TEST_F(ClockTest, TheEnvironmentDateDrivesThePeriodCheck) {
    ui::ScriptedMessenger script;
    ui::Installed<ui::Messenger> installed(script);
    qputenv(name, "2024-02-15");
    EXPECT_TRUE(kozos::idoszakjo(QStringLiteral("2024.02")));
    EXPECT_FALSE(kozos::idoszakjo(QStringLiteral("2024.03")));
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Nem adhat meg előre időszakot!")});
}

} // namespace
