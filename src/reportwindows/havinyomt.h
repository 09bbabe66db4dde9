#pragma once

#include "reports/printing/preview.h"

#include <QString>

#include <functional>

class QWidget;
struct Context;

// The monthly summary for the dispatch to the county fund ("Havi összesítő a floppy küldeményhez").
namespace havinyomt {

// Asks the number of order sheets (Tobe; closing it leaves 0), then previews the summary of the sheets
// dispatched in the current period. `status` receives the status bar text; `options` adds to the
// preview's (tests answer the PDF save with a path of their own).
void Havisszestafloppykldemnyhez1Click(Context& ctx, QWidget* parent,
                                       const std::function<void(const QString&)>& status = {},
                                       band::PreviewOptions options = {});

} // namespace havinyomt
