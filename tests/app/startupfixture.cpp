/*
 * Builds a new database and main window over the fixture's home directory, then runs the full
 * start-up sequence with hooks that give the scripted login and period answers. Stop releases the
 * window before the database.
 */
#include "startupfixture.h"

#include "data/period.h"
#include "widgettest.h"

startup::Result StartupFixture::start() {
    widgettest::application();
    window.reset();
    db = std::make_unique<sql::Database>(data());
    ctx = Context{};
    ctx.db = db.get();
    ctx.gdir = home.path();
    window = std::make_unique<Tfokep>(ctx);
    startup::Hooks hooks{[this](Context&) { return loginAnswer; },
                         [this](Context& c) {
                             // An empty answer makes the period hook report the dialog as left,
                             // without setting any period.
                             if (periodAnswer.isEmpty())
                                 return false;
                             period::setCurrent(c, periodAnswer, false);
                             return true;
                         },
                         {}};
    return startup::run(*window, ctx, hooks);
}

void StartupFixture::stop() {
    window.reset();
    db.reset();
}
