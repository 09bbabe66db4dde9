#pragma once

#include "reports/band/report.h"

#include <QString>

#include <functional>

class QWidget;

namespace band {

struct PreviewOptions {
    QString title;          // window title of the preview
    bool maximised = false; // the sheet form's preview fills the screen
    QString pdfName;        // file name offered by "PDF mentése"
    // Asks where to save the PDF; an empty answer saves nothing. Defaults to the platform's save dialog.
    std::function<QString(QWidget* parent, const QString& suggested)> askPdfPath;
};

// Object name of the preview's "PDF mentése" action, for tests.
inline constexpr const char* kSavePdfAction = "pdfMentese";

// Shows the report in a modal print preview with a "PDF mentése" action. The report is laid out afresh
// for every paint (preview, printing, page setup) and for the PDF, so each one starts from its first
// row with its totals reset. A PDF that cannot be written shows "Hiba a lefutásban!".
void preview(Report& report, const PreviewOptions& options = {}, QWidget* parent = nullptr);

} // namespace band
