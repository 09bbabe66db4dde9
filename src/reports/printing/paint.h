#pragma once

#include "reports/band/layout.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

// The paint stage: draws laid-out pages onto any paged device (printer, print preview, PDF file).
// Texts are drawn as the layout fitted them into their boxes (lines and size), in the report font.
namespace band {

// Paints one page; the device's origin is the paper's top-left corner (full-page mode).
void paintPage(QPainter& painter, const Page& page, double dotsPerMm);

// Paints every page onto a device that `painter` is active on, starting a new page between pages.
void paintDocument(QPainter& painter, QPagedPaintDevice& device, const Document& doc);

// A4, full page (no printer margins: the report keeps its own) in the document's orientation.
void setUpPrinter(QPrinter& printer, const PageSetup& page);

// Paints the document onto the printer; false when the printer cannot be started.
bool print(const Document& doc, QPrinter& printer);

// Writes the document as a PDF file; false when it has no pages or the file cannot be written.
bool writePdf(const Document& doc, const QString& path, const QString& title = {});

} // namespace band
