// The send window: a typed message or the whole document through the mail system's send
// dialog, on a scripted mail system.
#include "MailWindowFixture.h"

#include "mail/MAPIMessages.h"
#include "mail/Sendmsg.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

// Drives the send window through its buttons and checks what reached the scripted mail system and
// which message boxes came up. Each test builds its own home, mail system, box recorder and
// editor, opens the mail window from the editor, and gets the send window from Command1 or
// ShowSendmsg. SSCommand1 sends what is typed in Text1 and Text2, SSCommand3 sends the editor's
// text. The script's duringCall hook runs inside a mail call, so a test can look at the windows,
// or disturb them, before the button's click returns.
class TestSendmsg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendMessageAndDocument()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        w->Text1->SetText(QStringLiteral("Dear all,\r\nthe document.\r\n"));
        Form1& f = openMail(*w);
        f.Command1->click();
        Sendmsg* s = f.LoadedSendmsg();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->windowTitle(), kMailCaption);
        QVERIFY(!(s->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(s->Label1->text(), QStringLiteral("Message subject:"));
        QCOMPARE(s->Label2->text(), QStringLiteral("Message content:"));
        // Its own messages control, tied to no session.
        QVERIFY(s->MAPIMessages1 != f.MAPIMessages1);
        QCOMPARE(s->MAPIMessages1->SessionID(), 0);

        s->Text1->setText(QStringLiteral("Lunch"));
        s->Text2->setPlainText(QStringLiteral("At noon?"));
        s->SSCommand1->click();
        QCOMPARE(mail->sent.size(), 1);
        QCOMPARE(mail->sent[0].subject, QStringLiteral("Lunch"));
        QCOMPARE(mail->sent[0].noteText, QStringLiteral("At noon?"));
        // After a send the control stands at index -1, not at a fetched message.
        QCOMPARE(s->MAPIMessages1->MsgIndex(), -1);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Your message has been mailed."));
        QCOMPARE(boxes.asked[0].style, 40);
        // Titles are compared letter by letter: this one has no apostrophe before 97, while the
        // confirmation for a document has one.
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet 97 - QuilletMail"));
        // A successful send neither closes the window nor empties the body, so the same text can
        // be sent again.
        QVERIFY(s->isVisible());
        QCOMPARE(s->Text2->toPlainText(), QStringLiteral("At noon?"));

        // The document goes as it stands, with Text2 disabled while the send dialog is open.
        boxes.asked.clear();
        bool disabledDuringSend = false;
        // click() returns only when the send is over and Text2 is enabled again, so the disabled
        // state has to be caught from inside the call. The flag starts false, so a hook that never
        // ran fails the test too.
        mail->duringCall = [&](const char*) { disabledDuringSend = !s->Text2->isEnabled(); };
        s->Text1->clear();
        s->SSCommand3->click();
        QVERIFY(disabledDuringSend);
        QVERIFY(s->Text2->isEnabled());
        QCOMPARE(mail->sent.size(), 2);
        QCOMPARE(mail->sent[1].subject, QString());
        // Text2 still holds "At noon?" here, so this also shows that the document button takes the
        // editor's text and not the typed message. The line ends arrive as the editor was given
        // them.
        QCOMPARE(mail->sent[1].noteText, QStringLiteral("Dear all,\r\nthe document.\r\n"));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Your document has been mailed."));
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 - QuilletMail"));

        // An empty document sends an empty body.
        mail->duringCall = {};
        // The script's list of sent mails is not cleared between sends, so this third send is
        // entry 2.
        w->Text1->SetText(QString());
        s->SSCommand3->click();
        QCOMPARE(mail->sent[2].noteText, QString());
    }

    // Both buttons are run against both ways a send can come to nothing. A refused row hands its
    // reason to the script as the error; a cancelled row sets sendCancels.
    void failedSends_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("reason");
        const QString refused = QStringLiteral("The mail server refused the recipient nobody@example.org.");
        QTest::newRow("message refused") << false << false << refused;
        QTest::newRow("document refused") << true << false << refused;
        // Cancel in the send dialog is the user's own choice: nothing to tell, no confirmation.
        QTest::newRow("message cancelled") << false << true << QString();
        QTest::newRow("document cancelled") << true << true << QString();
    }
    void failedSends()
    {
        QFETCH(bool, document);
        QFETCH(bool, cancelled);
        QFETCH(QString, reason);
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Sendmsg& s = f.ShowSendmsg();
        s.Text2->setPlainText(QStringLiteral("typed"));
        mail->sendError = reason;
        mail->sendCancels = cancelled;
        bool enabledWhenTold = false;
        // The checks below count boxes.asked, so this responder has to append the request itself.
        // It also notes the state of Text2 at the moment the user is told.
        SetMsgBoxResponder([&](const MsgBoxRequest& r) {
            boxes.asked.append(r);
            enabledWhenTold = s.Text2->isEnabled();
            return MsgResult::OK;
        });
        (document ? s.SSCommand3 : s.SSCommand1)->click();
        if (cancelled) {
            QVERIFY(boxes.asked.isEmpty());
        } else {
            QCOMPARE(boxes.asked.size(), 1);
            QCOMPARE(boxes.asked[0].text, reason);
            QCOMPARE(boxes.asked[0].style, 48);
            QCOMPARE(boxes.asked[0].title, kMailCaption);
            // Text2 has to be usable again before the box appears, not just after it is answered.
            // This is checked only for refusals, since a cancelled send shows no box and leaves
            // the flag false.
            QVERIFY(enabledWhenTold);
        }
        QVERIFY(s.Text2->isEnabled());
        QVERIFY(mail->sent.isEmpty());
        // The typed text survives the failure, also when it was the document that failed to go.
        QCOMPARE(s.Text2->toPlainText(), QStringLiteral("typed"));
        // A refusal or a cancel does not bring the logon dialog back; that is kept for a send that
        // finds no way to send, tested below.
        QCOMPARE(mail->signOnsAgain, 0);
    }

    // A send that finds no way to send says why, then offers the logon dialog again; what is
    // chosen there serves the next send.
    void noWayToSendOffersTheLogonAgain_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("logonCancelled");
        // Two rows cover each button once and each outcome of the logon once, not all four
        // combinations.
        QTest::newRow("message, a way chosen") << false << false;
        QTest::newRow("document, logon cancelled") << true << true;
    }
    void noWayToSendOffersTheLogonAgain()
    {
        QFETCH(bool, document);
        QFETCH(bool, logonCancelled);
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Sendmsg& s = f.ShowSendmsg();
        const QString why = QStringLiteral(
            "This computer has no sendmail program (/usr/sbin/sendmail); choose an SMTP server in the logon dialog.");
        // Nothing in this test clears the reason between the two clicks, so the second click turns
        // on what the logon in between came to.
        mail->noWayToSend = why;
        mail->signOnCancels = logonCancelled;
        // Starts at -1 so that a logon that never came differs from one that came before any box,
        // which would give 0.
        int boxesBeforeLogon = -1;
        mail->duringCall = [&](const char* call) {
            // The hook runs for other mail calls too and is told the call's name, so it picks out
            // the repeated logon.
            if (qstrcmp(call, "SignOnAgain") == 0)
                boxesBeforeLogon = int(boxes.asked.size());
        };
        SSCommand* button = document ? s.SSCommand3 : s.SSCommand1;
        button->click();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, why);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, kMailCaption);
        QCOMPARE(mail->signOnsAgain, 1);
        // One box had already been recorded when the logon began: the user reads the reason first
        // and is then asked for another way.
        QCOMPARE(boxesBeforeLogon, 1);
        QCOMPARE(mail->logonUIs.last(), true);
        QVERIFY(mail->sent.isEmpty());
        QVERIFY(s.Text2->isEnabled());

        // The boxes are counted afresh for the second click, while signOnsAgain runs on: a
        // cancelled logon is offered again and gives 2, a completed one stays at 1.
        boxes.asked.clear();
        button->click();
        if (logonCancelled) {
            QCOMPARE(boxes.asked.size(), 1);
            QCOMPARE(boxes.asked[0].text, why);
            QCOMPARE(mail->signOnsAgain, 2);
            QVERIFY(mail->sent.isEmpty());
        } else {
            QCOMPARE(mail->sent.size(), 1);
            QCOMPARE(boxes.asked.size(), 1);
            QCOMPARE(boxes.asked[0].style, 40);
            QCOMPARE(mail->signOnsAgain, 1);
        }
    }

    void cancelKeepsTheTexts()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Sendmsg& s = f.ShowSendmsg();
        s.Text1->setText(QStringLiteral("Subject kept"));
        s.Text2->setPlainText(QStringLiteral("Body kept"));
        // Cancel only hides the window. The reference s is used after it, and the mail window must
        // hand back this same object with its texts in place.
        s.SSCommand2->click();
        QVERIFY(!s.isVisible());
        f.Command1->click();
        QCOMPARE(f.LoadedSendmsg(), &s);
        QVERIFY(s.isVisible());
        s.SSCommand1->click();
        QCOMPARE(mail->sent.size(), 1);
        QCOMPARE(mail->sent[0].subject, QStringLiteral("Subject kept"));
        QCOMPARE(mail->sent[0].noteText, QStringLiteral("Body kept"));
    }

    // Disturbs a send from within: while the call is running, a timer tick and a second press of
    // the send button must both come to nothing.
    void sendWaitsWithTheWindowsHeld()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        f.SetTimerInterval(30000);
        Sendmsg& s = f.ShowSendmsg();
        // The count before the send serves as the baseline, so fetches made while opening the mail
        // window do not matter.
        const int fetches = mail->fetches;
        bool held = false;
        mail->duringCall = [&](const char* call) {
            if (qstrcmp(call, "Send") != 0)
                return;
            held = s.cursor().shape() == Qt::WaitCursor && f.cursor().shape() == Qt::WaitCursor;
            // A direct connection runs the timer's slots before invokeMethod returns, so the tick
            // falls inside the send. The result only says that the signal could be raised; the
            // fetch count below shows whether the tick did anything. A failed check leaves just
            // this lambda, but the test is still marked as failed.
            QVERIFY(QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection));
            // This click goes through event delivery as a user's would. If it got through, it
            // would start a second send inside the first.
            QTest::mouseClick(s.SSCommand1, Qt::LeftButton);
        };
        s.SSCommand1->click();
        QVERIFY(held);
        QCOMPARE(mail->fetches, fetches);
        // One mail from two presses: the one made during the send is dropped, not kept for
        // afterwards.
        QCOMPARE(mail->sent.size(), 1);
        QCOMPARE(s.cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(TestSendmsg)
#include "tst_sendmsg.moc"
