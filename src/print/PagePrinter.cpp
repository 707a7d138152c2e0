#include "print/PagePrinter.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace quillet {

namespace {

const QString kJobTitle = QStringLiteral("Quillet '97");

// How long the print system may take to accept a job before the print counts as failed.
constexpr int kSubmitTimeoutMs = 120000;

double DotsPerInch(int dotsPerMetre)
{
    return dotsPerMetre > 0 ? dotsPerMetre * 0.0254 : 96.0;
}

bool PaintPage(QPrinter& printer, const QImage& image)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the top left of the printable area.
    const QSizeF area(printer.width(), printer.height());
    QSizeF size(image.width() * printer.resolution() / DotsPerInch(image.dotsPerMeterX()),
                image.height() * printer.resolution() / DotsPerInch(image.dotsPerMeterY()));
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area, Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    if (!painter.end())
        return false;
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// Qt's own CUPS engine ignores whether the print system took the job, so the page is
// written as PDF and handed over with lp, whose exit status says whether it was accepted.
bool SubmitJob(const QString& printerName, const QString& pdf, const QString& media)
{
    QStringList args{QStringLiteral("-s"), QStringLiteral("-d"), printerName, QStringLiteral("-t"), kJobTitle};
    if (!media.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("media=") + media;
    args << QStringLiteral("--") << pdf;
    QProcess lp;
    lp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted())
        return false;
    if (!lp.waitForFinished(kSubmitTimeoutMs)) {
        lp.kill();
        lp.waitForFinished();
        return false;
    }
    return lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

} // namespace

bool PagePrinter::PrintImage(const QImage& image) const
{
    if (image.isNull())
        return false;

    if (!m_pdfOutput.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdfOutput);
        printer.setDocName(kJobTitle);
        return PaintPage(printer, image);
    }

    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    // The printer's own paper and margins, kept across the switch to PDF output.
    const QPageLayout layout = printer.pageLayout();
    QTemporaryDir spool;
    if (!spool.isValid())
        return false;
    const QString pdf = spool.filePath(QStringLiteral("page.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(layout);
    printer.setDocName(kJobTitle);
    if (!PaintPage(printer, image))
        return false;
    return SubmitJob(info.printerName(), pdf, layout.pageSize().key());
}

} // namespace quillet
