#include "preview.h"

#include "common/messages.h"
#include "paint.h"
#include "reports/band/fonts.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace band {

namespace {

QString askWithDialog(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF mentése"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
}

} // namespace

void preview(Report& report, const PreviewOptions& options, QWidget* parent) {
    fonts::family(); // a missing report font is reported before the preview opens, not while it paints
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report.page);
    QPrintPreviewDialog dialog(&printer, parent);
    if (!options.title.isEmpty())
        dialog.setWindowTitle(options.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* target) { print(layout(report, printTime()), *target); });

    auto* save = new QAction(QStringLiteral("PDF mentése"), &dialog);
    save->setObjectName(QLatin1String(kSavePdfAction));
    // First on the toolbar, so that a narrow preview never hides it behind the overflow button.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        QAction* first = bar->actions().value(0);
        bar->insertAction(first, save);
        bar->insertSeparator(first);
    } else {
        dialog.addAction(save);
    }
    QObject::connect(save, &QAction::triggered, &dialog, [&report, &options, &dialog] {
        const auto ask = options.askPdfPath ? options.askPdfPath : askWithDialog;
        const QString path = ask(&dialog, options.pdfName);
        if (path.isEmpty())
            return;
        if (!writePdf(layout(report, printTime()), path, options.title))
            ui::error(QStringLiteral("Hiba a lefutásban!"));
    });

    if (options.maximised) {
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    } else if (const QScreen* screen = dialog.screen()) {
        // Wide enough for the whole toolbar, tall enough for most of a page, within the screen.
        const QRect room = screen->availableGeometry();
        const auto* bar = dialog.findChild<QToolBar*>();
        const int width = std::max(dialog.sizeHint().width(), bar ? bar->sizeHint().width() + 40 : 0);
        dialog.resize(std::min(width, room.width()), room.height() * 9 / 10);
    }
    dialog.exec();
}

} // namespace band
