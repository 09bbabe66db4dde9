// The same report of the same data places the same text at the same positions whatever fonts a machine
// has besides the ones the install script brings: written once as the machine is, once with fontconfig
// limited to the install script's font packages, and compared word by word as pdftotext -bbox reads them.
#include "app/widgettest.h"
#include "reports/band/layout.h"
#include "reports/pdftext.h"
#include "reports/printing/paint.h"
#include "reports/torzslista.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const char* const kChild = "SameFont.ChildWritesTheSampleReport";
const char* const kOutput = "VELMORA_SAMEFONT_PDF";

// A patients' list with accented names and addresses, long enough to be shrunk in places.
torzslista::List sample() {
    torzslista::List list;
    list.title = QStringLiteral("Betegek listája");
    list.columns = {
        {QStringLiteral("TAJ-szám"), 20}, {QStringLiteral("Név"), 45}, {QStringLiteral("Születési idő"), 22},
        {QStringLiteral("Lakcím"), 20},   {QStringLiteral(""), 40},    {QStringLiteral(""), 40}};
    for (int i = 0; i < 40; ++i)
        list.rows.push_back({QStringLiteral("%1").arg(123456780 + i), QStringLiteral("Őszi-Wágner Győzőné %1").arg(i),
                             QStringLiteral("1938.11.%1").arg(10 + i % 19), QStringLiteral("6800"),
                             QStringLiteral("Hódmezővásárhely-Kútvölgy"), QStringLiteral("Kossuth Lajos utca 128/B.")});
    return list;
}

// The install script's font packages ("fonts-…") and the folders their font files are in.
QStringList fontFolders() {
    QFile script(QStringLiteral(VELMORA_SOURCE_DIR "/tools/install-deps.sh"));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    QStringList packages;
    const QRegularExpression package(QStringLiteral("\\bfonts-[a-z0-9.+-]+"));
    for (auto it = package.globalMatch(QString::fromUtf8(script.readAll())); it.hasNext();)
        packages << it.next().captured();
    QSet<QString> folders;
    for (const QString& name : packages) {
        const QString files = pdftext::run(QStringLiteral("dpkg"), {QStringLiteral("-L"), name});
        EXPECT_FALSE(files.isEmpty()) << name.toStdString() << " is not installed";
        for (const QString& file : files.split(QLatin1Char('\n')))
            if (file.endsWith(QLatin1String(".ttf")) || file.endsWith(QLatin1String(".otf")))
                folders.insert(QFileInfo(file).path());
    }
    QStringList out(folders.begin(), folders.end());
    out.sort();
    return out;
}

// The words with their boxes, one a line, as pdftotext -bbox reads them (the file's metadata left out).
QStringList placedWords(const QString& pdf) {
    QStringList out;
    const QString xml = pdftext::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (const QString& line : xml.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("<word")))
            out << line.trimmed();
    return out;
}

// The fonts the file embeds, as pdffonts names them.
QString embeddedFonts(const QString& pdf) {
    return pdftext::run(QStringLiteral("pdffonts"), {pdf});
}

// Runs the child test of this program writing the sample to `pdf`, with `environment` added.
bool writeInChild(const QString& pdf, const QStringList& environment) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOutput), pdf);
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=") + QLatin1String(kChild)});
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
           QFileInfo(pdf).size() > 0;
}

TEST(SameFont, ChildWritesTheSampleReport) {
    const QString pdf = qEnvironmentVariable(kOutput);
    if (pdf.isEmpty())
        GTEST_SKIP() << "run by SameFont.PlacesEveryWordAsWithOnlyTheInstalledFonts";
    widgettest::application();
    band::Report report = torzslista::report(sample(), QStringLiteral("4.11"));
    ASSERT_TRUE(band::writePdf(band::layout(report, QDateTime(QDate(2024, 6, 15), QTime(14, 3, 7))), pdf));
}

TEST(SameFont, PlacesEveryWordAsWithOnlyTheInstalledFonts) {
    const QStringList folders = fontFolders();
    ASSERT_FALSE(folders.isEmpty()) << "no font package of tools/install-deps.sh is installed";
    testsupport::TempDir dir;
    QFile config(dir.file(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                  "<fontconfig>\n");
    for (const QString& folder : folders)
        text += QStringLiteral("  <dir>%1</dir>\n").arg(folder);
    text += QStringLiteral("  <cachedir>%1</cachedir>\n</fontconfig>\n").arg(dir.file(QStringLiteral("cache")));
    config.write(text.toUtf8());
    config.close();

    const QString usual = dir.file(QStringLiteral("gep.pdf"));
    const QString limited = dir.file(QStringLiteral("telepitett.pdf"));
    ASSERT_TRUE(writeInChild(usual, {}));
    ASSERT_TRUE(writeInChild(limited, {QStringLiteral("FONTCONFIG_FILE=") + config.fileName()}));

    const QStringList words = placedWords(usual);
    ASSERT_GT(words.size(), 200);
    EXPECT_TRUE(words.join(QLatin1Char('\n')).contains(QStringLiteral(">Hódmezővásárhely-Kútvölgy<")));
    EXPECT_EQ(placedWords(limited), words);
    for (const QString& pdf : {usual, limited}) {
        const QString fonts = embeddedFonts(pdf);
        EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
        EXPECT_FALSE(fonts.contains(QStringLiteral("DejaVu"))) << fonts.toStdString();
    }
}

} // namespace
