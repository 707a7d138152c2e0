// The message viewer and the attachment list, on a scripted mail system.
#include "MailWindowFixture.h"

#include "mail/Form2.h"
#include "mail/Form3.h"
#include "mail/MAPIMessages.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Grid.h"

#include <QListWidget>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Selects a single row by setting both ends of the selection to it, then presses the show button.
// Messages start at row 1, so after deliverThree row 2 is "m2". The result is dereferenced
// unchecked: the click must have left a viewer loaded, which holds even for a refused message once
// an earlier one was opened.
Form2& open(Form1& f, int row)
{
    f.Grid1->SetSelStartRow(row);
    f.Grid1->SetSelEndRow(row);
    f.ShowButton->click();
    return *f.LoadedForm2();
}

} // namespace

// Follows messages from the mail window's grid into the viewer, Form2, and from there into the
// attachment list, Form3. The viewer's Command2 saves the attachments through the scripted mail
// system and lists the resulting paths, while Command1 in either window closes it. Both windows
// are reached through the mail window and reused between messages, so the tests keep references to
// them across several calls of open. The exception is the viewer's close box, which destroys it.
class TestViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeLabels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("data file") << 0 << "DATA";
        QTest::newRow("embedded OLE") << 1 << "E OLE";
        QTest::newRow("static OLE") << 2 << "S OLE";
        // The types with a label of their own are 0 to 2; the last two rows step just outside that
        // range on either side.
        QTest::newRow("3") << 3 << "Unknown";
        QTest::newRow("-1") << -1 << "Unknown";
    }
    void typeLabels()
    {
        QFETCH(int, type);
        QFETCH(QString, label);
        QCOMPARE(AttachmentTypeLabel(type), label);
    }

    void attachmentLines()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        // The names carry markup, an ampersand and question marks, and must come out in the list
        // character for character. Type 3 has no label of its own.
        mail->attachments[QStringLiteral("m2")] = {
            MailAttachment{0, QStringLiteral("report.pdf"), {}},
            MailAttachment{2, QStringLiteral("<b>chart</b> & <i>notes</i>.xls"), {}},
            MailAttachment{3, QStringLiteral("..?etc?passwd"), {}},
        };
        mail->attachments[QStringLiteral("m3")] = {MailAttachment{0, QStringLiteral("party.ics"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);

        Form2& viewer = open(f, 2);
        QVERIFY(viewer.Command2->isEnabled());
        QCOMPARE(viewer.windowTitle(), kMailCaption);
        QVERIFY(viewer.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(viewer.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        viewer.Command2->click();
        QVERIFY(boxes.asked.isEmpty());
        // The attachments are saved before they are listed, so each path names a real file.
        QCOMPARE(mail->saved, QStringList{"m2"});
        Form3* list = f.LoadedForm3();
        QVERIFY(list && list->isVisible());
        // A line is the saved path followed directly by the type's label in angle brackets. For
        // message "m2", name report.pdf and type 0 that gives the m2 folder, the name and then
        // <DATA>.
        QCOMPARE(list->Lines(), (QStringList{
                                    "/cache/quillet/m2/report.pdf<DATA>",
                                    "/cache/quillet/m2/<b>chart</b> & <i>notes</i>.xls<S OLE>",
                                    "/cache/quillet/m2/..?etc?passwd<Unknown>",
                                }));
        // The list has no close box or system menu, so it is closed with its own button or along
        // with the viewer.
        QVERIFY(!(list->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));

        // Another message leaves the old lines until Show attachments is pressed again.
        open(f, 3);
        QCOMPARE(list->Lines().size(), 3);
        QVERIFY(list->isVisible());
        viewer.Command2->click();
        // The new line replaces the three old ones; appending would give four.
        QCOMPARE(list->Lines(), QStringList{"/cache/quillet/m3/party.ics<DATA>"});

        // Closing the list leaves the viewer; closing the viewer hides the list too.
        list->Command1->click();
        QVERIFY(!list->isVisible());
        QVERIFY(viewer.isVisible());
        // The list is brought back first, otherwise the check that closing the viewer hides it
        // would pass on a list already hidden.
        viewer.Command2->click();
        QVERIFY(list->isVisible());
        viewer.Command1->click();
        QVERIFY(!list->isVisible());
        QVERIFY(!viewer.isVisible());

        // A message without attachments cannot list any.
        open(f, 1);
        // The script was given attachments for "m2" and "m3" only, so row 1 opens a message that
        // has none.
        QVERIFY(!viewer.Command2->isEnabled());
    }

    // The windows' font is bold; the body and the attachment list draw in the regular
    // weight of their own 9.75-point font.
    void boxesDrawInTheRegularWeight()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->attachments[QStringLiteral("m1")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Form2& viewer = open(f, 1);
        viewer.Command2->click();
        Form3* list = f.LoadedForm3();
        QVERIFY(list);
        QVERIFY(viewer.font().bold());
        QVERIFY(list->font().bold());
        // The two boxes are of different classes, and an initializer list needs one element type,
        // hence the casts to their common base.
        for (const QWidget* box :
             {static_cast<const QWidget*>(viewer.Text1), static_cast<const QWidget*>(list->List1)}) {
            QCOMPARE(box->font().weight(), QFont::Normal);
            // The size is read as a floating-point number, since Qt's integer point size cannot
            // hold 9.75.
            QCOMPARE(box->font().pointSizeF(), 9.75);
        }
        // font() gives what was asked for; QFontInfo gives the font Qt found for it, so this
        // checks the weight that is really drawn.
        QCOMPARE(QFontInfo(viewer.Text1->font()).bold(), false);
    }

    // Sender, subject and body all hold tags or entities. Rendering would swallow the tags and
    // turn &lt; into a bare bracket, so each place that shows them has to keep the characters as
    // they came.
    void mailTextIsShownAsPlainText()
    {
        TempHome home;
        ScriptedMailSystem mail;
        const QString html = QStringLiteral("<h1>Big</h1><img src=\"http://example.org/x.png\">&amp;");
        mail->deliver(QStringLiteral("k"), QStringLiteral("2026/12/20 08:00:00"), QStringLiteral("<b>Eve</b> &lt;"),
                      QStringLiteral("<i>hi</i>"), html);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QCOMPARE(f.Grid1->TextAt(1, 2), QStringLiteral("<b>Eve</b> &lt;"));
        Form2& viewer = open(f, 1);
        // The caption would read back the same even if it were drawn as markup, so the format is
        // checked as well. Qt's automatic format would take these tags for rich text.
        QCOMPARE(viewer.SSPanel2->textFormat(), Qt::PlainText);
        QCOMPARE(viewer.SSPanel2->Caption(), QStringLiteral("<b>Eve</b> &lt;"));
        QCOMPARE(viewer.Text1->Text(), html);
    }

    void attachmentsOfAMessageDroppedFromTheSet()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->attachments[QStringLiteral("m1")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Form2& viewer = open(f, 1);
        // Viewing it marked it read: the watch's next fetch leaves it out, and the message now
        // at its index is another one.
        f.SetTimerInterval(30000);
        QVERIFY(QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection));
        // Three messages were delivered and the one just viewed is left out.
        QCOMPARE(f.MAPIMessages1->MsgCount(), 2);
        viewer.Command2->click();
        QVERIFY(boxes.asked.isEmpty());
        // The viewer has to go by the message it shows, not by its old index: the first place now
        // belongs to a message without attachments, yet the file of "m1" is still listed.
        QCOMPARE(f.LoadedForm3()->Lines(), QStringList{"/cache/quillet/m1/a.txt<DATA>"});
    }

    void savingFails()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->attachments[QStringLiteral("m1")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Form2& viewer = open(f, 1);
        // Set after the message is open, so that showing it works and just the saving fails.
        mail->saveError = QStringLiteral("No room left to save the attachments.");
        viewer.Command2->click();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, mail->saveError);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, kMailCaption);
        // The list may be missing altogether or loaded but hidden; what matters is that no list is
        // shown for files that were not saved.
        QVERIFY(!f.LoadedForm3() || !f.LoadedForm3()->isVisible());
    }

    // A message the mail system refuses to show leaves no earlier message in the viewer
    // while the list has the refused one selected.
    void refusedMessageWithdrawsTheViewer()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->attachments[QStringLiteral("m1")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Form2& viewer = open(f, 1);
        QCOMPARE(viewer.Text1->Text(), QStringLiteral("First body"));
        viewer.Command2->click();
        QVERIFY(f.LoadedForm3()->isVisible());

        mail->loadError = QStringLiteral("The message cannot be shown: it has more than 20000 parts.");
        // The refused message comes back with the same viewer object, hidden and emptied rather
        // than replaced, so the reference stays good for the checks below.
        QCOMPARE(&open(f, 2), &viewer);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, mail->loadError);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, kMailCaption);
        // The selection stays on the refused row; it does not go back to the message shown before.
        QCOMPARE(f.Grid1->SelStartRow(), 2);
        QVERIFY(!viewer.isVisible());
        QCOMPARE(viewer.Text1->Text(), QString());
        QCOMPARE(viewer.SSPanel1->Caption(), QString());
        QCOMPARE(viewer.SSPanel2->Caption(), QString());
        QVERIFY(!viewer.Command2->isEnabled());
        // The attachment list keeps its lines until Show attachments is pressed again.
        QVERIFY(f.LoadedForm3()->isVisible());

        mail->loadError.clear();
        // With the refusal gone, the same row opens normally and the withdrawn viewer is filled
        // and shown again.
        open(f, 2);
        QVERIFY(viewer.isVisible());
        QCOMPARE(viewer.SSPanel2->Caption(), QStringLiteral("Bob Baker"));
        QCOMPARE(viewer.Text1->Text(), QStringLiteral("Second body"));
    }

    void viewerCloseBoxStartsAfresh()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        // The close box destroys the viewer, unlike its Command1, which hides it. A QPointer turns
        // null when that happens, where a reference would be left dangling.
        QPointer<Form2> viewer = &open(f, 1);
        viewer->close();
        // The viewer need not be gone when close() returns, so this lets the event loop run until
        // the pointer is null, and fails if that takes too long.
        QTRY_VERIFY(!viewer);
        // Opening another message must now build a new viewer and not reach for the destroyed one.
        QCOMPARE(open(f, 2).SSPanel2->Caption(), QStringLiteral("Bob Baker"));
    }
};

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
