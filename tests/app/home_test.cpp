/*
 * Tests how the program picks and prepares its home folder and how it reads its command line. The
 * choice test feeds home::choose one Facts value per case and checks the chosen directory and
 * Source. The layout test builds an install tree under a temporary root to see where the help page
 * is found. The folder test checks the permission bits that makePrivateDirectory and makeHome
 * leave behind. The command-line tests run commandline::parse over argument lists and, when
 * VELMORA_PROGRAM is defined, start the built program itself with no display.
 */
#include "app/commandline.h"
#include "app/home.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Facts is filled by position. As the case names bear out, the fields are: whether an option was
// given, its text, the program directory, whether that directory is writable, whether the program
// looks installed, and the user data folder. The resulting order is: any option wins; otherwise a
// writable, not installed program directory; otherwise the user folder.
TEST(HomeChoice, OptionThenWritablePortableCopyThenUserData) {
    // Read once so the relative-option case can expect "munka" resolved against the working
    // directory rather than kept relative.
    const QString cwd = QDir::currentPath();
    struct Case {
        const char* name;
        home::Facts facts;
        // Expected directory. The first case shows that a trailing slash on the option is dropped
        // and that accented letters pass through unchanged.
        QString directory;
        // Expected source. The last case keeps UserData even though its directory is empty, so
        // callers must test the directory, not the source, for "no home".
        home::Source source;
    } cases[] = {
        {"option wins over a portable copy",
         {true, QStringLiteral("/srv/ápolás/"), QStringLiteral("/opt/velmora"), true, false, QStringLiteral("/u")},
         QStringLiteral("/srv/ápolás"),
         home::Source::Option},
        {"a relative option is taken from the working directory",
         {true, QStringLiteral("munka"), QStringLiteral("/opt/velmora"), true, false, QStringLiteral("/u")},
         QDir(cwd).filePath(QStringLiteral("munka")),
         home::Source::Option},
        {"a writable program directory is a portable copy",
         {false, QString(), QStringLiteral("/opt/velmora"), true, false, QStringLiteral("/u")},
         QStringLiteral("/opt/velmora"),
         home::Source::ProgramDirectory},
        {"a read-only program directory sends the data to the user's folder",
         {false, QString(), QStringLiteral("/opt/velmora"), false, false,
          QStringLiteral("/home/a/.local/share/Velmora")},
         QStringLiteral("/home/a/.local/share/Velmora"),
         home::Source::UserData},
        {"an installed program never writes beside itself, even when it may (root)",
         {false, QString(), QStringLiteral("/usr/libexec/velmora"), true, true,
          QStringLiteral("/root/.local/share/Velmora")},
         QStringLiteral("/root/.local/share/Velmora"),
         home::Source::UserData},
        {"no user folder known: no home",
         {false, QString(), QStringLiteral("/usr/libexec/velmora"), false, true, QString()},
         QString(),
         home::Source::UserData},
    };
    // The case name is streamed into each failure so a broken row can be told apart.
    for (const Case& c : cases) {
        const home::Choice chosen = home::choose(c.facts);
        EXPECT_EQ(chosen.directory, c.directory) << c.name;
        EXPECT_EQ(chosen.source, c.source) << c.name;
    }
    // Only neighbouring sources are compared, so the describe texts need differ just between
    // Option and ProgramDirectory, and between ProgramDirectory and UserData.
    EXPECT_NE(home::describe(home::Source::Option), home::describe(home::Source::ProgramDirectory));
    EXPECT_NE(home::describe(home::Source::ProgramDirectory), home::describe(home::Source::UserData));
}

// Makes the parent folders first, then an empty file. An ASSERT failure here returns only from
// this helper, not from the calling test.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(HomeLayout, InstalledProgramFindsItsSharedHelpPagePortableCopyItsOwn) {
    testsupport::TempDir root;
    const QString program = root.file(QStringLiteral("usr/libexec/velmora"));
    QDir().mkpath(program);
    // The shared directory is derived from the program path alone, before any file exists. An
    // empty result means no install layout was built in, and the test skips.
    const QString shared = home::sharedDirectory(program);
    if (shared.isEmpty())
        GTEST_SKIP() << "built without an install layout";
    // A build folder or a portable copy: the help page beside the executable, no shared folder.
    EXPECT_FALSE(home::installedLayout(program));
    // With no shared help file yet, helpPage falls back to help/otthon.html beside the program,
    // even though that file does not exist either.
    EXPECT_EQ(home::helpPage(program), QDir(program).filePath(QStringLiteral("help/otthon.html")));

    const QString installedHelp = QDir(shared).filePath(QStringLiteral("help/otthon.html"));
    touch(installedHelp);
    // The shared path must stay inside the temporary root, so the test never writes outside it.
    EXPECT_TRUE(installedHelp.startsWith(root.path() + QLatin1Char('/'))) << installedHelp.toStdString();
    // The shared help page existing is what turns installedLayout true.
    EXPECT_TRUE(home::installedLayout(program));
    EXPECT_EQ(home::helpPage(program), installedHelp);

    // A copy carrying its own help page keeps using it.
    touch(QDir(program).filePath(QStringLiteral("help/otthon.html")));
    // Once the program directory also has its own help page, that one wins over the shared one.
    EXPECT_EQ(home::helpPage(program), QDir(program).filePath(QStringLiteral("help/otthon.html")));
}

// The folders hold health data: what the program makes is the account's alone; a per-user home made by
// an older version is narrowed, a folder given with --home keeps what its owner set.
TEST(HomeFolders, PrivateToTheAccount) {
    // The umask is process-wide. Setting it to 022 makes plain mkpath give the "wide" bits below,
    // and it is put back at the end.
    const mode_t saved = ::umask(022);
    testsupport::TempDir dir;
    // Qt reports the current user's rights in the User flags, which match the Owner flags for a
    // folder the test owns, so both sets are expected.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    const QFileDevice::Permissions wide =
        owner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

    // Three missing levels are made at once; the loop below checks that every level, not only the
    // last, ends up owner-only.
    EXPECT_TRUE(home::makePrivateDirectory(dir.file(QStringLiteral("uj/DATA/MENT"))));
    for (const char* made : {"uj", "uj/DATA", "uj/DATA/MENT"})
        EXPECT_EQ(QFile::permissions(dir.file(QString::fromLatin1(made))), owner) << made;

    const struct {
        home::Source source;
        QFileDevice::Permissions after;
    } cases[] = {{home::Source::UserData, owner}, {home::Source::Option, wide}, {home::Source::ProgramDirectory, wide}};
    for (const auto& c : cases) {
        // The Source number goes into the folder name, so each case starts from its own new
        // folder.
        const QString existing = dir.file(QStringLiteral("meglevo%1").arg(int(c.source)));
        QDir().mkpath(existing);
        QFile::setPermissions(existing, wide);
        // makeHome takes a directory and source pair and must succeed on a folder that already
        // exists.
        EXPECT_TRUE(home::makeHome({existing, c.source}));
        EXPECT_EQ(QFile::permissions(existing), c.after) << int(c.source);
    }
    // A folder under /proc cannot be created, so this reports failure instead of true.
    EXPECT_FALSE(home::makePrivateDirectory(QStringLiteral("/proc/velmora")));
    ::umask(saved);
}

// Each row gives the arguments after the program name, the expected action, home and error text.
TEST(CommandLine, OptionsAndMistakes) {
    using commandline::Action;
    // Notable rows: "--home=" fails like a bare "--home". A second --home keeps the first value
    // but is an error. "--hom" is not taken as a prefix. Window-system options pass with their
    // values, while "-platformx" and a leftover word after "-display :9" are rejected.
    struct Case {
        QStringList arguments;
        Action action;
        QString home;
        QString error;
    } cases[] = {
        {{}, Action::Run, QString(), QString()},
        {{QStringLiteral("--home"), QStringLiteral("/x y")}, Action::Run, QStringLiteral("/x y"), QString()},
        {{QStringLiteral("--home=/x")}, Action::Run, QStringLiteral("/x"), QString()},
        {{QStringLiteral("--home")},
         Action::Error,
         QString(),
         QStringLiteral("A --home kapcsoló után meg kell adni a könyvtárat.")},
        {{QStringLiteral("--home=")},
         Action::Error,
         QString(),
         QStringLiteral("A --home kapcsoló után meg kell adni a könyvtárat.")},
        {{QStringLiteral("--home=/a"), QStringLiteral("--home=/b")},
         Action::Error,
         QStringLiteral("/a"),
         QStringLiteral("A --home kapcsoló csak egyszer adható meg.")},
        {{QStringLiteral("--hom")}, Action::Error, QString(), QStringLiteral("Ismeretlen kapcsoló: --hom")},
        {{QStringLiteral("adat")}, Action::Error, QString(), QStringLiteral("Fölösleges argumentum: adat")},
        {{QStringLiteral("--help")}, Action::Help, QString(), QString()},
        {{QStringLiteral("-h")}, Action::Help, QString(), QString()},
        {{QStringLiteral("--version")}, Action::Version, QString(), QString()},
        {{QStringLiteral("-v")}, Action::Version, QString(), QString()},
        // Before the window system has taken its own options out, --version still answers.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
         Action::Version,
         QString(),
         QString()},
        // The line is read before the window system starts: its own options pass with their values.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--home"), QStringLiteral("/h")},
         Action::Run,
         QStringLiteral("/h"),
         QString()},
        {{QStringLiteral("--style"), QStringLiteral("fusion"), QStringLiteral("-style=fusion"),
          QStringLiteral("-reverse")},
         Action::Run,
         QString(),
         QString()},
        {{QStringLiteral("-display"), QStringLiteral(":9"), QStringLiteral("maradek")},
         Action::Error,
         QString(),
         QStringLiteral("Fölösleges argumentum: maradek")},
        {{QStringLiteral("-platformx")}, Action::Error, QString(), QStringLiteral("Ismeretlen kapcsoló: -platformx")},
    };
    for (const Case& c : cases) {
        // The program name is put in front because parse skips the first element, as in
        // QCoreApplication::arguments.
        const commandline::Options o = commandline::parse(QStringList{QStringLiteral("velmora")} + c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.action, c.action) << name;
        EXPECT_EQ(o.home, c.home) << name;
        // homeGiven must follow exactly whether a home was recorded, including the duplicate row
        // where an error and the home "/a" appear together.
        EXPECT_EQ(o.homeGiven, !c.home.isEmpty()) << name;
        EXPECT_EQ(o.error, c.error) << name;
    }
}

#ifdef VELMORA_PROGRAM
// The program itself: --help and --version answer without any display; a mistake is named and ends it.
TEST(CommandLine, ProgramAnswersWithoutADisplay) {
    // The display variables are removed, so the started program cannot reach a window system and
    // has to answer from the command line alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Runs the program and fills both output streams. It returns the exit code, or -1 after a
    // crash, so a crash never passes as 0 or 2.
    const auto run = [&env](const QStringList& arguments, QString* out, QString* err) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_PROGRAM), arguments);
        // A 20-second limit keeps a program stuck waiting for a display from hanging the test.
        EXPECT_TRUE(p.waitForFinished(20000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out, err;
    EXPECT_EQ(run({QStringLiteral("--version")}, &out, &err), 0) << err.toStdString();
    // The printed version must equal versionText exactly, not just begin the same way.
    EXPECT_EQ(out, commandline::versionText());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Velmora 4.11 – otthoni szakápolás elszámolása")));

    EXPECT_EQ(run({QStringLiteral("--help")}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Használat: Velmora [kapcsolók]"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("--home KÖNYVTÁR"))) << out.toStdString();

    // A mistake is named before the window system starts: the same sentence and exit code with no
    // environment at all (env -i) as on a desktop.
    env = QProcessEnvironment();
    // These runs use a wholly empty environment. Each mistake must still give exit code 2, nothing
    // on stdout, and on stderr its sentence followed by the help hint line.
    const struct {
        QStringList arguments;
        const char* sentence;
    } mistakes[] = {
        {{QStringLiteral("--bogus")}, "Ismeretlen kapcsoló: --bogus"},
        {{QStringLiteral("stray")}, "Fölösleges argumentum: stray"},
        {{QStringLiteral("--home")}, "A --home kapcsoló után meg kell adni a könyvtárat."},
    };
    for (const auto& m : mistakes) {
        EXPECT_EQ(run(m.arguments, &out, &err), 2) << m.sentence;
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(err, QString::fromUtf8(m.sentence) + QStringLiteral("\nSegítség: Velmora --help\n"));
    }
}
#endif

} // namespace
