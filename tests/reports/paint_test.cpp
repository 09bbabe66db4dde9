/*
 * Tests that band reports are laid out, painted and written to PDF correctly. Most tests build a
 * report and lay it out with a fixed print time. They write it with writePdf and read the file
 * back through pdftotext and pdfinfo to check captions, figures, page count and page size. Word
 * boxes from pdftotext -bbox check widths and alignment in points. One test paints a page onto a
 * QImage to check shading pixel by pixel. The preview tests register a modal handler that triggers
 * the dialog's save-PDF action, then check the file that was saved or the error message that was
 * shown.
 */
#include "app/widgettest.h"
#include "common/messages.h"
#include "pdftext.h"
#include "reports/band/format.h"
#include "reports/printing/paint.h"
#include "reports/printing/preview.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

using band::Band;
using band::Cursor;
using band::Report;

// A fixed print time makes the page footer's PrintDateTime field predictable, so the first test
// can look for "2024.06.15 14:03:07".
const QDateTime kPrinted(QDate(2024, 6, 15), QTime(14, 3, 7));

// One data row: group is the team key, and amount is added to the team total and the grand total.
struct Nurse {
    QString group, name;
    double amount;
};

// Nurses grouped by team, a new page per team, with a running total per team and overall.
struct TeamReport {
    // The first team's amounts give 36630 + 3330 = 39960 and the grand total is 40960, which are
    // the figures the PDF test expects.
    std::vector<Nurse> rows{
        {"1. csoport", "Őszi Győző", 36630}, {"1. csoport", "Kiss Anna", 3330}, {"2. csoport", "Árvai Étel", 1000}};
    // The running totals are filled by the band callbacks. starts counts how many times the
    // report's beforePrint has run.
    double teamTotal = 0, grandTotal = 0;
    int starts = 0;
    Report report;

    TeamReport() {
        Report& r = report;
        r.rows = rows.size();
        // Both totals are reset whenever printing starts, so a second layout of the same report
        // (preview, then save) does not add the rows twice.
        r.beforePrint = [this] {
            ++starts;
            teamTotal = grandTotal = 0;
        };
        r.pageHeader.setHeight(15);
        band::Font title;
        title.pointSize = 14;
        title.bold = true;
        r.pageHeader.caption({0, 0, 190, 8}, QStringLiteral("Ápolók listája"), band::Align::Center, title);
        r.pageHeader.line({0, 12, 190, 12});

        band::Group g;
        // The group key is read per row. newPage puts each team on its own page, which is why this
        // report has two pages.
        g.key = [this](std::size_t row) { return rows[row].group; };
        g.newPage = true;
        g.header.setHeight(10);
        g.header.field(QStringLiteral("csoport"), {0, 0, 80, 6});
        // The team total is reset here, before that team's detail rows add into it.
        g.header.beforePrint = [this](Band& b, const Cursor& at) {
            teamTotal = 0;
            b.set(QStringLiteral("csoport"), rows[at.row].group);
        };
        g.footer.setHeight(10);
        g.footer.caption({0, 0, 40, 6}, QStringLiteral("Összesen:"));
        g.footer.field(QStringLiteral("cs_ossz"), {100, 0, 40, 6}, band::Align::Right);
        // "%10.0n" prints no decimals with a grouping separator, so 39960 reads "39 960" once
        // simplified() has turned the separator into a space.
        g.footer.beforePrint = [this](Band& b, const Cursor&) {
            b.set(QStringLiteral("cs_ossz"), band::format::delphi(QStringLiteral("%10.0n"), teamTotal));
        };
        r.groups.push_back(std::move(g));

        r.detail.setHeight(8);
        r.detail.frame({0, 0, 190, 8});
        r.detail.field(QStringLiteral("nev"), {2, 1, 60, 6});
        r.detail.field(QStringLiteral("osszeg"), {100, 1, 40, 6}, band::Align::Right);
        // Each detail row adds its amount to both totals before its own fields are set.
        r.detail.beforePrint = [this](Band& b, const Cursor& at) {
            const Nurse& n = rows[at.row];
            teamTotal += n.amount;
            grandTotal += n.amount;
            b.set(QStringLiteral("nev"), n.name);
            b.set(QStringLiteral("osszeg"), band::format::delphi(QStringLiteral("%10.0n"), n.amount));
        };

        r.summary.setHeight(10);
        r.summary.caption({0, 0, 40, 6}, QStringLiteral("Mindösszesen:"));
        r.summary.field(QStringLiteral("ossz"), {100, 0, 40, 6}, band::Align::Right);
        r.summary.beforePrint = [this](Band& b, const Cursor&) {
            b.set(QStringLiteral("ossz"), band::format::delphi(QStringLiteral("%10.0n"), grandTotal));
        };

        r.pageFooter.setHeight(8);
        // These footer fields take their values from a source (the layout's print time and the
        // page number) rather than from a beforePrint callback.
        r.pageFooter.field(QStringLiteral("ido"), {0, 0, 60, 6}).source = band::Source::PrintDateTime;
        r.pageFooter.caption({160, 0, 15, 6}, QStringLiteral("Oldal:"));
        r.pageFooter.field(QStringLiteral("oldal"), {175, 0, 15, 6}).source = band::Source::PageNumber;
    }
};

// pdftotext gives the no-break space of the grouping back as it is; collapse all blanks for comparing.
QString simplified(QString text) {
    // Replacing the group separator first lets simplified() collapse it together with the other
    // blanks, so "36 630" matches.
    return text.replace(band::format::kGroupSeparator, QLatin1Char(' ')).simplified();
}

class Painting : public ::testing::Test {
protected:
    // The Qt application must exist before any test lays out, paints or opens a dialog.
    void SetUp() override { widgettest::application(); }
    testsupport::TempDir dir;
};

TEST_F(Painting, PdfCarriesCaptionsFiguresAndPages) {
    TeamReport team;
    const QString pdf = dir.file(QStringLiteral("csoport.pdf"));
    ASSERT_TRUE(band::writePdf(band::layout(team.report, kPrinted), pdf, QStringLiteral("Ápolók")));
    // 595 x 842 points is A4 portrait.
    EXPECT_EQ(pdftext::pageCount(pdf), 2);
    EXPECT_EQ(pdftext::pageSize(pdf).toSize(), QSize(595, 842));

    const QStringList pages = pdftext::pages(pdf);
    ASSERT_EQ(pages.size(), 2);
    const QString first = simplified(pages[0]);
    for (const char* expected : {"Ápolók listája", "1. csoport", "Őszi Győző 36 630", "Kiss Anna 3 330",
                                 "Összesen: 39 960", "2024.06.15 14:03:07", "Oldal: 1"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected << "\n" << first.toStdString();
    // Árvai is in the second team, and newPage must keep that team off the first page.
    EXPECT_FALSE(first.contains(QStringLiteral("Árvai")));
    const QString second = simplified(pages[1]);
    for (const char* expected :
         {"Ápolók listája", "Árvai Étel 1 000", "Összesen: 1 000", "Mindösszesen: 40 960", "Oldal: 2"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(expected))) << expected << "\n" << second.toStdString();
}

// The words of the first page with their boxes in points, as pdftotext -bbox gives them.
struct Word {
    QString text;
    double left = 0, right = 0;
};
std::vector<Word> words(const QString& pdf) {
    // run returns an empty string on failure, and words() then returns no words.
    const QString xml = pdftext::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Captures xMin, xMax and the word text. yMin is matched but not kept.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<Word> out;
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // Capture 3 is the text, capture 1 the left edge and capture 2 the right edge.
        out.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

TEST_F(Painting, LongTextsAreShrunkOrWrappedNeverCut) {
    Report r;
    r.rows = 1;
    r.detail.setHeight(40);
    // A one-line label 50 mm wide holding a text too long for it, with no wrapping set, so the
    // text must be shrunk to fit.
    r.detail.field(QStringLiteral("cim"), {0, 0, 50, 5}).text = QStringLiteral("Budapest Kossuth utca 12345 VÉGCÍM");
    band::Label& bno = r.detail.field(QStringLiteral("bno"), {0, 20, 45, 12}); // room for two lines
    bno.overflow = band::Overflow::Wrap;
    bno.text = QStringLiteral("Egyéb meghatározott általános tünetek és panaszok kórházi ápolás után utolsószó");
    const band::Document doc = band::layout(r, kPrinted);
    // The first item of the first page is the address label. A point size below 10 shows that it
    // was shrunk.
    EXPECT_LT(doc.pages.at(0).items.at(0).font.pointSize, 10);
    const QString pdf = dir.file(QStringLiteral("hosszu.pdf"));
    ASSERT_TRUE(band::writePdf(doc, pdf));

    const QStringList lines = pdftext::text(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Budapest Kossuth utca 12345 VÉGCÍM"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("utolsószó"))) << all.toStdString();
    // Two lines of the wrapped name: its first word and a later one on a line of their own.
    qsizetype firstLine = -1, laterLine = -1;
    // The later line must hold "utolsószó" without "Egyéb", which shows the text really broke onto
    // a second line.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QStringLiteral("Egyéb")))
            firstLine = i;
        if (lines[i].contains(QStringLiteral("utolsószó")) && !lines[i].contains(QStringLiteral("Egyéb")))
            laterLine = i;
    }
    EXPECT_GE(firstLine, 0) << all.toStdString();
    EXPECT_GT(laterLine, firstLine) << all.toStdString();
    // The PDF's words end where the layout measured them: inside the box.
    for (const Word& w : words(pdf)) {
        if (w.text == QStringLiteral("VÉGCÍM")) {
            // The right edge is the 10 mm margin plus the 50 mm box: 60 × 72 / 25.4 ≈ 170.08 pt,
            // with 0.3 pt allowed for rounding.
            EXPECT_LE(w.right, (10 + 50) * 72 / 25.4 + 0.3);
        }
    }
}

TEST_F(Painting, RepeatedTextsKeepTheWidthOfTheirOwnFont) {
    // The same word in several fonts and alignments, each placed by its own width.
    Report r;
    r.rows = 1;
    r.detail.setHeight(40);
    band::Font bold;
    bold.bold = true;
    band::Font large;
    large.pointSize = 14;
    const QString word = QStringLiteral("Összesen");
    // Three right-aligned boxes of 100 mm: plain, bold and 14 pt. Each must end at 110 mm ≈ 311.8
    // pt whatever its width.
    r.detail.caption({0, 0, 100, 6}, word, band::Align::Right);
    r.detail.caption({0, 8, 100, 6}, word, band::Align::Right, bold);
    r.detail.caption({0, 16, 100, 8}, word, band::Align::Right, large);
    r.detail.caption({0, 26, 100, 6}, word, band::Align::Center);
    r.detail.caption({120, 0, 40, 6}, word);
    const QString pdf = dir.file(QStringLiteral("szelesseg.pdf"));
    ASSERT_TRUE(band::writePdf(band::layout(r, kPrinted), pdf));

    const std::vector<Word> found = words(pdf);
    // Each of the five captions must come back as exactly one word.
    ASSERT_EQ(found.size(), 5u);
    const auto mm = [](double v) { return v * 72 / 25.4; };
    const Word &plain = found[0], &heavy = found[1], &big = found[2], &centred = found[3], &left = found[4];
    for (const Word& w : found)
        EXPECT_EQ(w.text, word);
    for (const Word* w : {&plain, &heavy, &big})
        EXPECT_NEAR(w->right, mm(110), 0.2); // the 10 mm margin plus the box
    // Bold is wider, so it starts at least 1 pt further left. The 14 pt word starts at least
    // another 10 pt further left.
    EXPECT_LT(heavy.left, plain.left - 1);
    EXPECT_LT(big.left, heavy.left - 10);
    EXPECT_NEAR(centred.right - centred.left, plain.right - plain.left, 0.1);
    // The centred box spans 0–100 mm plus the 10 mm margin, so the word's midpoint is at 60 mm ≈
    // 170.1 pt.
    EXPECT_NEAR((centred.left + centred.right) / 2, mm(60), 0.2);
    // The left-aligned box starts at 120 + 10 = 130 mm ≈ 368.5 pt, and the word has the plain
    // word's width.
    EXPECT_NEAR(left.left, mm(130), 0.2);
    EXPECT_NEAR(left.right - left.left, plain.right - plain.left, 0.1);
}

TEST_F(Painting, LandscapePagesAndRefusedFiles) {
    TeamReport team;
    // Landscape swaps the A4 size to 842 x 595 points.
    team.report.page.orientation = band::Orientation::Landscape;
    const QString pdf = dir.file(QStringLiteral("fekvo.pdf"));
    ASSERT_TRUE(band::writePdf(band::layout(team.report, kPrinted), pdf));
    EXPECT_EQ(pdftext::pageSize(pdf).toSize(), QSize(842, 595));

    // A path inside a folder that does not exist must make writePdf return false. An empty
    // Document must return false and leave no file behind.
    EXPECT_FALSE(band::writePdf(band::layout(team.report, kPrinted), dir.file(QStringLiteral("nincs/ilyen.pdf"))));
    const QString empty = dir.file(QStringLiteral("ures.pdf"));
    EXPECT_FALSE(band::writePdf(band::Document{}, empty));
    EXPECT_FALSE(QFileInfo::exists(empty));
}

TEST_F(Painting, ShadedLabelFillsItsBoxOnly) {
    Report r;
    r.rows = 1;
    r.detail.setHeight(10);
    // The box is 20–40 mm across and 0–5 mm down within the band. With the 10 mm margins it covers
    // 30–50 mm by 10–15 mm on the page.
    band::Label& over = r.detail.field(QStringLiteral("kulon"), {20, 0, 20, 5}, band::Align::Right);
    over.background = band::kSilver;
    over.text = QStringLiteral("8");
    const band::Document doc = band::layout(r, kPrinted);

    constexpr double dotsPerMm = 4;
    // At 4 dots per mm, an A4 page is 840 x 1188 pixels.
    QImage image(QSize(210 * 4, 297 * 4), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    band::paintPage(painter, doc.pages.at(0), dotsPerMm);
    painter.end();
    const auto at = [&](double xMm, double yMm) { return image.pixelColor(qRound(xMm * 4), qRound(yMm * 4)); };
    // The first point lies inside the shaded box. The next two lie left-and-below it and right of
    // it, and must stay white.
    EXPECT_EQ(at(31, 10.5), QColor(0xC0, 0xC0, 0xC0)); // margins put the band at 10 mm
    EXPECT_EQ(at(29, 16), QColor(Qt::white));
    EXPECT_EQ(at(51, 12), QColor(Qt::white));
    // The figure itself is drawn at the right end of its box, over the shading.
    const auto darkIn = [&](double fromMm, double toMm) {
        for (int x = qRound(fromMm * 4); x < qRound(toMm * 4); ++x)
            for (int y = 10 * 4; y < 15 * 4; ++y)
                if (image.pixelColor(x, y).value() < 0x60)
                    return true;
        return false;
    };
    // The right-aligned "8" ends near the box's right edge at 50 mm. So dark pixels appear in
    // 46–50 mm and none in 30–45 mm.
    EXPECT_TRUE(darkIn(46, 50));
    EXPECT_FALSE(darkIn(30, 45));
}

TEST_F(Painting, PreviewSavesPdfLaidOutAfresh) {
    TeamReport team;
    const QString pdf = dir.file(QStringLiteral("elonezet.pdf"));
    band::PreviewOptions options;
    options.maximised = true;
    options.pdfName = QStringLiteral("lista.pdf");
    QString suggested;
    // Records the suggested file name and returns the temporary path instead of asking the user.
    options.askPdfPath = [&](QWidget*, const QString& name) {
        suggested = name;
        return pdf;
    };
    bool wasPreview = false, wasMaximised = false;
    // Runs when the preview opens its modal dialog. It finds the save action by its object name
    // and triggers it, which writes the PDF.
    widgettest::onModal([&](QWidget* modal) {
        wasPreview = qobject_cast<QPrintPreviewDialog*>(modal) != nullptr;
        wasMaximised = modal->isMaximized();
        auto* save = modal->findChild<QAction*>(QLatin1String(band::kSavePdfAction));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), QStringLiteral("PDF mentése"));
        save->trigger();
    });
    band::preview(team.report, options);

    EXPECT_TRUE(wasPreview);
    EXPECT_TRUE(wasMaximised);
    EXPECT_EQ(suggested, QStringLiteral("lista.pdf"));
    // At least two starts show that the saved file was laid out again rather than reusing the
    // painted preview.
    EXPECT_GE(team.starts, 2); // painted for the preview, laid out again for the file
    const QStringList pages = pdftext::pages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(simplified(pages[1]).contains(QStringLiteral("Mindösszesen: 40 960")));
}

TEST_F(Painting, PreviewReportsAFileItCannotWrite) {
    TeamReport team;
    ui::ScriptedMessenger messages;
    // While installed, messages go to the scripted messenger so the test can read their texts.
    const ui::Installed<ui::Messenger> installed(messages);
    band::PreviewOptions options;
    // A path in a folder that does not exist makes saving fail, and the preview must report this
    // with its error message.
    options.askPdfPath = [&](QWidget*, const QString&) { return dir.file(QStringLiteral("nincs/ilyen.pdf")); };
    widgettest::onModal(
        [](QWidget* modal) { modal->findChild<QAction*>(QLatin1String(band::kSavePdfAction))->trigger(); });
    band::preview(team.report, options);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Hiba a lefutásban!")});
}

} // namespace
