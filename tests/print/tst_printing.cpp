// The print window and the page it prints, written to a PDF file and read back with poppler.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "app/ToolbarVisibility.h"
#include "print/Bars.h"
#include "print/Printing.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Twips.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Finds the Printing object among the window's children. The result is dereferenced unchecked, so
// the window must already own one.
Printing& printingOf(Quillet& w)
{
    return *w.findChild<Printing*>();
}

// The 12 widgets that a print hides besides the toolbar. Tests compare against the number 12, so a
// change to this list must be carried over there.
QList<QWidget*> barsOf(const Quillet& w)
{
    return {w.Combo1, w.Combo2,   w.Combo3,   w.Combo4,   w.Combo5,   w.Combo6,
            w.Label6, w.SSPanel1, w.SSPanel2, w.SSPanel3, w.SSPanel4, w.Panel};
}

// Toolbar buttons are numbered from 1, not 0, and the tests expect all 19 of them.
QList<QWidget*> toolbarOf(const Quillet& w)
{
    QList<QWidget*> buttons;
    for (int n = 1; n <= 19; ++n)
        buttons << w.ToolbarButton(n);
    return buttons;
}

// Returns names instead of a count, so a failed comparison tells which widget is wrong. isHidden()
// looks at the widget's own state: one that is out of sight only because its parent is hidden is
// not listed.
QStringList hiddenOf(const QList<QWidget*>& widgets)
{
    QStringList hidden;
    for (QWidget* widget : widgets)
        if (widget->isHidden())
            hidden << widget->objectName();
    return hidden;
}

// A program that does not start, takes over a minute or ends with an error gives an empty string,
// the same as one that prints nothing.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Gives -1 when pdfinfo fails, as it does for a missing file, so a comparison with 1 also proves
// that the PDF exists and can be read.
int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// With -singlefile, pdftoppm writes one page and adds only ".png" to the prefix, so the picture
// lands next to the PDF. If that fails the image is null, which callers must check. RGB32 lets
// boxOf read the rows as QRgb values.
QImage renderPage(const QString& pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels close to a colour.
QRect boxOf(const QImage& image, QColor colour)
{
    // Starts as a null rectangle, which uniting ignores, so the first match sets the box and no
    // match returns QRect(). A channel may be off by up to 23: for pure green, (20, 235, 20) still
    // matches. A single stray match stretches the box, so the colour must not occur elsewhere in
    // the picture.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qAbs(qRed(p) - colour.red()) < 24 && qAbs(qGreen(p) - colour.green()) < 24 &&
                qAbs(qBlue(p) - colour.blue()) < 24)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The share of a region's pixels that are dark: the letters on a light editor box.
double inkOf(const QImage& image, QRect region)
{
    // Pure green has a grey value of 127 and so stays above the threshold of 96, while black
    // letters at 0 fall below it. The region must lie inside the image. An empty one skips the
    // loops and gives 0 without dividing.
    int dark = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    return region.isEmpty() ? 0 : double(dark) / (region.width() * region.height());
}

// Mean difference per channel between a region of the page and the same region of a
// client-area picture, the page being the picture scaled and moved.
double difference(const QImage& page, QPointF origin, double scale, const QImage& picture, QRect region)
{
    double sum = 0;
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            // Maps the centre of a picture pixel to the page. With origin (10, 20) and scale 0.5,
            // pixel (100, 40) goes to (60.25, 40.25), which rounds to (60, 40).
            const QPoint at = (origin + QPointF(x + 0.5, y + 0.5) * scale).toPoint();
            // A real mean cannot exceed 255, so 1000 marks a region that falls off the page. The
            // caller's limits then fail: 1000 is not below 8, and 1000 * 3 is not below 1000.
            if (!page.rect().contains(at))
                return 1000;
            const QRgb a = page.pixel(at);
            const QRgb b = picture.pixel(x, y);
            sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            count += 3;
        }
    }
    // An empty region gives 0. For a bar that fails the caller's check, because 0 * 3 < 0 is
    // false.
    return count ? sum / count : 0;
}

// Takes the picture with or without the bars, then shows everything again in both cases. Anything
// the caller had hidden before comes back too, so call it before hiding widgets that are meant to
// stay hidden.
QImage clientPicture(Quillet& w, bool bars)
{
    if (!bars) {
        HideBars(w);
        HideToolbarButtons(w);
    }
    const QImage picture = w.client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ShowBars(w);
    ShowToolbarButtons(w);
    return picture;
}

} // namespace

// The tests use the real window and its real buttons, with message boxes answered by script and
// the page sent to a PDF file. Process-wide settings point into m_dir, which lives as long as the
// test object, while m_home is replaced before each test so that no PDF is left over from the one
// before.
class tst_Printing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // No print system answers here, so the default printer is missing for certain.
        qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath(QStringLiteral("no-cupsd.sock"))));
        // CUPS also reads a user's default printer from a file in the home folder, so that folder
        // is moved to an empty one.
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // CUPS programs take a default printer from either of these two variables, which would
        // spoil the "no default printer" row.
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }

    void init() { m_home = std::make_unique<TempHome>(); }

    void windowTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Places are given in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so a left
        // edge of 1080 lies at pixel 72.
        QTest::addColumn<QRect>("place");
        // clang-format off
        QTest::newRow("Label1") << "Label1" << "Printer is default" << TwipsRect(1080, 360, 1455, 255);
        QTest::newRow("Label2") << "Label2" << "Number of copies is default" << TwipsRect(840, 720, 2055, 255);
        QTest::newRow("Label3") << "Label3" << "Starting/ending pages are default" << TwipsRect(480, 1080, 2775, 255);
        QTest::newRow("printer Change") << "SSCommand2" << "Change" << TwipsRect(3120, 240, 735, 375);
        QTest::newRow("copies Change") << "SSCommand3" << "Change" << TwipsRect(3120, 600, 735, 375);
        QTest::newRow("pages Change") << "SSCommand4" << "Change" << TwipsRect(3120, 960, 735, 375);
        QTest::newRow("Help") << "SSCommand6" << "Help" << TwipsRect(3960, 480, 855, 615);
        QTest::newRow("Cancel") << "SSCommand5" << "Cancel" << TwipsRect(120, 2640, 1695, 855);
        QTest::newRow("Print") << "SSCommand1" << "Print" << TwipsRect(3000, 2640, 1935, 855);
        // clang-format on
    }

    void windowTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, place);
        auto w = startEditor();
        Printme& printme = printingOf(*w).ShowPrintme();
        QCOMPARE(printme.windowTitle(), QStringLiteral("Quillet '97 - Print"));
        QWidget* control = printme.findChild<QWidget*>(name);
        QVERIFY(control);
        // Labels and buttons give their text through different calls. Whatever is not a QLabel is
        // taken to be an SSCommand without a check, so a new row must name one of the two.
        if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<SSCommand*>(control)->Caption(), text);
        QCOMPARE(control->geometry(), place);
    }

    // Every way in opens the one window; in Question mode the Print button explains itself.
    void entryPoints_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("questionMode");
        // clang-format off
        QTest::newRow("Print button") << "button" << false;
        QTest::newRow("File > Print") << "menu" << false;
        QTest::newRow("Print button, Question mode") << "button" << true;
        QTest::newRow("File > Print, Question mode") << "menu" << true;
        // clang-format on
    }

    void entryPoints()
    {
        QFETCH(QString, entry);
        QFETCH(bool, questionMode);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        // Loads the window once and hides it, so the entry under test has to bring back this same
        // object and not make a second one.
        Printme& first = printingOf(*w).ShowPrintme();
        first.hide();
        if (questionMode)
            w->SetMousePointer(Quillet::PointerQuestion);
        if (entry == u"button")
            Q_EMIT w->SSCommand13->Click();
        else
            w->mnuFilePrint->trigger();
        // Compares addresses. This holds in Question mode too, where the window stays loaded but
        // hidden.
        QCOMPARE(printingOf(*w).LoadedPrintme(), &first);
        QCOMPARE(first.isVisible(), !questionMode);
        if (questionMode) {
            QCOMPARE(boxes.asked.size(), 1);
            QCOMPARE(boxes.asked[0].text, QStringLiteral("Click on this icon to print the entire present document."));
            QCOMPARE(boxes.asked[0].style, 40);
            QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Question mode"));
            // Explaining a button does not end Question mode; the pointer stays as it was.
            QCOMPARE(w->MousePointer(), int(Quillet::PointerQuestion));
        } else {
            QVERIFY(boxes.asked.isEmpty());
        }
    }

    // Change does nothing, Help only answers, Cancel hides; none of them prints.
    void buttonsOtherThanPrint_data()
    {
        QTest::addColumn<QString>("button");
        // An empty message means that the button must not show a box at all.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("staysOpen");
        // clang-format off
        QTest::newRow("printer Change") << "SSCommand2" << QString() << true;
        QTest::newRow("copies Change") << "SSCommand3" << QString() << true;
        QTest::newRow("pages Change") << "SSCommand4" << QString() << true;
        QTest::newRow("Help") << "SSCommand6"
                              << "Options cannot be changed from within Quillet '97. Please use Control Panel."
                              << true;
        QTest::newRow("Cancel") << "SSCommand5" << QString() << false;
        // clang-format on
    }

    void buttonsOtherThanPrint()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(bool, staysOpen);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        const QString pdf = m_home->path(QStringLiteral("page.pdf"));
        // With an output file set, a print started by mistake would leave page.pdf behind, so its
        // absence below shows that nothing was printed.
        printingOf(*w).Pages().SetPdfOutput(pdf);
        Printme& printme = printingOf(*w).ShowPrintme();
        QTest::mouseClick(printme.findChild<SSCommand*>(button), Qt::LeftButton);
        QCOMPARE(printme.isVisible(), staysOpen);
        if (message.isEmpty()) {
            QVERIFY(boxes.asked.isEmpty());
        } else {
            QCOMPARE(boxes.asked.size(), 1);
            QCOMPARE(boxes.asked[0].text, message);
            QCOMPARE(boxes.asked[0].style, 40);
            QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        }
        QVERIFY(!QFile::exists(pdf));
        // A print begins by hiding the bars and buttons, so finding none hidden shows that it was
        // not even started.
        QCOMPARE(hiddenOf(barsOf(*w)), QStringList());
        QCOMPARE(hiddenOf(toolbarOf(*w)), QStringList());
    }

    // The page is the client area as the window shows it with every bar hidden.
    void pageShowsEditorWithoutBars()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        // Large enough for every control at its place.
        w->resize(800, 600);
        // A picture of the client area is cut off at its edge, so a control outside it could not
        // be compared.
        QVERIFY(w->client()->rect().contains(w->Panel->geometry()));
        const QColor editorColour(0, 255, 0);
        // Green fills the middle byte, so this number means the same colour whether red or blue
        // comes first.
        w->Text1->SetBackColor(0x00FF00);
        // Both pictures are taken before the print. The first call shows the bars again when it is
        // done, so the second starts with everything in view.
        const QImage without = clientPicture(*w, false);
        const QImage with = clientPicture(*w, true);
        const QString pdf = m_home->path(QStringLiteral("page.pdf"));
        printingOf(*w).Pages().SetPdfOutput(pdf);
        QTest::mouseClick(printingOf(*w).ShowPrintme().SSCommand1, Qt::LeftButton);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.value(0).text));
        QCOMPARE(pdfPages(pdf), 1);

        // The resolution only decides how fine the page picture is. The scale used for comparing
        // is measured from the editor box below.
        const QImage page = renderPage(pdf, w->client()->logicalDpiX());
        QVERIFY2(!page.isNull(), "pdftoppm (poppler-utils) rendered nothing");
        // The editor box locates the picture on the page: its place and size give offset and scale.
        const QRect onScreen = boxOf(without, editorColour);
        const QRect onPage = boxOf(page, editorColour);
        // A box over 100 pixels wide keeps a one-pixel error in its edges below one percent of the
        // scale, and rules out dividing by zero.
        QVERIFY(onScreen.width() > 100 && onPage.width() > 100);
        const double scale = double(onPage.width()) / onScreen.width();
        QVERIFY2(qAbs(double(onPage.height()) / onScreen.height() - scale) < 0.02, "the picture is distorted");
        // Example: a box 400 wide at x 20 on screen and 300 wide at x 115 on the page gives scale
        // 0.75 and origin 115 - 20 * 0.75 = 100.
        const QPointF origin = QPointF(onPage.topLeft()) - QPointF(onScreen.topLeft()) * scale;

        QWidgetList regions{w->Text1};
        // geometry() is relative to the parent, so only direct children of the client area share
        // the coordinates of the pictures.
        for (QWidget* bar : barsOf(*w) + toolbarOf(*w))
            if (bar != w->SSCommand14 && bar->parentWidget() == w->client())
                regions << bar;
        for (QWidget* region : regions) {
            // Cuts off what lies outside the client area, then drops two pixels on each side,
            // where rounding and blur would mix in the surroundings.
            const QRect r = region->geometry().intersected(w->client()->rect()).adjusted(2, 2, -2, -2);
            const double toWithout = difference(page, origin, scale, without, r);
            // Measured against both pictures because blur differs from place to place. With 5
            // against the picture without bars, a bar's region must differ by more than 15 from
            // the picture with them.
            const double toWith = difference(page, origin, scale, with, r);
            const QByteArray why = region->objectName().toLatin1() + " differs from the window without bars by " +
                                   QByteArray::number(toWithout) + ", from the window with bars by " +
                                   QByteArray::number(toWith);
            // Scaling blurs the detail of the background picture a little; a bar drawn on the
            // page would differ several times more.
            if (region == w->Text1)
                QVERIFY2(toWithout < 8, why.constData());
            else
                QVERIFY2(toWithout * 3 < toWith, why.constData());
        }
    }

    // The page follows the editor box: only the lines in view, and nothing of it once the
    // document is closed.
    void pageFollowsTheEditor_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("long document scrolled to its end") << false;
        QTest::newRow("no document open") << true;
    }

    void pageFollowsTheEditor()
    {
        QFETCH(bool, closed);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->resize(800, 600);
        const QColor editorColour(0, 255, 0);
        w->Text1->SetBackColor(0x00FF00);
        // Blank lines fill the first screens; dense lines end the document.
        w->Text1->SetText(QString(300, u'\n') + QString(QString(60, u'W') + u'\n').repeated(100));
        const QImage top = clientPicture(*w, false);
        if (closed) {
            // The answer has to be ready beforehand, because the box is answered while trigger()
            // is still running.
            boxes.answer(MsgResult::No);
            w->mnuFileClose->trigger();
            // Forgets the boxes shown while closing, so the check after the print sees only those
            // of the print.
            boxes.asked.clear();
        } else {
            w->Text1->verticalScrollBar()->setValue(w->Text1->verticalScrollBar()->maximum());
        }
        // Taken after scrolling or closing: this is the state that the page must match.
        const QImage shown = clientPicture(*w, false);
        const QString pdf = m_home->path(QStringLiteral("page.pdf"));
        printingOf(*w).Pages().SetPdfOutput(pdf);
        QTest::mouseClick(printingOf(*w).ShowPrintme().SSCommand1, Qt::LeftButton);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.value(0).text));
        const QImage page = renderPage(pdf, w->client()->logicalDpiX());
        QVERIFY2(!page.isNull(), "pdftoppm (poppler-utils) rendered nothing");
        if (closed) {
            QVERIFY(w->Text1->isHidden());
            QCOMPARE(boxOf(page, editorColour), QRect());
            // The background is there all the same.
            QVERIFY(boxOf(page, QColor(192, 192, 192)).width() > 100);
            return;
        }
        // The scaled page blurs the letters, so the share of dark pixels in the editor box tells
        // which lines it holds.
        const QRect onScreen = boxOf(shown, editorColour);
        const QRect onPage = boxOf(page, editorColour);
        QVERIFY(onScreen.width() > 100 && onPage.width() > 100);
        const double inkShown = inkOf(shown, onScreen);
        const double inkOnPage = inkOf(page, onPage);
        // Confirms that the two views differ clearly before the page is judged. Without that, a
        // page printed from the top of the document could pass.
        QVERIFY2(inkOf(top, onScreen) < 0.001 && inkShown > 0.05, "the document is not as the test made it");
        // Allows a third either way: with a share of 0.09 in view, the page may have between 0.06
        // and 0.12. A page showing the empty top would be off by the whole 0.09.
        QVERIFY2(qAbs(inkOnPage - inkShown) < inkShown / 3,
                 qPrintable(QStringLiteral("dark share on the page %1, in view %2").arg(inkOnPage).arg(inkShown)));
    }

    // After a print every bar and button is back, also those hidden before it.
    void everythingShownAfterPrint_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("all shown") << "";
        QTest::newRow("toolbar hidden") << "toolbar";
        QTest::newRow("status panels hidden") << "panels";
        QTest::newRow("bars left hidden by a failed print") << "failed print";
    }

    void everythingShownAfterPrint()
    {
        QFETCH(QString, before);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Printme& printme = printingOf(*w).ShowPrintme();
        if (before == u"toolbar") {
            w->mnuOptionsHide->trigger();
            // Makes sure the buttons really are hidden first; otherwise finding them shown after
            // the print would prove nothing.
            QCOMPARE(hiddenOf(toolbarOf(*w)).size(), 19);
        } else if (before == u"panels") {
            w->SSPanel2->hide();
            w->SSPanel4->hide();
        } else if (before == u"failed print") {
            // The folder "missing" does not exist, so writing the page fails after the bars have
            // been hidden, and they stay hidden.
            printingOf(*w).Pages().SetPdfOutput(m_home->path(QStringLiteral("missing/page.pdf")));
            QTest::mouseClick(printme.SSCommand1, Qt::LeftButton);
            QCOMPARE(hiddenOf(barsOf(*w)).size(), 12);
            // Drops the error box of the failed print, as the check after the second print expects
            // none. The print window is still open, so its button can be clicked again.
            boxes.asked.clear();
        }
        const QString pdf = m_home->path(QStringLiteral("page.pdf"));
        // Replaces the path that cannot be written, so the second print can succeed.
        printingOf(*w).Pages().SetPdfOutput(pdf);
        QTest::mouseClick(printme.SSCommand1, Qt::LeftButton);
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(hiddenOf(barsOf(*w)), QStringList());
        QCOMPARE(hiddenOf(toolbarOf(*w)), QStringList());
        QVERIFY(printme.isHidden());
        QCOMPARE(pdfPages(pdf), 1);
    }

    // A print that cannot start or has nowhere to go is an error, and the steps after it stay undone.
    void failedPrint_data()
    {
        QTest::addColumn<QString>("output");
        // An empty output leaves the PDF path unset, so the print looks for a default printer, and
        // initTestCase has made sure there is none.
        QTest::newRow("no default printer") << "";
        QTest::newRow("page cannot be written") << "missing/page.pdf";
    }

    void failedPrint()
    {
        QFETCH(QString, output);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        if (!output.isEmpty())
            printingOf(*w).Pages().SetPdfOutput(m_home->path(output));
        Printme& printme = printingOf(*w).ShowPrintme();
        QTest::mouseClick(printme.SSCommand1, Qt::LeftButton);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Error printing document."));
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        // Hiding comes before printing and is not undone when printing fails, so all 12 bars and
        // 19 buttons are still hidden here.
        QCOMPARE(hiddenOf(barsOf(*w)).size(), 12);
        QCOMPARE(hiddenOf(toolbarOf(*w)).size(), 19);
        // The print window is hidden only after a print that worked, so the user can try again
        // from it.
        QVERIFY(printme.isVisible());
        QVERIFY(w->Text1->isVisible());
        QCOMPARE(QDir(m_home->dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());

        // Show toolbar brings the buttons back; the bars wait for a print that works.
        w->mnuOptionsShow->trigger();
        QCOMPARE(hiddenOf(toolbarOf(*w)), QStringList());
        QCOMPARE(hiddenOf(barsOf(*w)).size(), 12);
    }

private:
    // HOME and CUPS_SERVER point into this folder for the whole run, so it must outlive all the
    // tests and cannot be made anew in init().
    QTemporaryDir m_dir;
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_Printing)
#include "tst_printing.moc"
