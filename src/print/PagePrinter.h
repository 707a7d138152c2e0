#pragma once

#include <QString>

class QImage;
class QPrinter;

namespace quillet {

// Puts one image on one page of the system's default printer: what the print-window-image
// command of the design does with the main window's client area.
class PagePrinter {
public:
    // Prints the image at the physical size it has on screen (its dots per metre), at the top
    // left of the page's printable area, shrunk to fit if it is larger. False on every
    // failure: no default printer, a page that could not be started or finished, or a job
    // that the print system did not accept.
    bool PrintImage(const QImage& image) const;

    // Test seam: while set, pages go to this PDF file instead of the default printer.
    void SetPdfOutput(const QString& path) { m_pdfOutput = path; }

private:
    QString m_pdfOutput;
};

} // namespace quillet
