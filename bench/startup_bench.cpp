// What the clerk waits for at start-up on a busy provider's years (5 and 20 by default, see data_sizes.h):
// from the launch of the program to the login dialog on the screen, and from the Enter in the period
// dialog to the maximised main window shown and painted; the two waits together are the start's time.
// The clerk types the password and the period at a fast typist's pace; three more starts typed with no
// time between keys show what that pace hides.
// Every start is a program of its own, as the clerk's is: the benchmark runs itself again with
// "--start HOME", and that child goes the way main() goes, with the real login and period dialogs typed
// into through their widgets (offscreen, on a 1920 by 1080 screen), the main window shown maximised and its
// pending events (the second maximise request, the repaint) handled. The child reports the time of every
// step; the parent reads every file of the Data directory through in the same run, the reference (what
// `cat` of the files costs).
#include "app/conventions.h"
#include "app/fokep.h"
#include "app/messagebox.h"
#include "app/startup.h"
#include "bench_setup.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/datalock.h"
#include "data/ensure.h"
#include "data_sizes.h"
#include "demo/generator.h"
#include "sql/database.h"
#include "summary_reporter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = "2024.05";

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The clerk's typing: a fast typist's 100 ms a key, Enter included. Meanwhile the engine's worker thread
// makes the tables' tags; a start typed with no time between keys (pace 0) shows what is left of that work.
constexpr int kPaceMs = 100;

// ---------------------------------------------------------------- the child: one start

// Answers the modal dialogs as the clerk does, by typing into them at `pace` ms a key: the password, then
// the period; the moment before the period's Enter is kept.
class Clerk : public QObject {
public:
    Clock::time_point loginShown{};
    Clock::time_point entered{};
    bool answeredPeriod = false;
    bool unexpected = false;

    explicit Clerk(int pace) : m_pace(pace) {
        connect(&m_timer, &QTimer::timeout, this, &Clerk::look);
        m_timer.start(1);
    }
    void stop() { m_timer.stop(); }

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_answered)
            return;
        if (modal != m_seen) {
            m_seen = modal;
            m_seenAt = Clock::now();
        }
        if (modal->objectName() == QLatin1String("PasswordDlg")) {
            if (loginShown == Clock::time_point{})
                loginShown = m_seenAt;
            if (!typed(QStringLiteral("demo")))
                return;
            m_answered = modal;
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("Password"));
            QTest::keyClicks(edit, QStringLiteral("demo"));
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (modal->objectName() == QLatin1String("Zarasbe")) {
            if (!typed(QString::fromLatin1(kPeriod).remove(QLatin1Char('.'))))
                return;
            m_answered = modal;
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("ME1"));
            QTest::keyClicks(edit, QString::fromLatin1(kPeriod).remove(QLatin1Char('.')));
            answeredPeriod = true;
            entered = Clock::now();
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // A message the clerk would have to read: told, then closed, and the start does not count.
            m_answered = modal;
            std::fprintf(stderr, "unexpected window during the start: %s\n", qPrintable(modal->windowTitle()));
            unexpected = true;
            dialog->reject();
        }
    }

    // Whether the clerk has had the time to type `text` and Enter since the dialog was shown; the keys
    // themselves go in at once when that time is up.
    bool typed(const QString& text) const {
        return Clock::now() - m_seenAt >= std::chrono::milliseconds(m_pace * (text.size() + 1));
    }

    int m_pace;
    QTimer m_timer;
    QPointer<QWidget> m_answered;
    QPointer<QWidget> m_seen;
    Clock::time_point m_seenAt{};
};

// One start the way main() runs it; prints "launch ms" (from the program's launch, `launched` on the steady
// clock, to the start's first step), "before NAME ms" lines (the steps from there to the login dialog
// shown, each from the one before) and "step NAME ms" lines (from the period's Enter on).
int startOnce(const QString& home, Clock::time_point launched, int pace) {
    const auto begun = Clock::now();
    Clerk clerk(pace); // from the first moment: a message box would otherwise wait for ever
    const QString dataDirectory = QDir(home).filePath(QStringLiteral("DATA"));
    const auto lock = startup::lockDataDirectory(dataDirectory);
    if (!lock)
        return 1;
    sql::Database db(dataDirectory);
    Context ctx;
    ctx.db = &db;
    ctx.gdir = home;
    ctx.kadat = dataDirectory;
    std::vector<std::pair<std::string, Clock::time_point>> before, steps;
    {
        Tfokep window(ctx);
        startup::Hooks hooks = startup::dialogs(&window);
        before.emplace_back("window", Clock::now());
        hooks.stepDone = [&](const char* step) {
            (clerk.loginShown == Clock::time_point{} ? before : steps).emplace_back(step, Clock::now());
        };
        if (startup::run(window, ctx, hooks) == startup::Result::Quit || !clerk.answeredPeriod || clerk.unexpected) {
            std::fprintf(stderr, "start-up ended the program\n");
            return 1;
        }
        clerk.stop();
        window.restoreGeometrySettings();
        window.showMaximized();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "the main window was not shown\n");
            return 1;
        }
        steps.emplace_back("shown", Clock::now());
        // The second maximise request and the repaints it brings, as the event loop runs them first.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        steps.emplace_back("painted", Clock::now());
        // What the open left for later (the tables' live rows and tags, made ready on the engine's worker
        // thread meanwhile): how much longer the sheets' tables would keep a clerk waiting who opened them
        // the moment the window was painted.
        const auto r0 = Clock::now();
        for (const char* name : {"LAP", "ELREND", "LAPB"})
            db.table(QString::fromLatin1(name)).liveCount();
        std::printf("ready %.3f\n", ms(r0, Clock::now()));
        // The peak of this program's own memory (getrusage would count the parent's, inherited across the
        // fork), taken before the benchmark's own picture of the window below adds one of its own.
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    std::printf("peak %s\n", line.mid(6).trimmed().split(' ').first().constData());
            }
        }
        // One whole paint of the maximised window, alone (not part of the start).
        const auto g0 = Clock::now();
        const QPixmap image = window.grab();
        std::printf("one paint %.3f\n", ms(g0, Clock::now()));
        if (image.isNull())
            return 1;
        before.emplace_back("login shown", clerk.loginShown);
        std::printf("launch %.3f\n", ms(launched, begun));
        Clock::time_point prev = begun;
        for (const auto& [name, at] : before) {
            std::printf("before %s %.3f\n", name.c_str(), ms(prev, at));
            prev = at;
        }
        std::printf("login %.3f\n", ms(begun, clerk.loginShown));
        prev = clerk.entered;
        for (const auto& [name, at] : steps) {
            std::printf("step %s %.3f\n", name.c_str(), ms(prev, at));
            prev = at;
        }
        std::printf("total %.3f\n", ms(clerk.entered, prev));
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        std::printf("faults %ld\n", use.ru_minflt);
        std::fflush(stdout);
    }
    db.closeAll();
    return 0;
}

// The owned tables' step, table by table, in a program of its own: opening the table, the rest of its check,
// then what the open left for later (its tags, made on the worker thread meanwhile); prints "open NAME ms",
// "check NAME ms" and "ready NAME ms".
int ownedTablesOnce(const QString& home) {
    sql::Database db(QDir(home).filePath(QStringLiteral("DATA")));
    const struct {
        const char* name;
        bool (*check)(sql::Database&);
    } tables[] = {{"APOL", ensure::Crtapol},     {"ORVOS", ensure::Crtorvos},   {"BETEG", ensure::Crtbeteg},
                  {"MARADV", ensure::Crtmaradv}, {"ELREND", ensure::Crtelrend}, {"LAP", ensure::Crtlapuj},
                  {"LAPB", ensure::Crtlapb}};
    for (const auto& t : tables) {
        const auto t0 = Clock::now();
        db.table(QString::fromLatin1(t.name));
        const auto t1 = Clock::now();
        if (!t.check(db))
            return 1;
        const auto t2 = Clock::now();
        db.table(QString::fromLatin1(t.name)).liveCount(); // what the open left for later, done or waited for
        std::printf("open %s %.3f\ncheck %s %.3f\nready %s %.3f\n", t.name, ms(t0, t1), t.name, ms(t1, t2), t.name,
                    ms(t2, Clock::now()));
    }
    std::fflush(stdout);
    db.closeAll();
    return 0;
}

int child(int argc, char** argv, const QString& home, bool owned, Clock::time_point launched, int pace) {
    // The offscreen platform's notes on what it cannot do would fill the table at every start.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            previous(type, context, text);
    });
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    ui::installWidgets();
    conventions::install(app);
    appclock::FixedToday today(QDate(2024, 6, 15));
    return owned ? ownedTablesOnce(home) : startOnce(home, launched, pace);
}

// ---------------------------------------------------------------- the parent

struct Start {
    double launch = 0;                   // ms from the launch to the program's own first step
    double login = 0;                    // ms from the program's first step to the login dialog shown
    double total = 0;                    // ms from the period's Enter to the window painted
    std::map<std::string, double> steps; // ms of each step
    std::vector<std::string> order;
    std::map<std::string, double> before; // ms of each step before the login
    std::vector<std::string> beforeOrder;
    double wait() const { return launch + login + total; } // what the clerk waits for in all
    double paint = 0;
    double ready = 0;   // ms after the paint until the sheets' tables were ready (their tags made on the worker)
    double peakMiB = 0; // the child's peak resident memory
    double faults = 0;  // the child's minor page faults, the whole program
};

QString self;
QString platform = QStringLiteral("offscreen");

// The clerk's screen, 1920 by 1080 (the offscreen platform's own is 800 by 600): the maximised window is
// laid out and painted at the size the clerk sees.
void useFullHdScreen(const QString& directory) {
    const QString path = QDir(directory).filePath(QStringLiteral("screen.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(R"({"screens": [{"name": "Clerk", "x": 0, "y": 0, "width": 1920, "height": 1080,
                "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
    platform = QStringLiteral("offscreen:configfile=") + path;
}

QByteArray runSelf(const char* mode, const QString& home, int pace = kPaceMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    p.setProcessEnvironment(env);
    const auto launched = Clock::now();
    p.start(self, {QString::fromLatin1(mode), home, QStringLiteral("--launched"),
                   QString::number(qlonglong(launched.time_since_epoch().count())), QStringLiteral("--pace"),
                   QString::number(pace)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw std::runtime_error("the start-up child failed");
    return p.readAllStandardOutput();
}

Start runChild(const QString& home, int pace = kPaceMs) {
    Start s;
    for (const QByteArray& line : runSelf("--start", home, pace).split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (line.startsWith("step ") && w.size() >= 3) {
            const std::string name = line.mid(5, line.lastIndexOf(' ') - 5).toStdString();
            s.steps[name] = w.last().toDouble();
            s.order.push_back(name);
        } else if (line.startsWith("before ") && w.size() >= 3) {
            const std::string name = line.mid(7, line.lastIndexOf(' ') - 7).toStdString();
            s.before[name] = w.last().toDouble();
            s.beforeOrder.push_back(name);
        } else if (line.startsWith("launch "))
            s.launch = w.last().toDouble();
        else if (line.startsWith("login "))
            s.login = w.last().toDouble();
        else if (line.startsWith("total "))
            s.total = w.last().toDouble();
        else if (line.startsWith("peak "))
            s.peakMiB = w.last().toDouble() / 1024;
        else if (line.startsWith("faults "))
            s.faults = w.last().toDouble();
        else if (line.startsWith("one paint "))
            s.paint = w.last().toDouble();
        else if (line.startsWith("ready "))
            s.ready = w.last().toDouble();
    }
    if (s.total <= 0 || s.login <= 0)
        throw std::runtime_error("the start-up child reported nothing");
    return s;
}

struct Dataset {
    QTemporaryDir dir;
    demo::Summary summary;
    qint64 bytes = 0;
    std::vector<Start> starts;
    std::vector<Start> instant; // typed with no time between keys
    explicit Dataset(int years) {
        demo::Options o;
        o.years = years;
        o.sheetsPerMonth = benchdata::sheetsPerMonth();
        o.until = QString::fromLatin1(kPeriod);
        summary = demo::writeHome(dir.path(), o);
        QDirIterator it(dataDir(), QDir::Files);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
        runChild(dir.path()); // the first start builds what is missing; later ones are the everyday case
    }
    QString dataDir() const { return QDir(dir.path()).filePath(QStringLiteral("DATA")); }
};

// The reference: every file of the Data directory read through, as `cat` reads it (128 KiB at a time).
qint64 readAll(const QString& dataDir) {
    qint64 n = 0;
    std::vector<char> buffer(128 * 1024);
    QDirIterator it(dataDir, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (qint64 got; (got = f.read(buffer.data(), qint64(buffer.size()))) > 0;)
            n += got;
    }
    return n;
}

void BM_Startup(benchmark::State& state, Dataset* d) {
    for (auto _ : state) {
        Start s = runChild(d->dir.path());
        state.SetIterationTime(s.wait() / 1000);
        d->starts.push_back(std::move(s));
    }
}

void BM_ReadFiles(benchmark::State& state, Dataset* d) {
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(d->dataDir()));
    state.SetBytesProcessed(state.iterations() * d->bytes);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    Clock::time_point launched = Clock::now();
    int pace = kPaceMs;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--launched") == 0)
            launched = Clock::time_point(Clock::duration(std::atoll(argv[i + 1])));
        else if (qstrcmp(argv[i], "--pace") == 0)
            pace = std::atoi(argv[i + 1]);
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--start") == 0 || qstrcmp(argv[i], "--owned") == 0)
            return child(argc, argv, QString::fromLocal8Bit(argv[i + 1]), qstrcmp(argv[i], "--owned") == 0, launched,
                         pace);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    QTemporaryDir screenDir;
    useFullHdScreen(screenDir.path());
    benchmark::Initialize(&argc, argv);

    std::map<int, std::unique_ptr<Dataset>> datasets;
    for (const int y : benchdata::sizes()) {
        datasets[y] = std::make_unique<Dataset>(y);
        Dataset* d = datasets[y].get();
        benchsetup::keepFastest(benchmark::RegisterBenchmark(benchsetup::yearsName("Startup", y).c_str(),
                                                             [d](benchmark::State& st) { BM_Startup(st, d); })
                                    ->UseManualTime()
                                    ->Unit(benchmark::kMillisecond)
                                    ->Iterations(1)
                                    ->Repetitions(5)
                                    ->ReportAggregatesOnly(true));
        benchsetup::halfSeconds(benchmark::RegisterBenchmark(benchsetup::yearsName("ReadFiles", y).c_str(),
                                                             [d](benchmark::State& st) { BM_ReadFiles(st, d); }));
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto& [y, d] : datasets) {
        for (int i = 0; i < 3; ++i)
            d->instant.push_back(runChild(d->dir.path(), 0));
    }

    std::printf("\nThe whole wait: from the launch of the program to the login dialog shown, plus from the period's "
                "Enter to the maximised main window shown and painted, each start a program of its own; the "
                "reference reads every file of DATA through (as cat does) in the same run.\n");
    const auto fastest = [](const Dataset& d, double (*part)(const Start&)) {
        std::vector<double> v;
        for (const Start& s : d.starts)
            v.push_back(part(s));
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    };
    const auto middle = [](const Dataset& d, double (*part)(const Start&)) {
        std::vector<double> v;
        for (const Start& s : d.starts)
            v.push_back(part(s));
        return median(v);
    };
    const auto ownRun = [](const Start& s) { return s.login + s.total; };
    const auto afterEnter = [](const Start& s) { return s.total; };
    double first = 0, firstOwn = 0, firstEnter = 0;
    for (const auto& [y, d] : datasets) {
        const auto start = reporter.times(benchsetup::yearsName("Startup", y));
        const auto read = reporter.times(benchsetup::yearsName("ReadFiles", y));
        if (!start || !read)
            continue;
        std::printf("%d years: %d sheets, %d visit rows, %.1f MB of files\n", y, d->summary.sheets, d->summary.visits,
                    d->bytes / 1e6);
        std::printf("  whole wait: %.0f ms fastest, %.0f ms median (target < 500 ms: %s); reading the files: %.1f ms; "
                    "ratio %.1fx\n",
                    start->min * 1000, start->median * 1000, start->min < 0.5 ? "met" : "MISSED", read->min * 1000,
                    start->min / read->min);
        if (!d->starts.empty()) {
            std::printf("  launch to login shown %.0f ms (median): the program's loading %.0f, then to the login "
                        "dialog %.0f ms:",
                        middle(*d, [](const Start& s) { return s.launch + s.login; }),
                        middle(*d, [](const Start& s) { return s.launch; }),
                        middle(*d, [](const Start& s) { return s.login; }));
            for (const std::string& step : d->starts.front().beforeOrder) {
                std::vector<double> v;
                for (const Start& s : d->starts)
                    v.push_back(s.before.count(step) ? s.before.at(step) : 0);
                std::printf(" %s %.1f;", step.c_str(), median(v));
            }
            std::printf("\n  period Enter to main window painted %.0f ms (median), where the time goes (median ms):",
                        middle(*d, afterEnter));
            for (const std::string& step : d->starts.front().order) {
                std::vector<double> v;
                for (const Start& s : d->starts)
                    v.push_back(s.steps.count(step) ? s.steps.at(step) : 0);
                std::printf(" %s %.1f;", step.c_str(), median(v));
            }
            std::vector<double> paints;
            for (const Start& s : d->starts)
                paints.push_back(s.paint);
            std::vector<double> peaks, faults;
            for (const Start& s : d->starts) {
                peaks.push_back(s.peakMiB);
                faults.push_back(s.faults);
            }
            std::printf(" (one whole paint alone %.1f)\n", median(paints));
            std::printf("  the sheets' tables ready %.1f ms after the paint (median; their tags made on the engine's "
                        "worker thread meanwhile)\n",
                        middle(*d, [](const Start& s) { return s.ready; }));
            std::vector<double> enter, ready;
            for (const Start& s : d->instant) {
                enter.push_back(s.total);
                ready.push_back(s.ready);
            }
            std::printf("  typed with no time between keys (%zu starts, median): period Enter to painted %.0f ms, the "
                        "sheets' tables ready %.1f ms after the paint (the worker's tags not made before the Enter)\n",
                        d->instant.size(), median(enter), median(ready));
            std::printf("  peak memory of the program %.0f MiB (target at most the data + 40 MiB = %.0f MiB: %s); "
                        "%.0f minor page faults\n",
                        median(peaks), d->bytes / 1048576.0 + 40,
                        median(peaks) <= d->bytes / 1048576.0 + 40 ? "met" : "MISSED", median(faults));
        }
        std::map<std::string, std::vector<double>> owned;
        std::vector<std::string> ownedOrder;
        for (int i = 0; i < 3; ++i) {
            for (const QByteArray& line : runSelf("--owned", d->dir.path()).split('\n')) {
                const QList<QByteArray> w = line.split(' ');
                if (w.size() != 3)
                    continue;
                const std::string key = (w[0] + ' ' + w[1]).toStdString();
                if (!owned.count(key))
                    ownedOrder.push_back(key);
                owned[key].push_back(w[2].toDouble());
            }
        }
        std::printf("  the owned tables' step, table by table (median of 3 programs, ms):");
        for (const std::string& key : ownedOrder)
            std::printf(" %s %.1f;", key.c_str(), median(owned[key]));
        std::printf("\n");
        if (first == 0) {
            first = start->min;
            firstOwn = fastest(*d, ownRun);
            firstEnter = fastest(*d, afterEnter);
        } else {
            const double ratio = start->min / first;
            std::printf("  %d years against %d, the whole wait: %.2fx (target within 1.5x: %s); without the "
                        "program's loading %.2fx; period Enter to painted alone %.2fx\n",
                        y, datasets.begin()->first, ratio, ratio <= 1.5 ? "met" : "MISSED",
                        fastest(*d, ownRun) / firstOwn, fastest(*d, afterEnter) / firstEnter);
        }
    }
    benchmark::Shutdown();
    return 0;
}
