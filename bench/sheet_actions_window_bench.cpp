// What the clerk waits for in the sheets window on 20 generated years (250 sheets a month), driven through
// the real widgets and keys offscreen, each beside the logic's own time in the same run:
//   - "Mentés" on the modify form until the question shows, beside the checks alone;
//   - "Igen" until the form is closed and the sheets window is refreshed on the saved sheet and its grid
//     painted, beside the save (checks and writes) alone; once for the sheet saved as it was and once with
//     a correction that changes its LAP row (the grid's rows are then read again);
//   - Del on a sheet, answered "Igen", until the window is refreshed and its grid painted, beside the
//     delete alone, and the engine's pack of each of the three tables it packs;
//   - the "Éves áttekintés" button until the year chart is open, beside its figures alone.
// Each action starts, as the clerk's does, on windows that have painted what the last step changed: Enter
// and Del on a grid that shows the sheet, "Mentés" on a form that has the keyboard. A measure ends at the
// first paint of the grid after the action; when the list did not change that paints the saved sheet's row.
// Targets: each under 100 ms and within 3 times the logic. The fastest of the repetitions is reported:
// contention on a shared machine only ever adds time.
//
// VELMORA_BENCH_SHEETS sets the sheets of a month (default 250) and VELMORA_BENCH_YEARS the sizes; the
// larger one is used. VELMORA_BENCH_REPEATS sets the repetitions (default 7).

#include "bench_sheet.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "data/ensure.h"
#include "data_sizes.h"
#include "dbf/table.h"
#include "demo/generator.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "reports/figures.h"
#include "sheetlogic/lapadat.h"
#include "sheetlogic/lapell.h"
#include "sheetlogic/lapment.h"
#include "sheetregister/evesattekintes.h"
#include "sheetregister/lapkulcs.h"
#include "sheetregister/torles.h"
#include "sheetwindows/lapok.h"
#include "sql/database.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const QString kPeriod = QStringLiteral("2025.06");

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Answers every question with Igen and notes when the last one was asked; remembers the first error.
class Timing final : public ui::Messenger {
public:
    void show(ui::Kind kind, const QString& text) override {
        if (kind == ui::Kind::Error && firstError.isEmpty())
            firstError = text;
    }
    bool confirm(const QString&) override {
        asked = Clock::now();
        ++questions;
        return true;
    }
    Clock::time_point asked;
    int questions = 0;
    QString firstError;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    demo::Summary summary;
    benchsetup::SheetParts parts;
    int nextSerial = 90000;
    uint32_t nextPatient = 80000000;
    std::unique_ptr<Tlapok> window;

    explicit Fixture(Timing& answers) {
        demo::Options o;
        o.years = benchdata::sizes().back();
        o.sheetsPerMonth = benchdata::sheetsPerMonth();
        o.until = kPeriod;
        summary = demo::writeHome(dir.path(), o);
        db = std::make_unique<sql::Database>(QDir(dir.path()).filePath(QStringLiteral("DATA")));
        ensure::ownedTables(*db);
        ctx.db = db.get();
        if (!contract::Szerz_nyit(*db, ctx))
            throw std::runtime_error("contract tables: " + answers.firstError.toStdString());
        ctx.mIdoszak = kPeriod;
        figures::ertad(ctx);
        parts = benchsetup::sheetParts(*db, kPeriod);
        window = std::make_unique<Tlapok>(ctx, nullptr);
        if (!window->beallit(laplista::Mod::Rogzites))
            throw std::runtime_error("the recording mode did not open");
        window->show();
    }

    // A new sheet of a new patient with 14 visits of one nurse, every field filled as the checks want it.
    lapadat::Lap newSheet() { return benchsetup::fourteenVisits(parts, nextSerial++, nextPatient++); }
    lapadat::Lap saved() {
        lapadat::Lap lap = newSheet();
        if (lapment::ment(ctx, lap) != lapment::Eredmeny::Mentve)
            throw std::runtime_error("save refused");
        lap.mod = lapadat::Mod::Modosit;
        return lap;
    }

    QTableView* grid() { return window->Lapkep1()->grid(); }
    void activate() {
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            throw std::runtime_error("the sheets window did not become active");
        grid()->setFocus();
    }
    // The grid's cursor on the sheet with this serial number (the list set up anew: the sheet was saved
    // behind the window's back).
    void gotoSheet(const QString& sorsz) {
        window->beallit(laplista::Mod::Rogzites);
        const QAbstractItemModel* m = grid()->model();
        for (int r = m->rowCount() - 1; r >= 0; --r) {
            if (m->index(r, 0).data().toString().trimmed() == sorsz) {
                grid()->setCurrentIndex(m->index(r, 0));
                return;
            }
        }
        throw std::runtime_error("sheet not listed: " + sorsz.toStdString());
    }
};

// Runs `drive` on the modal window the next exec() shows, and closes it if `drive` left it open.
void onModal(std::function<void(QWidget*)> drive) {
    QTimer::singleShot(0, qApp, [drive] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        drive(modal);
        if (QApplication::activeModalWidget() == modal)
            modal->close();
    });
}

// Counts the paints a widget gets, so that a measure can end at the first paint after its action.
class Paints final : public QObject {
public:
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

// Runs the event loop until the widget has been painted once more than `before` (a repaint may be held
// back by the platform's frame timer, so one pass of the loop is not enough); throws after a second.
void untilPainted(const Paints& paints, int before, const char* what) {
    QTimer wake; // the loop waits for events; this one comes every few milliseconds at least
    wake.start(2);
    const auto start = Clock::now();
    while (paints.count == before) {
        if (Clock::now() - start > std::chrono::seconds(1))
            throw std::runtime_error(std::string("the sheets window was not painted again after ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

struct Figures {
    std::vector<double> window, logic;
    double min(const std::vector<double>& v) const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
};

int repeats() {
    const char* env = std::getenv("VELMORA_BENCH_REPEATS");
    return env ? std::max(1, std::atoi(env)) : 7;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Timing answers;
    ui::Installed<ui::Messenger> installed(answers);
    appclock::FixedToday today(QDate(2025, 6, 20));
    std::unique_ptr<Fixture> owned;
    try {
        owned = std::make_unique<Fixture>(answers);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s (%s)\n", e.what(), answers.firstError.toUtf8().constData());
        return 1;
    }
    Fixture& f = *owned;
    std::printf("%d years (%s-%s): %d sheets, %d visit rows; %d sheets listed for %s\n", benchdata::sizes().back(),
                f.summary.firstPeriod.toUtf8().constData(), f.summary.lastPeriod.toUtf8().constData(), f.summary.sheets,
                f.summary.visits, f.window->Lapkep1()->model()->rowCount(), kPeriod.toUtf8().constData());

    Figures formOpen, toQuestion, toRefreshed, corrected, deleted, chart, sums, grid, phaseSaved, phaseRefreshed,
        phasePainted;
    const char* const packed[] = {"LAP", "ELREND", "LAPB"};
    Figures pack[3], mdx[3], deleteRows, afterPack; // afterPack: the first save after packing, then the next
    const int n = repeats();
    const Paints paints(f.grid()->viewport());
    try {
        for (int i = 0; i < n; ++i) {
            // The modify form on a recorded sheet: Enter, then "Mentés", then "Igen"; once saving the sheet as
            // it was, once with a secondary diagnosis typed in, so that the save changes its LAP row.
            lapadat::Lap lap;
            for (const bool correct : {false, true}) {
                lap = f.saved();
                QCoreApplication::processEvents();
                f.activate();
                f.gotoSheet(lap.usorsz);
                // The clerk presses Enter on a window that shows the sheet already.
                untilPainted(paints, paints.count, "the move to the sheet");
                Clock::time_point pressed, shown, clicked, finished;
                bool drove = false;
                onModal([&](QWidget* form) {
                    shown = Clock::now();
                    auto* ment = form->findChild<QPushButton*>(QStringLiteral("ment"));
                    if (!ment)
                        return;
                    // ... and clicks "Mentés" on a form that has the keyboard, with both windows painted.
                    if (!QTest::qWaitFor([form] { return QGuiApplication::focusWindow() == form->windowHandle(); }))
                        return;
                    QTest::qWait(30);
                    drove = true;
                    if (correct)
                        form->findChild<QLineEdit*>(QStringLiteral("m_kiserd"))->setText(f.parts.bno);
                    QObject::connect(qobject_cast<QDialog*>(form), &QDialog::finished,
                                     [&] { finished = Clock::now(); });
                    clicked = Clock::now();
                    QTest::mouseClick(ment, Qt::LeftButton);
                });
                const int asked = answers.questions;
                pressed = Clock::now();
                QTest::keyClick(f.grid(), Qt::Key_Return);
                const Clock::time_point returned = Clock::now();
                untilPainted(paints, paints.count, "Igen");
                const Clock::time_point refreshed = Clock::now();
                if (!drove || answers.questions != asked + 1)
                    throw std::runtime_error("the modify form did not save: " + answers.firstError.toStdString());
                if (f.db->table(QStringLiteral("LAP")).text(u"SORSZ").trimmed() != lap.usorsz)
                    throw std::runtime_error("the window is not on the saved sheet");
                if (correct) {
                    if (f.db->table(QStringLiteral("LAP")).text(u"BNOMELL").trimmed() != f.parts.bno)
                        throw std::runtime_error("the correction was not saved");
                    corrected.window.push_back(ms(answers.asked, refreshed));
                    continue;
                }
                formOpen.window.push_back(ms(pressed, shown));
                toQuestion.window.push_back(ms(clicked, answers.asked));
                toRefreshed.window.push_back(ms(answers.asked, refreshed));
                phaseSaved.window.push_back(ms(answers.asked, finished));
                phaseRefreshed.window.push_back(ms(finished, returned));
                phasePainted.window.push_back(ms(returned, refreshed));

                // The same sheet through the logic alone: the checks, then the whole save.
                Clock::time_point t0 = Clock::now();
                if (!lapell::lapell(f.ctx, lap))
                    throw std::runtime_error("checks refused the sheet");
                toQuestion.logic.push_back(ms(t0, Clock::now()));
                t0 = Clock::now();
                if (lapment::ment(f.ctx, lap) != lapment::Eredmeny::Mentve)
                    throw std::runtime_error("save refused");
                toRefreshed.logic.push_back(ms(t0, Clock::now()));
            }
            // The correction through the logic alone, on another recorded sheet.
            lapadat::Lap other = f.saved();
            other.m_kiserd = f.parts.bno;
            Clock::time_point t0 = Clock::now();
            if (lapment::ment(f.ctx, other) != lapment::Eredmeny::Mentve)
                throw std::runtime_error("the correction was refused");
            corrected.logic.push_back(ms(t0, Clock::now()));

            // What the window's refresh repeats: the period's figures, and the grid's rows read again after
            // LAP changed (the correction above).
            t0 = Clock::now();
            if (!figures::eddigi(*f.db, kPeriod, figures::Mode::All) ||
                !figures::eddigift(*f.db, kPeriod, figures::Mode::All, f.ctx.alapert))
                throw std::runtime_error("the figures failed");
            sums.logic.push_back(ms(t0, Clock::now()));
            t0 = Clock::now();
            f.window->Lapkep1()->refresh();
            grid.logic.push_back(ms(t0, Clock::now()));
            QCoreApplication::processEvents();

            // Del on the sheet saved last through the window, answered "Igen", until the window is refreshed.
            f.activate();
            f.gotoSheet(lap.usorsz);
            untilPainted(paints, paints.count, "the move to the sheet");
            t0 = Clock::now();
            QTest::keyClick(f.grid(), Qt::Key_Delete);
            untilPainted(paints, paints.count, "Del");
            deleted.window.push_back(ms(t0, Clock::now()));
            if (f.db->table(QStringLiteral("LAP")).locate(QStringLiteral("IDOSZAK;SORSZ"), {kPeriod, lap.usorsz}))
                throw std::runtime_error("the sheet was not deleted: " + answers.firstError.toStdString());
            // The delete alone, on another recorded sheet.
            other = f.saved();
            t0 = Clock::now();
            torles::torol(*f.db,
                          LapKulcs{kPeriod, other.usorsz, other.uresz.isEmpty() ? QStringLiteral(" ") : other.uresz});
            deleted.logic.push_back(ms(t0, Clock::now()));
            // The engine's share of it, on a third sheet: its rows marked deleted, then each table packed, and
            // the table's .mdx written once more on its own (the pack writes it as its last step).
            other = f.saved();
            t0 = Clock::now();
            std::vector<std::pair<dbf::Table*, std::vector<uint32_t>>> rows;
            for (const char* name : packed) {
                sql::Query q(*f.db, QStringLiteral("select rowid from %1 where idoszak=?1 and sorsz=?2")
                                        .arg(QString::fromLatin1(name).toLower()));
                q.bind(1, kPeriod).bind(2, other.usorsz);
                rows.emplace_back(&f.db->table(QString::fromLatin1(name)), std::vector<uint32_t>{});
                while (q.next())
                    rows.back().second.push_back(uint32_t(q.value(0).toLongLong()));
            }
            for (auto& [table, recnos] : rows) {
                for (const uint32_t r : recnos)
                    table->deleteRecord(r);
            }
            deleteRows.logic.push_back(ms(t0, Clock::now()));
            for (size_t t = 0; t < rows.size(); ++t) {
                t0 = Clock::now();
                rows[t].first->pack();
                pack[t].logic.push_back(ms(t0, Clock::now()));
                t0 = Clock::now();
                rows[t].first->writeMdx();
                mdx[t].logic.push_back(ms(t0, Clock::now()));
            }
            // A new sheet saved right after the packs, and the one after it: the first pays for the engine
            // growing the packed tables' rows in memory.
            for (std::vector<double>* times : {&afterPack.logic, &afterPack.window}) {
                t0 = Clock::now();
                f.saved();
                times->push_back(ms(t0, Clock::now()));
            }

            // The year chart: the button until the chart's window runs, and its figures alone.
            f.activate();
            bool opened = false;
            onModal([&](QWidget*) {
                opened = true;
                chart.window.push_back(ms(t0, Clock::now()));
            });
            t0 = Clock::now();
            QTest::mouseClick(f.window->findChild<QPushButton*>(QStringLiteral("attekint")), Qt::LeftButton);
            if (!opened)
                throw std::runtime_error("the year chart did not open");
            t0 = Clock::now();
            if (!evesattekintes::ev(*f.db, kPeriod))
                throw std::runtime_error("the year's figures failed");
            chart.logic.push_back(ms(t0, Clock::now()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }

    std::printf("\nFastest of %d, milliseconds (target: the window under 100 and within 3x the logic)\n", n);
    bool met = true;
    const auto line = [&](const char* what, const Figures& fig, bool target) {
        const double w = fig.min(fig.window), l = fig.min(fig.logic);
        const bool ok = !target || (w < 100 && (l <= 0 || w <= 3 * l));
        met &= ok;
        if (l > 0)
            std::printf("  %-48s window %7.1f   logic %7.1f   %4.1fx %s\n", what, w, l, w / l,
                        target ? (ok ? "met" : "MISSED") : "");
        else
            std::printf("  %-48s window %7.1f\n", what, w);
    };
    line("Enter -> the modify form open", formOpen, false);
    line("\"Mentés\" -> the question (logic: the checks)", toQuestion, true);
    line("\"Igen\" -> the window refreshed (logic: save)", toRefreshed, true);
    line("  the same, the sheet's LAP row corrected", corrected, true);
    line("Del, \"Igen\" -> the window refreshed", deleted, true);
    line("\"Éves áttekintés\" -> the year chart", chart, true);
    std::printf("\"Igen\" -> refreshed in parts: saved and the form closed %.1f, from there to the window refreshed "
                "%.1f, painting it %.1f\n",
                phaseSaved.min(phaseSaved.window), phaseRefreshed.min(phaseRefreshed.window),
                phasePainted.min(phasePainted.window));
    std::printf("What a refresh repeats: the period's figures %.1f; the grid's rows read again after LAP changed "
                "%.1f\n",
                sums.min(sums.logic), grid.min(grid.logic));
    std::printf("The engine's share of a delete: marking the rows %.1f", deleteRows.min(deleteRows.logic));
    for (size_t t = 0; t < 3; ++t)
        std::printf("; packing %s %.1f (writing its .mdx alone %.1f)", packed[t], pack[t].min(pack[t].logic),
                    mdx[t].min(mdx[t].logic));
    std::printf("\nA new sheet's save right after the packs %.1f, the next one %.1f\n", afterPack.min(afterPack.logic),
                afterPack.min(afterPack.window));
    std::printf("%s\n", met ? "all targets met" : "some targets MISSED");
    f.window.reset();
    return 0;
}
