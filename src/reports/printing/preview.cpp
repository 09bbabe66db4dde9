#include "preview.h"

#include "common/messages.h"
#include "paint.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace band {

namespace {

QString askWithDialog(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF mentése"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
}

} // namespace

void preview(Report& report, const PreviewOptions& options, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report.page);
    QPrintPreviewDialog dialog(&printer, parent);
    if (!options.title.isEmpty())
        dialog.setWindowTitle(options.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* target) { print(layout(report, printTime()), *target); });

    auto* save = new QAction(QStringLiteral("PDF mentése"), &dialog);
    save->setObjectName(QLatin1String(kSavePdfAction));
    if (auto* bar = dialog.findChild<QToolBar*>())
        bar->addAction(save);
    else
        dialog.addAction(save);
    QObject::connect(save, &QAction::triggered, &dialog, [&report, &options, &dialog] {
        const auto ask = options.askPdfPath ? options.askPdfPath : askWithDialog;
        const QString path = ask(&dialog, options.pdfName);
        if (path.isEmpty())
            return;
        if (!writePdf(layout(report, printTime()), path, options.title))
            ui::error(QStringLiteral("Hiba a lefutásban!"));
    });

    if (options.maximised)
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

} // namespace band
