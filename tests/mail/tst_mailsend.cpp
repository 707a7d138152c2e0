/*
 * Exercises sending mail on one computer with no mail server: messages go to a shell script
 * standing in for sendmail, MIME text is built and parsed back, and the logon, send and
 * certificate dialogs are driven as real widgets. The script leaves its arguments and its standard
 * input as files beside itself, and the tests read those files to see what was sent. Answers for
 * the logon and send questions are queued before the call that asks them. The dialog tests instead
 * register a handler with onNextDialog before opening the dialog, since the opening call returns
 * only after the dialog has closed.
 */
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/MailDialogs.h"
#include "mail/system/MailAccount.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailMime.h"
#include "mail/system/MailTls.h"
#include "mail/system/MailTransport.h"

#include "MailFixtures.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <thread>

using namespace quillet;
using quillet::test::readBytes;
using quillet::test::writeBytes;

namespace {

// Only the folder and the sender's identity are filled in. The rest stays at the defaults, which
// aLocalUserJustPressesOk shows to mean neither IMAP nor SMTP, so mail goes out through sendmail.
LogonAnswer sendmailAnswer(const QString& maildir)
{
    LogonAnswer a;
    a.account = MailAccount::Defaults();
    a.account.maildirPath = maildir;
    a.account.yourName = QStringLiteral("Me Myself");
    a.account.yourAddress = QStringLiteral("me@example.org");
    return a;
}

// Finds the modal dialog shown next and runs fn on it.
void onNextDialog(std::function<void(QWidget*)> fn)
{
    // A zero timer fires once an event loop runs, which here is the loop of the dialog opened
    // next. If no modal widget is up at that moment, the function queues itself again and looks on
    // the next turn. The lambda holds its own copy of fn, but whatever fn captured by reference
    // has to outlive the dialog.
    QTimer::singleShot(0, [fn] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            onNextDialog(fn);
            return;
        }
        fn(w);
    });
}

} // namespace

class TestMailSend : public QObject {
    Q_OBJECT

private:
    // The script, the Maildir and the files the script writes all lie under this directory.
    std::unique_ptr<test::TempHome> home;
    QString maildir;
    // Full path of the script. Tests change its behaviour by rewriting the file at this path.
    QString standIn;
    QWidget owner;
    std::unique_ptr<test::ScriptedMailQuestions> answers;
    // Shared with the backend, so a sendmail command set here after the backend was made still
    // takes effect.
    std::shared_ptr<MailContext> context;
    std::unique_ptr<MailSystem> system;

    // The complaint is pasted into a single-quoted printf format, so it must not hold a quote, a
    // percent sign or a backslash. The context must already exist, because its command is set at
    // the end.
    void writeStandIn(int exitCode, const QByteArray& complaint = QByteArray())
    {
        standIn = home->path(QStringLiteral("sendmail"));
        // Every argument goes on a line of its own, so the two options read back as "-t\n-oi\n".
        // The script finds its directory from $0, which works because it is started by its full
        // path.
        writeBytes(standIn, "#!/bin/sh\n"
                            "dir=$(dirname \"$0\")\n"
                            "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                            "cat > \"$dir/stdin\"\n"
                            "printf '" +
                                complaint + "' >&2\nexit " + QByteArray::number(exitCode) + "\n");
        // The file is written as plain data and cannot be started until the owner's execute bit is
        // set.
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        context->SetSendmailCommand({standIn, QStringLiteral("-t"), QStringLiteral("-oi")});
    }

private Q_SLOTS:
    // QtTest calls this before every test and before every row of a data-driven test, so no row
    // sees files or answers of the one before.
    void init()
    {
        home = std::make_unique<test::TempHome>();
        maildir = home->path(QStringLiteral("Maildir"));
        // A Maildir consists of these three folders; mkpath also makes the parent on the first
        // round.
        for (const char* sub : {"new", "cur", "tmp"})
            QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
        // The environment belongs to the whole process, so the variable is set again each time the
        // home changes.
        qputenv("MAILDIR", QFile::encodeName(maildir));
        answers = std::make_unique<test::ScriptedMailQuestions>();
        context = answers->Context();
        // Must come after the context is made and before a test sends; exit code 0 makes sendmail
        // succeed unless a test rewrites the script.
        writeStandIn(0);
        system = std::make_unique<MailSystem>();
        system->SetBackend(MakeRealMailBackend(context));
    }
    void cleanup()
    {
        // Taken down in the reverse of the order in init: the system with its backend goes before
        // the context, the context before the answers it came from, and the directory last.
        system.reset();
        context.reset();
        answers.reset();
        home.reset();
    }

    void sendmailGetsTheMessageOnStdinOnly()
    {
        test::ScriptedMailQuestions& mail = *answers;
        mail.logons.append(sendmailAnswer(maildir));
        // The semicolon stands inside a quoted display name and has to stay part of that name. The
        // subject is not plain ASCII, so it must be encoded on the way out.
        mail.sends.append(SendAnswer{QStringLiteral("\"Ann; Smith\" <ann@example.org>"), QString(),
                                     QStringLiteral("hidden@example.org"), QString::fromUtf8("Über uns"),
                                     QStringLiteral("Line one\nLine two")});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        compose.SetMsgSubject(QStringLiteral("filled"));
        // Send before anyone signed on shows the logon dialog first.
        const MailStatus s = compose.SetAction(2);
        QVERIFY2(s, qPrintable(s.error));
        QCOMPARE(mail.logonsAsked.size(), 1);
        QCOMPARE(mail.sendsAsked.size(), 1);
        // Comparing the whole argument list proves that no recipient appears on the command line,
        // where other users of the computer could see it.
        QCOMPARE(readBytes(home->path(QStringLiteral("args"))), QByteArray("-t\n-oi\n"));
        const QByteArray in = readBytes(home->path(QStringLiteral("stdin")));
        // A local sendmail is given lines that end in LF alone, so no CR may be left over from the
        // CRLF form used for mail on the wire.
        QVERIFY(!in.contains('\r'));
        QVERIFY2(in.contains("To: "), in.constData());
        QVERIFY(in.contains("ann@example.org"));
        // For sendmail -t the Bcc line names the hidden recipient; sendmail drops it from what it sends.
        QVERIFY(in.startsWith("Bcc: hidden@example.org\n"));
        QVERIFY(in.contains("From: \"Me Myself\" <me@example.org>"));
        // Only the start of the encoded word is compared, so both the B and the Q encoding pass.
        QVERIFY(in.contains("Subject: =?utf-8?"));
        const std::string raw(in.constData(), size_t(in.size()));
        // Reading the text back with the parser undoes whatever transfer encoding was chosen, so
        // the check holds for each of them.
        QCOMPARE(mailmime::ParseMessage(raw, false).noteText, QStringLiteral("Line one\nLine two"));
        QCOMPARE(mailmime::SummariseHeader(mailmime::HeaderOf(raw)).subject, QString::fromUtf8("Über uns"));
    }

    void refusedCancelledAndMalformedSends_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("expected");
        // The one row in which the script really runs: it takes the message, complains on standard
        // error and exits with a code other than 0. The complaint has to reach the status text.
        QTest::newRow("refused") << 67 << true << "ann@example.org" << false << "no such user here";
        QTest::newRow("cancelled") << 0 << false << "" << true << "not sent";
        // One good address does not carry a bad one along; the whole send is turned down.
        QTest::newRow("malformed") << 0 << true << "ann@example.org, not an address" << false
                                   << "not a valid mail address";
        // A line break inside the To text could begin a header line of its own, here a Bcc, so the
        // text must fail as an address.
        QTest::newRow("header injection")
            << 0 << true << "ann@example.org\nBcc: x@evil.example" << false << "not a valid mail address";
        // Splitting this text leaves only blanks, which is reported as having no recipient and not
        // as a malformed address.
        QTest::newRow("nobody") << 0 << true << " , " << false << "at least one recipient";
    }
    void refusedCancelledAndMalformedSends()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, answer);
        QFETCH(QString, to);
        QFETCH(bool, cancelled);
        QFETCH(QString, expected);
        writeStandIn(exitCode, "no such user here");
        test::ScriptedMailQuestions& mail = *answers;
        mail.logons.append(sendmailAnswer(maildir));
        // With no answer queued, the send question comes back as cancelled, which is what the
        // second row needs.
        if (answer)
            mail.sends.append(SendAnswer{to, {}, {}, QStringLiteral("s"), QStringLiteral("b")});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        const MailStatus s = compose.SetAction(2);
        QVERIFY(!s);
        // A cancelled send is also a failed status with a text, so callers have to look at this
        // flag to tell it from an error.
        QCOMPARE(s.cancelled, cancelled);
        QVERIFY2(s.error.contains(expected), qPrintable(s.error));
        // In the rows with exit code 0 the send has to stop before sendmail starts. The script
        // writes this file as soon as it runs, so a missing file shows that it did not.
        if (exitCode == 0)
            QVERIFY(!QFile::exists(home->path(QStringLiteral("stdin"))));
    }

    void missingSendmailIsExplained()
    {
        context->SetSendmailCommand({home->path(QStringLiteral("no-such-sendmail")), QStringLiteral("-t")});
        test::ScriptedMailQuestions& mail = *answers;
        mail.logons.append(sendmailAnswer(maildir));
        // Queued but expected to stay unused: the check for the program comes before the send
        // question.
        mail.sends.append(SendAnswer{QStringLiteral("a@example.org"), {}, {}, {}, {}});
        MAPIMessages compose(*system, &owner);
        const MailStatus s = compose.SetAction(2);
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("no sendmail program")), qPrintable(s.error));
        // Told before anyone writes recipients; the logon dialog is to be offered again.
        QVERIFY(s.logonAgain);
        QVERIFY(mail.sendsAsked.isEmpty());
    }

    // A sendmail that hangs is killed with what it started, not only itself.
    void hungSendmailIsKilledWithItsChildren()
    {
        // The script reports the process it started through this file, since the test cannot learn
        // that number otherwise.
        const QString childPid = home->path(QStringLiteral("child.pid"));
        // The number is written to a .tmp file and then renamed, so child.pid is complete from the
        // moment it exists. With exec the script itself becomes the second sleep. Both sleep for
        // 600 seconds, far past the 30-second waits below, so neither can end by itself in time to
        // pass the test.
        writeBytes(standIn, "#!/bin/sh\n"
                            "sleep 600 &\n"
                            "echo $! > \"" +
                                QFile::encodeName(childPid) +
                                ".tmp\"\n"
                                "mv \"" +
                                QFile::encodeName(childPid) + ".tmp\" \"" + QFile::encodeName(childPid) +
                                "\"\n"
                                "exec sleep 600\n");
        // Set by this thread while the sending thread watches it, hence atomic, and shared so that
        // it lives as long as either side needs it.
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        MailStatus status;
        // The call blocks until sendmail ends or the flag is set, so it needs a thread of its own.
        std::thread sender(
            [&] { status = SendWithSendmail(context->SendmailCommand(), "Subject: s\r\n\r\nbody\r\n", abandoned); });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(childPid), 30000);
        // Set only after the background process is known to run; giving up sooner would leave no
        // child to check.
        abandoned->store(true);
        // The other thread writes status, so it may be read only after the join.
        sender.join();
        QVERIFY(!status);
        QVERIFY2(status.error.contains(QStringLiteral("did not finish")), qPrintable(status.error));
        const QByteArray pid = readBytes(childPid).trimmed();
        QVERIFY(!pid.isEmpty());
        // Gone, or a zombie waiting for whoever adopted it.
        const auto alive = [&] {
            // The stat file reads as number, name in brackets, then state, so ") Z " finds a
            // zombie. Nothing to read counts as gone.
            const QByteArray stat =
                readBytes(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
            return !stat.isEmpty() && !stat.contains(") Z ");
        };
        // Polled, because the process may take a moment to disappear after the send has returned.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(), 30000);
    }

    void outgoingMimeIsUtf8AndQuotedPrintable()
    {
        mailmime::Outgoing o;
        o.fromName = QString::fromUtf8("Zoë Tester");
        o.fromAddress = QStringLiteral("zoe@example.org");
        o.to = {QStringLiteral("a@example.org")};
        o.toNames = {QStringLiteral("Ann Smith")};
        o.subject = QString::fromUtf8("Prix: 5 € – d'accord?");
        // The unbroken run of 200 letters forces soft line breaks: at 75 letters and an equals
        // sign to a line it takes at least three lines.
        o.body = QString::fromUtf8("Ça va?\r\n") + QString(200, QLatin1Char('x'));
        const std::string m = mailmime::BuildMessage(o);
        const QByteArray bytes = QByteArray::fromStdString(m);
        QVERIFY(bytes.contains("Content-Type: text/plain; charset=utf-8"));
        QVERIFY(bytes.contains("Content-Transfer-Encoding: quoted-printable"));
        // Splitting at LF leaves the CR on the line, so the limit of 78 counts it too.
        for (const QByteArray& line : bytes.split('\n')) {
            QVERIFY2(line.size() <= 78, line.constData());
            for (const char c : line)
                QVERIFY(static_cast<unsigned char>(c) < 0x80);
        }
        QVERIFY(!bytes.contains("\nBcc"));
        // CRLF comes back as a bare LF, and the soft breaks inside the long run are gone.
        QCOMPARE(mailmime::ParseMessage(m, false).noteText,
                 QString::fromUtf8("Ça va?\n") + QString(200, QLatin1Char('x')));
        const mailmime::HeaderSummary h = mailmime::SummariseHeader(mailmime::HeaderOf(m));
        QCOMPARE(h.subject, o.subject);
        QCOMPARE(h.sender, o.fromName);

        // A plain ASCII text goes as it is.
        o.body = QStringLiteral("plain text");
        // The sender's name still holds an accented letter, so this also shows that a name in the
        // header does not force quoted-printable on an ASCII body.
        o.subject = QStringLiteral("Hello there");
        const QByteArray plain = QByteArray::fromStdString(mailmime::BuildMessage(o));
        QVERIFY(plain.contains("Subject: Hello there"));
        QVERIFY(plain.contains("To: \"Ann Smith\" <a@example.org>"));
        QVERIFY(!plain.contains("quoted-printable"));
    }

    void logonDialogAsDesigned()
    {
        MailAccount account = MailAccount::Defaults();
        account.maildirPath = maildir;
        // An IMAP server is saved while reading stays local: the dialog must fill in the box
        // without choosing that option.
        account.imap.host = QStringLiteral("imap.example.org");
        account.useSmtp = true;
        account.smtp.host = QStringLiteral("smtp.example.org");
        account.yourName = QStringLiteral("Me");
        LogonDialog dialog(account, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("QuilletMail logon"));
        QStringList groups;
        for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
            groups << g->title();
        QCOMPARE(groups, (QStringList{QStringLiteral("Reading mail"), QStringLiteral("Sending mail")}));
        QCOMPARE(dialog.localOption->text(), QStringLiteral("Local mail folder"));
        QCOMPARE(dialog.imapOption->text(), QStringLiteral("IMAP server"));
        QCOMPARE(dialog.sendmailOption->text(), QStringLiteral("This computer's sendmail program"));
        QCOMPARE(dialog.smtpOption->text(), QStringLiteral("SMTP server"));
        QVERIFY(dialog.localOption->isChecked());
        QVERIFY(dialog.smtpOption->isChecked());
        QCOMPARE(dialog.maildirBox->text(), maildir);
        QCOMPARE(dialog.imapBoxes.server->text(), QStringLiteral("imap.example.org"));
        QCOMPARE(dialog.smtpBoxes.server->text(), QStringLiteral("smtp.example.org"));
        QCOMPARE(dialog.imapBoxes.password->echoMode(), QLineEdit::Password);
        QStringList security;
        // The order counts as well as the texts, because logonDialogKeepsOpenOnUnsafeChoices
        // selects the entries by index.
        for (int i = 0; i < dialog.imapBoxes.security->count(); ++i)
            security << dialog.imapBoxes.security->itemText(i);
        QCOMPARE(security, (QStringList{QStringLiteral("TLS"), QStringLiteral("STARTTLS"),
                                        QStringLiteral("None (this computer only)")}));
        // Every box is named for screen readers by its label.
        QSet<QWidget*> labelled;
        QStringList labels;
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            // A label without a buddy fails here, so a QLabel holding mere explanation cannot be
            // added to this dialog without changing the test.
            QVERIFY2(l->buddy(), qPrintable(l->text()));
            labelled.insert(l->buddy());
            labels << l->text();
        }
        // The check in the other direction: a box that no label points to fails under its object
        // name.
        for (QWidget* box : dialog.findChildren<QLineEdit*>())
            QVERIFY2(labelled.contains(box), qPrintable(box->objectName()));
        for (QWidget* box : dialog.findChildren<QComboBox*>())
            QVERIFY2(labelled.contains(box), qPrintable(box->objectName()));
        // Twice, once for the IMAP boxes and once for the SMTP boxes.
        QCOMPARE(labels.count(QStringLiteral("Server:")), 2);
        QCOMPARE(labels.count(QStringLiteral("Password:")), 2);
        QVERIFY(labels.contains(QStringLiteral("Your name:")) && labels.contains(QStringLiteral("Your address:")));
        QStringList buttons;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    }

    void logonDialogKeepsOpenOnUnsafeChoices()
    {
        // Collects message boxes in asked, so accept() can warn without waiting for somebody to
        // press a button.
        test::ScriptedMsgBoxes boxes;
        MailAccount account = MailAccount::Defaults();
        account.maildirPath = maildir;
        LogonDialog dialog(account, nullptr);
        // Without show() the dialog would be invisible in any case, and isVisible() could not tell
        // whether accept() had closed it.
        dialog.show();
        dialog.imapOption->setChecked(true);
        dialog.imapBoxes.server->setText(QStringLiteral("imap.example.org"));
        // Index 2 is no encryption, which is refused together with a server on another computer.
        dialog.imapBoxes.security->setCurrentIndex(2);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked.first().style, 48);
        QVERIFY(boxes.asked.first().text.contains(QStringLiteral("only to this computer")));
        // The port box follows the security while it holds a usual port.
        dialog.imapBoxes.security->setCurrentIndex(0);
        QCOMPARE(dialog.imapBoxes.port->text(), QStringLiteral("993"));
        // 993 is a usual port, so changing to STARTTLS replaces it by 143.
        dialog.imapBoxes.security->setCurrentIndex(1);
        QCOMPARE(dialog.imapBoxes.port->text(), QStringLiteral("143"));
        dialog.imapBoxes.password->setText(QStringLiteral("pw"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The password travels beside the account and not inside it.
        const LogonAnswer a = dialog.Answer();
        QVERIFY(a.account.useImap);
        QCOMPARE(a.imapPassword, QStringLiteral("pw"));
    }

    void aLocalUserJustPressesOk()
    {
        MailAccount saved = MailAccount::Defaults();
        saved.maildirPath = maildir;
        onNextDialog([](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("QuilletMail logon"));
            // The key goes to the dialog itself and so reaches its default button; no box has to
            // be filled in first.
            QTest::keyClick(w, Qt::Key_Return);
        });
        const std::optional<LogonAnswer> a = AskLogon(saved, nullptr);
        QVERIFY(a);
        QVERIFY(!a->account.useImap);
        QVERIFY(!a->account.useSmtp);
        QCOMPARE(a->account.maildirPath, maildir);
    }

    void certificateQuestionDefaultsToCancel()
    {
        const CertificateQuestion q{QStringLiteral("mail.example.org"), 993,
                                    QStringLiteral("it was issued for another host name"), QStringLiteral("AB:CD:EF")};
        QString text;
        QStringList buttons;
        // A failed QVERIFY in a lambda leaves only the lambda, so the text and the button names
        // are copied out and checked after the question has returned.
        onNextDialog([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            // As plain text, a host name or reason with markup characters is shown exactly as it
            // is.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
            QTest::keyClick(w, Qt::Key_Return);
        });
        QVERIFY(!AskTrustCertificate(q));
        QVERIFY(text.contains(q.host) && text.contains(q.reason) && text.contains(q.fingerprint));
        QVERIFY(buttons.contains(QStringLiteral("Trust this certificate")));
        QVERIFY(buttons.contains(QStringLiteral("Cancel")));
        // Trust takes a click on its own button, looked up by its text, whereas Return has just
        // been shown to refuse.
        onNextDialog([](QWidget* w) {
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons())
                if (b->text() == QLatin1String("Trust this certificate"))
                    b->click();
        });
        QVERIFY(AskTrustCertificate(q));
    }

    // A certificate other than the one trusted before for that server is not asked about
    // as if it were new.
    void changedCertificateIsToldApart()
    {
        CertificateQuestion q{QStringLiteral("mail.example.org"), 993, QStringLiteral("it has expired"),
                              QStringLiteral("AB:CD:EF")};
        // An empty trustedBefore means the server has no earlier certificate, so the text must not
        // speak of one.
        QVERIFY(!CertificateQuestionText(q).contains(QStringLiteral("trusted before")));
        q.trustedBefore = QStringLiteral("12:34:56");
        QString text;
        onNextDialog([&](QWidget* w) {
            text = qobject_cast<QMessageBox*>(w)->text();
            // Closing the question with Escape counts as a refusal.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(!AskTrustCertificate(q));
        QVERIFY2(text.contains(QStringLiteral("differs from the one you trusted before")), qPrintable(text));
        QVERIFY(text.contains(q.fingerprint) && text.contains(q.trustedBefore) && text.contains(q.reason));
    }

    void sendDialogKeepsOpenOnAMalformedAddress()
    {
        test::ScriptedMsgBoxes boxes;
        OutgoingMail out{QStringLiteral("The subject"), QStringLiteral("The body\nsecond line")};
        std::optional<SendAnswer> answer;
        // Becomes 1 after the first press of Send has returned, which proves that the handler got
        // past the refused address.
        int round = 0;
        onNextDialog([&](QWidget* w) {
            auto* d = qobject_cast<SendDialog*>(w);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("Send mail"));
            QCOMPARE(d->subjectBox->text(), QStringLiteral("The subject"));
            QCOMPARE(d->bodyBox->toPlainText(), QStringLiteral("The body\nsecond line"));
            QVERIFY(!d->bodyBox->isReadOnly());
            QStringList buttons;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                buttons << b->text();
            QCOMPARE(buttons, (QStringList{QStringLiteral("Send"), QStringLiteral("Cancel")}));
            // The second address has no domain, and the warning has to name that one and not the
            // good one before it.
            d->toBox->setText(QStringLiteral("ann@example.org, bob@"));
            // click() runs the whole check before it returns, so the next lines already see its
            // outcome.
            d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            round = 1;
            QVERIFY(d->isVisible());
            d->toBox->setText(QStringLiteral("ann@example.org, Bob <bob@example.org>"));
            d->bccBox->setText(QStringLiteral("c@example.org"));
            d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        answer = AskSend(out, nullptr);
        QCOMPARE(round, 1);
        QVERIFY(answer);
        // The answer holds the text as typed, names included, and not a parsed list.
        QCOMPARE(answer->to, QStringLiteral("ann@example.org, Bob <bob@example.org>"));
        QCOMPARE(answer->bcc, QStringLiteral("c@example.org"));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked.first().style, 48);
        QVERIFY2(boxes.asked.first().text.contains(QStringLiteral("bob@")), qPrintable(boxes.asked.first().text));

        onNextDialog([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click(); });
        QVERIFY(!AskSend(out, nullptr));
    }
};

// The application object is made before the test object, which the QWidget member needs.
QTEST_MAIN(TestMailSend)
#include "tst_mailsend.moc"
