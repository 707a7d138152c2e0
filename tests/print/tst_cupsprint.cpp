// Printing to the default printer of a real CUPS server: scripts/with-cups starts one whose
// default queue writes each job as a PDF file into QUILLET_CUPS_PDF_DIR.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "print/Printing.h"
#include "threed/SSCommand.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Waits up to a minute and returns the standard output. The exit code is set to -1 if the program
// did not start or did not finish in time.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    if (exitCode)
        *exitCode = finished ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Returns bare file names; callers put the folder in front again before they open or remove a
// file.
QStringList printedFiles()
{
    return QDir(qEnvironmentVariable("QUILLET_CUPS_PDF_DIR")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// lpstat lists the unfinished jobs, so blank output means none are left.
bool jobsPending()
{
    return !run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o")})
                .trimmed()
                .isEmpty();
}

// The multiline option lets ^ match at the start of each line of the pdfinfo output. Without a
// Pages line the result is -1, which no page count can equal.
int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class tst_CupsPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUILLET_CUPS_PDF_DIR") || qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            QUILLET_SKIP_OR_FAIL("no private CUPS server with a PDF queue: run through scripts/with-cups (as root)");
    }

    // Runs before each test. Emptying the output folder lets a test count the PDF files as its
    // own.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        for (const QString& name : printedFiles())
            QFile::remove(QDir(qEnvironmentVariable("QUILLET_CUPS_PDF_DIR")).filePath(name));
    }

    void printProducesOnePage()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Printme& printme = w->findChild<Printing*>()->ShowPrintme();
        QTest::mouseClick(printme.SSCommand1, Qt::LeftButton);
        // value(0) yields an empty entry when no box was shown, so the message can be built in the
        // passing case too.
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.value(0).text));
        QVERIFY(printme.isHidden());
        // The queue works on its own time; wait for it to finish the job.
        QTRY_VERIFY_WITH_TIMEOUT(!jobsPending() && printedFiles().size() == 1, 120000);
        const QString pdf = QDir(qEnvironmentVariable("QUILLET_CUPS_PDF_DIR")).filePath(printedFiles().first());
        QCOMPARE(pdfPages(pdf), 1);
    }

    // A queue that takes no jobs fails the print; the window and the hidden bars stay.
    void refusedJobIsAnError()
    {
        int status = 0;
        run(QStringLiteral("cupsreject"), {QStringLiteral("QuilletPDF")}, &status);
        QCOMPARE(status, 0);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Printme& printme = w->findChild<Printing*>()->ShowPrintme();
        QTest::mouseClick(printme.SSCommand1, Qt::LeftButton);
        // Reopens the queue before the first check. A failing check returns from the function at
        // once and would leave the queue refusing the jobs of later tests.
        run(QStringLiteral("cupsaccept"), {QStringLiteral("QuilletPDF")}, &status);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Error printing document."));
        QVERIFY(printme.isVisible());
        QVERIFY(w->Combo1->isHidden());
        // Neither a waiting job nor a finished file may remain from the refused print.
        QVERIFY(!jobsPending());
        QCOMPARE(printedFiles(), QStringList());
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_CupsPrint)
#include "tst_cupsprint.moc"
