// Markup inserted at the caret through the five small windows and the menu.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

using Edits = QList<QPair<QString, QString>>; // box name, text typed into it

// Looks an action up by object name, which lets the data tables name menu items as plain strings.
// An unknown name gives null.
QAction* menuItem(Quillet& w, const QString& name)
{
    return w.findChild<QAction*>(name);
}

// Runs a command as a user does: the menu item, then (when it opens a window) the texts
// typed into its boxes and a click on its button.
void runCommand(Quillet& w, const QString& item, const QString& window, const Edits& edits, const QString& button)
{
    menuItem(w, item)->trigger();
    // The paragraph and line items have no window: they insert as soon as they are triggered, so
    // there is nothing to fill in or click.
    if (window.isEmpty())
        return;
    auto* win = w.findChild<QWidget*>(window);
    // A failed check in here returns from this helper, not from the test that called it; the
    // caller then goes on to its own checks.
    QVERIFY(win && win->isVisible());
    for (const auto& [box, text] : edits) {
        auto* edit = win->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        // The box opens with a start text or the last one typed, and keyClicks adds to what is
        // there. For an empty text this clear is the whole edit.
        edit->clear();
        QTest::keyClicks(edit, text);
        // Makes sure that the box took every key, so that a wrong markup later on points to the
        // command and not to the typing.
        QCOMPARE(edit->text(), text);
    }
    auto* b = win->findChild<SSCommand*>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A window that deletes itself on closing does so through a DeferredDelete event, which waits for
// an event loop. Naming that event type delivers it at once, and the null receiver covers all
// objects.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The tables give menu items, windows, boxes and buttons by object name, so one test body serves
// the five windows. Renaming any of these objects in the program breaks the rows that use it.
class tst_Markup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertsAtTheCaret_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        // An empty list leaves the boxes as the window opened them, so such a row also checks the
        // start texts.
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("markup");

        const QString head = QStringLiteral("mnuInternetHead");
        const QString hyper = QStringLiteral("mnuInternetHyper");
        const QString target = QStringLiteral("mnuInternetTarget");
        const QString img = QStringLiteral("mnuInternetImg");
        const QString back = QStringLiteral("mnuInternetBack");
        const auto t = [](const char* s) { return QString::fromUtf8(s); };
        // Shortens the rows that fill in a single box. With an empty QString it empties the box,
        // which is not the same as Edits{}, where the start text stays.
        const auto type = [](const char* box, const QString& text) { return Edits{{QLatin1String(box), text}}; };

        QTest::newRow("large header") << head << t("Header") << Edits{} << t("SSCommand1") << t("<H1>Example</H1>");
        QTest::newRow("medium header") << head << t("Header") << Edits{} << t("SSCommand2") << t("<H2>Example</H2>");
        QTest::newRow("small header") << head << t("Header") << Edits{} << t("SSCommand3") << t("<H3>Example</H3>");
        QTest::newRow("empty header") << head << t("Header") << type("Text1", QString()) << t("SSCommand1")
                                      << t("<H1></H1>");
        // The typed text goes in unchanged: &, quotes and tags are not turned into entities.
        QTest::newRow("header markup as typed") << head << t("Header") << type("Text1", t("Tom & \"Jerry\" <i>x</i>"))
                                                << t("SSCommand3") << t("<H3>Tom & \"Jerry\" <i>x</i></H3>");
        QTest::newRow("external link") << hyper << t("Link") << Edits{} << t("SSCommand1")
                                       << t("<a href=\"https://www.example.org/\">Example</a>");
        // Text1 is the address and Text2 the caption. The blanks inside the address and around the
        // caption must be kept.
        QTest::newRow("external link typed")
            << hyper << t("Link")
            << Edits{{t("Text1"), t("http://www.example.com/a b.htm")}, {t("Text2"), t(" Our page ")}}
            << t("SSCommand1") << t("<a href=\"http://www.example.com/a b.htm\"> Our page </a>");
        QTest::newRow("external link empty") << hyper << t("Link") << Edits{{t("Text1"), {}}, {t("Text2"), {}}}
                                             << t("SSCommand1") << t("<a href=\"\"></a>");
        // The second button makes a link within the page: it puts # before the address. The
        // caption box is not touched, so its start text "Example" appears.
        QTest::newRow("internal link") << hyper << t("Link") << type("Text1", t("top")) << t("SSCommand2")
                                       << t("<a href=\"#top\">Example</a>");
        // The # is added without looking at the text, so a typed "#top" comes out with two.
        QTest::newRow("internal link with its own #")
            << hyper << t("Link") << type("Text1", t("#top")) << t("SSCommand2") << t("<a href=\"##top\">Example</a>");
        QTest::newRow("target") << target << t("Inserttrg") << Edits{} << t("SSCommand1")
                                << t("<a name=\"Example\"></a>");
        QTest::newRow("empty target") << target << t("Inserttrg") << type("Text1", QString()) << t("SSCommand1")
                                      << t("<a name=\"\"></a>");
        QTest::newRow("image") << img << t("Insertimg") << Edits{} << t("SSCommand1")
                               << t("<img src=\"file:///C:/Temp/Example.Jpg\">");
        QTest::newRow("empty image") << img << t("Insertimg") << type("Text1", QString()) << t("SSCommand1")
                                     << t("<img src=\"file:///\">");
        // The doubled backslashes are C++ escapes. One backslash is typed and one is expected
        // back, not turned into a slash.
        QTest::newRow("image with backslashes") << img << t("Insertimg") << type("Text1", t("C:\\Pictures\\Cat.Gif"))
                                                << t("SSCommand1") << t("<img src=\"file:///C:\\Pictures\\Cat.Gif\">");
        QTest::newRow("background") << back << t("Backgrnd") << Edits{} << t("SSCommand1")
                                    << t("<body background=\"file:///C:/Temp/Example.Jpg\">");
        QTest::newRow("background with backslashes")
            << back << t("Backgrnd") << type("Text1", t("D:\\Web\\Sky.Jpg")) << t("SSCommand1")
            << t("<body background=\"file:///D:\\Web\\Sky.Jpg\">");
        // The empty window name tells runCommand to stop after the menu item; the button name is
        // then not used.
        QTest::newRow("paragraph") << t("mnuInternetPara") << QString() << Edits{} << QString() << t("<p>");
        QTest::newRow("line") << t("mnuInternetLine") << QString() << Edits{} << QString() << t("<hr align=center>");
    }

    void insertsAtTheCaret()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        // The alias is needed here: QFETCH is a macro, and the comma in QPair<QString, QString>
        // would split its argument.
        QFETCH(Edits, edits);
        QFETCH(QString, button);
        QFETCH(QString, markup);

        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("before|after"));
        // Setting the text has marked the document changed; with the marker cleared, the check
        // below can see the command set it.
        w->SetModified(false);
        // "before|" has seven characters, so the caret stands right behind the bar and both parts
        // must stay as they are.
        w->Text1->SetSelStart(7);
        // Gives the clipboard a known text, so that the check below can tell that the command took
        // it away.
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user had"));

        runCommand(*w, item, window, edits, button);

        const QString expected = QStringLiteral("before|") + markup + QStringLiteral("after");
        QCOMPARE(w->Text1->Text(), expected);
        // The caret ends behind the markup with nothing selected, so further typing follows it.
        // For "<p>" that is 7 + 3 = 10.
        QCOMPARE(w->Text1->SelStart(), 7 + markup.size());
        QCOMPARE(w->Text1->SelLength(), 0);
        QVERIFY(w->Modified());
        // The panel shows the length divided by 6 in whole numbers. With "<p>" the text has 12 + 3
        // = 15 characters, and 15 / 6 gives 2.
        QCOMPARE(w->SSPanel4->Caption(), QString::number(expected.size() / 6));
        // The staging box keeps the last markup; the clipboard carried it and lost what it had.
        QCOMPARE(w->Text2->Text(), markup);
        // This is the Text2 of the editor, not the caption box of the same name in the Link
        // window.
        QVERIFY(!w->Text2->isVisible());
        const bool paragraph = item == QLatin1String("mnuInternetPara");
        // The paragraph item leaves its markup on the clipboard, while the other commands leave
        // the clipboard empty.
        QCOMPARE(QGuiApplication::clipboard()->text(), paragraph ? QStringLiteral("<p>") : QString());
        if (!window.isEmpty())
            QVERIFY(!w->findChild<QWidget*>(window)->isVisible());
    }

    void replacesTheSelection_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("markup");
        // One row for each way in: through a window with its button, and straight from the menu.
        QTest::newRow("from a window") << QStringLiteral("mnuInternetHead") << QStringLiteral("Header")
                                       << QStringLiteral("SSCommand2") << QStringLiteral("<H2>Example</H2>");
        QTest::newRow("from the menu") << QStringLiteral("mnuInternetLine") << QString() << QString()
                                       << QStringLiteral("<hr align=center>");
    }

    void replacesTheSelection()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, markup);
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("one\r\ntwo\r\nthree"));
        w->Text1->SetSelStart(3);
        w->Text1->SetSelLength(7); // CR LF, "two", CR LF
        // No box is edited, so the header row uses the start text "Example".
        runCommand(*w, item, window, {}, button);
        QCOMPARE(w->Text1->Text(), QStringLiteral("one") + markup + QStringLiteral("three"));
        // The position counts from where the selection began: for the 16 characters of
        // "<H2>Example</H2>" it is 3 + 16 = 19.
        QCOMPARE(w->Text1->SelStart(), 3 + markup.size());
    }

    void windowsKeepTheirTextsUntilTheCloseBox_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("markup"); // with "mine" typed into the box

        QTest::newRow("Header") << "mnuInternetHead"
                                << "Header"
                                << "Quillet '97 - Insert HTML header"
                                << "Text1"
                                << "Example"
                                << "SSCommand1"
                                << "<H1>mine</H1>";
        // The Link window has two boxes and so two rows. This one types the address and uses the
        // button for links within the page, with the caption left at its start text.
        QTest::newRow("Link address") << "mnuInternetHyper"
                                      << "Link"
                                      << "Quillet '97 - Insert hypertext link"
                                      << "Text1"
                                      << "https://www.example.org/"
                                      << "SSCommand2"
                                      << "<a href=\"#mine\">Example</a>";
        // Here the caption is typed and the address keeps its start text, which must then appear
        // in the markup.
        QTest::newRow("Link caption") << "mnuInternetHyper"
                                      << "Link"
                                      << "Quillet '97 - Insert hypertext link"
                                      << "Text2"
                                      << "Example"
                                      << "SSCommand1"
                                      << "<a href=\"https://www.example.org/\">mine</a>";
        QTest::newRow("Inserttrg") << "mnuInternetTarget"
                                   << "Inserttrg"
                                   << "Quillet '97 - Insert hypertext target"
                                   << "Text1"
                                   << "Example"
                                   << "SSCommand1"
                                   << "<a name=\"mine\"></a>";
        QTest::newRow("Insertimg") << "mnuInternetImg"
                                   << "Insertimg"
                                   << "Quillet '97 - Insert HTML image"
                                   << "Text1"
                                   << "C:/Temp/Example.Jpg"
                                   << "SSCommand1"
                                   << "<img src=\"file:///mine\">";
        QTest::newRow("Backgrnd") << "mnuInternetBack"
                                  << "Backgrnd"
                                  << "Quillet '97 - Insert HTML background"
                                  << "Text1"
                                  << "C:/Temp/Example.Jpg"
                                  << "SSCommand1"
                                  << "<body background=\"file:///mine\">";
    }

    void windowsKeepTheirTextsUntilTheCloseBox()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QString, box);
        QFETCH(QString, startText);
        QFETCH(QString, button);
        QFETCH(QString, markup);

        auto w = startEditor();
        menuItem(*w, item)->trigger();
        // The QPointer becomes null when the window is destroyed; a plain pointer could not show
        // that further down.
        QPointer<QWidget> first = w->findChild<QWidget*>(window);
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), caption);
        QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(first->findChild<QLineEdit*>(box)->text(), startText);

        // Shown again while open: the same window, brought to the front.
        menuItem(*w, item)->trigger();
        QCOMPARE(w->findChildren<QWidget*>(window).size(), 1);

        // Twice in a row: the button hides the window, the menu shows it with the last texts.
        runCommand(*w, item, window, {{box, QStringLiteral("mine")}}, button);
        QVERIFY(!first->isVisible());
        menuItem(*w, item)->trigger();
        // The same object comes back, which is why the typed text is still there.
        QCOMPARE(w->findChild<QWidget*>(window), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(first->findChild<QLineEdit*>(box)->text(), QStringLiteral("mine"));
        QTest::mouseClick(first->findChild<SSCommand*>(button), Qt::LeftButton);
        // The document began empty and the first insertion left the caret behind its markup, so
        // the second one follows directly.
        QCOMPARE(w->Text1->Text(), markup + markup);

        // The close box discards the window; the next showing has the start texts again.
        menuItem(*w, item)->trigger();
        first->close();
        // The deletion is only queued by the close, and the test runs no event loop here that
        // would carry it out.
        flushDeletes();
        QVERIFY(first.isNull());
        menuItem(*w, item)->trigger();
        // A new window may be given the address of the old one, so the start text, not the
        // pointer, shows that it was built afresh.
        auto* again = w->findChild<QWidget*>(window);
        QVERIFY(again && again->isVisible());
        QCOMPARE(again->findChild<QLineEdit*>(box)->text(), startText);
    }

    void windowTexts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("centred");

        // Texts used by more than one row are kept once, so those rows expect exactly the same
        // wording.
        const QString help = QStringLiteral("For more help, please refer to Help.Doc.");
        const QString imagePrompt =
            QStringLiteral("Please insert the name and path of your image here (example: C:/Temp/Example.Jpg):");
        QTest::newRow("Header prompt") << "mnuInternetHead"
                                       << "Header"
                                       << "Label1"
                                       << "Please enter the caption of the header:" << true;
        QTest::newRow("Header help") << "mnuInternetHead"
                                     << "Header"
                                     << "Label2" << help << true;
        // The one label in the table that is not centred.
        QTest::newRow("Link caption prompt") << "mnuInternetHyper"
                                             << "Link"
                                             << "Label3"
                                             << "Please enter the caption / title of the link:" << false;
        QTest::newRow("Link help") << "mnuInternetHyper"
                                   << "Link"
                                   << "Label2" << help << true;
        QTest::newRow("Inserttrg prompt") << "mnuInternetTarget"
                                          << "Inserttrg"
                                          << "Label1"
                                          << "Please enter the name of your hypertext target:" << true;
        // The label numbers differ between windows: here the prompt is Label2 and the help Label1,
        // while in Header it is the other way round.
        QTest::newRow("Insertimg prompt") << "mnuInternetImg"
                                          << "Insertimg"
                                          << "Label2" << imagePrompt << true;
        QTest::newRow("Insertimg help") << "mnuInternetImg"
                                        << "Insertimg"
                                        << "Label1"
                                        << "For more help, please refer to Helo.Doc." << true;
        QTest::newRow("Backgrnd prompt") << "mnuInternetBack"
                                         << "Backgrnd"
                                         << "Label1" << imagePrompt << true;
    }

    void windowTexts()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(bool, centred);
        auto w = startEditor();
        menuItem(*w, item)->trigger();
        // The search starts from the window because the editor has a Label1 of its own. The window
        // must already exist, so the menu item is triggered first.
        auto* l = w->findChild<QWidget*>(window)->findChild<QLabel*>(label);
        QVERIFY(l);
        QCOMPARE(l->text(), text);
        // Tests the horizontal flag alone, so the vertical alignment of a label does not matter.
        QCOMPARE(bool(l->alignment() & Qt::AlignHCenter), centred);
    }
};

// The moc file included after this is needed because the Q_OBJECT class is declared in a .cpp and
// not in a header.
QTEST_MAIN(tst_Markup)
#include "tst_markup.moc"
