/*
 * Loads the report font's files into the application font database and measures texts in it.
 * files() looks in fixed folders and falls back to fc-list, load() registers what it finds, and
 * family() keeps the resulting name in a function-local static, so loading and any warning happen
 * once. Each of the four bold and italic faces is built once at a fixed pixel size; width(),
 * ascent() and lineHeight() scale its measures to millimetres at the asked point size.
 */
#include "fonts.h"

#include "common/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

namespace band::fonts {

namespace {

// A point is 1/72 inch, about 0.3528 mm.
constexpr double kMmPerPoint = 25.4 / 72;
// Texts are measured at this pixel size, with the font's design metrics (no hinting), and scaled to the
// point size asked for: widths are then the same on the screen, on the printer and in the PDF, and a
// text shrunk to fit needs no new measuring.
constexpr int kMeasurePixels = 1000;

const QString kFamily = QStringLiteral("Liberation Sans");
const std::array<const char*, 4> kFiles = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                           "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};
// fonts-liberation2, then the older fonts-liberation, which has the same widths.
const std::array<const char*, 2> kPackageFolders = {"/usr/share/fonts/truetype/liberation2",
                                                    "/usr/share/fonts/truetype/liberation"};

// Any failure (no fc-list, no exit within 10 seconds, a non-zero exit code) gives an empty list.
QStringList fromFontconfig() {
    const QString fcList = QStandardPaths::findExecutable(QStringLiteral("fc-list"));
    if (fcList.isEmpty())
        return {};
    QProcess process;
    process.start(fcList, {kFamily + QStringLiteral(":fontformat=TrueType"), QStringLiteral("file")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    QStringList out;
    // One "path: " line per face.
    for (const QString& line : QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The path is only the part before the first colon; files other than the four known faces
        // are dropped.
        const QString path = line.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!path.isEmpty() && kFiles.end() != std::find_if(kFiles.begin(), kFiles.end(), [&](const char* name) {
                                   return QFileInfo(path).fileName() == QLatin1String(name);
                               }))
            out << path;
    }
    out.sort();
    return out;
}

} // namespace

QString load(const QStringList& paths) {
    // Throws before QFontDatabase is used when no QGuiApplication exists.
    if (!QGuiApplication::instance())
        throw std::logic_error("the report font needs a QGuiApplication");
    QString loaded;
    // Every path is registered, not only the first that loads, so the bold and italic faces exist
    // under the same family; the name kept is the first one that loaded.
    for (const QString& path : paths) {
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id >= 0 && !families.isEmpty() && loaded.isEmpty())
            loaded = families.front();
    }
    if (loaded.isEmpty()) {
        ui::warning(missingMessage());
        return QStringLiteral("Arial");
    }
    return loaded;
}

namespace {

// One face (bold and italic or not) measured at kMeasurePixels, with the widths of the texts seen so far.
struct Face {
    QFont font;
    double ascent = 0;
    double height = 0;
    QHash<QString, double> widths;
};

// Index bit 1 is bold, bit 2 italic, so bold italic is 3. The first call builds all four, which
// calls family() and loads the font; call_once keeps this to one time.
Face& face(const Font& f) {
    static std::array<Face, 4> faces;
    static std::once_flag made;
    std::call_once(made, [] {
        for (int i = 0; i < 4; ++i) {
            QFont font(family());
            font.setPixelSize(kMeasurePixels);
            font.setBold(i & 1);
            font.setItalic(i & 2);
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setKerning(true);
            faces[static_cast<std::size_t>(i)].font = font;
            const QFontMetricsF metrics(font);
            faces[static_cast<std::size_t>(i)].ascent = metrics.ascent();
            faces[static_cast<std::size_t>(i)].height = metrics.ascent() + metrics.descent();
        }
    });
    return faces[static_cast<std::size_t>((f.bold ? 1 : 0) + (f.italic ? 2 : 0))];
}

// Millimetres per measured pixel: at 10 pt, 10 × 0.3528 / 1000 ≈ 0.00353, so a text 5000 pixels
// wide at the measuring size is about 17.6 mm.
double perPixel(double pointSize) {
    return pointSize * kMmPerPoint / kMeasurePixels;
}

} // namespace

QString missingMessage() {
    return QStringLiteral("A nyomtatványok betűtípusa (%1) nem található, ezért a listák a hozzá legközelebb "
                          "álló betűtípussal készülnek. Telepítse a fonts-liberation2 csomagot!")
        .arg(kFamily);
}

// The first folder holding any of the four files wins, whichever it holds; folders are not mixed,
// and fontconfig is asked only when neither holds any.
QStringList files() {
    QStringList out;
    for (const char* folder : kPackageFolders) {
        for (const char* name : kFiles) {
            const QString path = QDir(QLatin1String(folder)).filePath(QLatin1String(name));
            if (QFileInfo(path).isFile())
                out << path;
        }
        if (!out.isEmpty())
            return out;
    }
    return fromFontconfig();
}

QString family() {
    // A static initialised once, so load() and its warning run only on the first call.
    static const QString loaded = load(files());
    return loaded;
}

double width(const Font& font, double pointSize, const QString& text) {
    Face& f = face(font);
    // The unscaled advance is measured once per text and face; later calls at any point size only
    // scale it.
    auto it = f.widths.constFind(text);
    if (it == f.widths.constEnd())
        it = f.widths.insert(text, QFontMetricsF(f.font).horizontalAdvance(text));
    return *it * perPixel(pointSize);
}

double ascent(const Font& font, double pointSize) {
    return face(font).ascent * perPixel(pointSize);
}

double lineHeight(const Font& font, double pointSize) {
    return face(font).height * perPixel(pointSize);
}

} // namespace band::fonts
