/*
 * Tests reading mail from a local Maildir, from the files on disk up to the session, message, list
 * and viewer objects, and checks both the values returned and what happened to the files. init()
 * fills a new temporary Maildir with three unread messages and four files that must not be listed.
 * A test signs on through a MAPISession, whose ID is handed to MAPIMessages, and then fetches,
 * selects an index and loads. Messages are sorted by time, so one added with a later time usually
 * stands at index 3. Some table tests call the mailmime functions directly and use no mailbox.
 */
#include "app/Quillet.h"
#include "mail/Form1.h"
#include "mail/Form2.h"
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/MailCommands.h"
#include "mail/system/MailAccount.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailMime.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Grid.h"

#include "MailFixtures.h"
#include "MailWindowFixture.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace quillet;
using quillet::test::attachmentsOf;
using quillet::test::readBytes;
using quillet::test::writeBytes;

namespace {

// Three encodings in one message: the sender's name as base64 UTF-8, the subject as Q-encoded
// Latin-1 and the body as quoted-printable Latin-1. The tests expect "José Müller", "Café au lait"
// and a body whose CR LF line ends have become plain newlines.
QByteArray plainMessage()
{
    return "From: =?UTF-8?B?Sm9zw6kgTcO8bGxlcg==?= <jose@example.org>\r\n"
           "To: me@example.org\r\n"
           "Subject: =?ISO-8859-1?Q?Caf=E9_au_lait?=\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "Un caf=E9,\r\ns'il vous pla=EEt.\r\n";
}

// Has an HTML part and no plain text, so the viewer's text must be made from the markup. The
// title, style, script and image give the test something that has to vanish, and the entities
// something that has to be decoded.
QByteArray htmlMessage()
{
    return "From: news@example.org\n"
           "Subject: Weekly\n"
           "MIME-Version: 1.0\n"
           "Content-Type: text/html; charset=utf-8\n"
           "\n"
           "<html><head><title>T</title><style>p{color:red}</style></head><body>"
           "<p>Hello &amp; welcome</p><script>alert(1)</script><img src=\"http://tracker.example/x.png\">"
           "<p>Second&nbsp;line &#8364;5</p></body></html>\n";
}

// A message with a 5 MB attachment, encoded names and hostile names, and an attached message.
QByteArray attachmentMessage(QByteArray& bigData)
{
    // The caller's array is filled with the bytes before encoding, so a test can compare the saved
    // attachment with them.
    bigData.resize(5 * 1024 * 1024);
    // Gives 0, 138, 25 and so on, a pattern that repeats after 251 bytes and so makes lost or
    // shifted blocks show. The product reaches about 41.5 thousand million at the last index, too
    // much for a 32-bit int, hence the qint64.
    for (int i = 0; i < bigData.size(); ++i)
        bigData[i] = char((qint64(i) * 7919) % 251);
    // 5,242,880 bytes become 6,990,508 base64 characters. MIME allows 76 to a line, which makes
    // 91,981 lines; mid() returns the 28 that remain for the last one.
    QByteArray b64 = bigData.toBase64();
    QByteArray wrapped;
    for (int i = 0; i < b64.size(); i += 76)
        wrapped += b64.mid(i, 76) + "\r\n";
    // The order of the parts fixes the indices the tests use. The alternative part supplies the
    // body, and the attachments after it are 0 big.bin, 1 a percent-encoded name, 2 an
    // encoded-word name, 3 a path with parent folders, 4 a name with separators and a control
    // character, 5 a second big.bin and 6 the attached message. That last one has no file name and
    // is listed under its subject, as "Inner note.eml".
    QByteArray m = "From: \"Bob Example\" <bob@example.org>\r\n"
                   "Subject: Files\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"XX\"\r\n"
                   "\r\n"
                   "--XX\r\n"
                   "Content-Type: multipart/alternative; boundary=\"YY\"\r\n"
                   "\r\n"
                   "--YY\r\n"
                   "Content-Type: text/plain; charset=utf-8\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n" +
                   QByteArray("See the files \xe2\x80\x94 all of them.\r\n").toBase64() +
                   "\r\n"
                   "--YY\r\n"
                   "Content-Type: text/html; charset=utf-8\r\n"
                   "\r\n"
                   "<p>HTML version</p>\r\n"
                   "--YY--\r\n"
                   "--XX\r\n"
                   "Content-Type: application/octet-stream\r\n"
                   "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n" +
                   wrapped +
                   "--XX\r\n"
                   "Content-Type: text/plain; charset=utf-8\r\n"
                   "Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve%20r%C3%A9sum%C3%A9.txt\r\n"
                   "\r\n"
                   "resume\r\n"
                   "--XX\r\n"
                   "Content-Type: application/pdf; name=\"=?UTF-8?B?w5xiZXJzaWNodC5wZGY=?=\"\r\n"
                   "\r\n"
                   "%PDF-1.4\r\n"
                   "--XX\r\n"
                   "Content-Type: application/octet-stream\r\n"
                   "Content-Disposition: attachment; filename=\"../../../etc/passwd\"\r\n"
                   "\r\n"
                   "root\r\n"
                   "--XX\r\n"
                   "Content-Type: application/octet-stream\r\n"
                   "Content-Disposition: attachment; filename=\"a\\\\b/c\x01.txt\"\r\n"
                   "\r\n"
                   "x\r\n"
                   "--XX\r\n"
                   "Content-Type: application/octet-stream\r\n"
                   "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                   "\r\n"
                   "second\r\n"
                   "--XX\r\n"
                   "Content-Type: message/rfc822\r\n"
                   "\r\n"
                   "From: inner@example.org\r\n"
                   "Subject: Inner note\r\n"
                   "\r\n"
                   "inner body\r\n"
                   "--XX--\r\n";
    return m;
}

// Sets the access and modification times to whole seconds. It has to follow the write, because
// writing to the file again would set the modification time to now.
void setMtime(const QString& path, qint64 secs)
{
    struct utimbuf t {
        time_t(secs), time_t(secs)
    };
    ::utime(QFile::encodeName(path).constData(), &t);
}

// Every file under dir with its size and modification time, to prove a listing wrote nothing.
QStringList snapshot(const QString& dir)
{
    QStringList out;
    // Hidden and system entries are included so that an index, a lock file or a broken link left
    // behind by the listing would show up as well.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ') +
                   QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // A directory is read in no fixed order, so two snapshots can be compared only after sorting.
    out.sort();
    return out;
}

// The logon dialog's answer for reading a local folder. Both passwords share the beginning
// "never-stored", which lets signOnOnceARunAndAccountKeptWithoutPasswords() search the saved
// account file for either with one string.
LogonAnswer localAnswer(const QString& maildir)
{
    LogonAnswer a;
    a.account = MailAccount::Defaults();
    a.account.maildirPath = maildir;
    a.account.yourName = QStringLiteral("Me");
    a.account.yourAddress = QStringLiteral("me@example.org");
    a.imapPassword = QStringLiteral("never-stored-imap");
    a.smtpPassword = QStringLiteral("never-stored-smtp");
    return a;
}

} // namespace

// Qt Test runs init() and cleanup() around each private slot and around each row of a data table,
// so a test may move, mark or add files without affecting the next one.
class TestMaildir : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> home;
    QString maildir;
    // The unencoded bytes of the first big.bin, filled by attachmentMessage() in init().
    QByteArray big;

    // Signs on through a session object that is gone when this returns. The sign-on itself is held
    // by the mail system, and messages reaches it by the ID it is given here.
    bool signOn(test::ScriptedMailQuestions& mail, MAPIMessages& messages)
    {
        mail.logons.append(localAnswer(maildir));
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        session.DownloadMail = false;
        // Action 1 signs on. The ID is read after it, because a session that has not signed on
        // reports 0.
        const MailStatus s = session.SetAction(1);
        messages.SetSessionID(session.SessionID());
        return bool(s);
    }
    QWidget owner;
    std::unique_ptr<test::ScriptedMailQuestions> answers;
    std::unique_ptr<MailSystem> system;

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<test::TempHome>();
        // The cache is moved under the temporary home before the backend is made, so attachment
        // folders are created there and the user's own cache stays out of the test.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home->path(QStringLiteral("cache"))));
        // A mail folder needs all three of new, cur and tmp to be a Maildir.
        maildir = home->path(QStringLiteral("Maildir"));
        for (const char* sub : {"new", "cur", "tmp"})
            QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
        // The number at the start of the name is the delivery time in seconds, and the list is
        // sorted by it.
        writeBytes(maildir + QStringLiteral("/new/1700000100.M1P1.mailhost"), plainMessage());
        // Flagged (F) but not seen, so it counts as unread although it lies in cur. The "-T"
        // belongs to the host name; flags begin after ":2,".
        writeBytes(maildir + QStringLiteral("/cur/1700000200.M2P2.mail-host-T:2,F"), attachmentMessage(big));
        // Seen (S), and the next one is marked as trashed (T): neither may be listed.
        writeBytes(maildir + QStringLiteral("/cur/1700000300.M3P3.mailhost:2,S"), plainMessage());
        writeBytes(maildir + QStringLiteral("/cur/1700000400.M4P4.mailhost:2,T"), plainMessage());
        // Names that begin with a dot are not messages, and a file in tmp is a delivery still
        // under way. Both hold a valid message, so listing one would change the counts in the
        // tests.
        writeBytes(maildir + QStringLiteral("/new/.hidden"), plainMessage());
        writeBytes(maildir + QStringLiteral("/tmp/1700000500.M5P5.mailhost"), plainMessage());
        // No delivery time in the name: the file's modification time counts.
        writeBytes(maildir + QStringLiteral("/new/weekly-news"), htmlMessage());
        // Earlier than 1700000100, so this message comes first in the list.
        setMtime(maildir + QStringLiteral("/new/weekly-news"), 1690000000);
        answers = std::make_unique<test::ScriptedMailQuestions>();
        system = std::make_unique<MailSystem>();
        // The system owns the backend, whose context asks its questions through answers. Both
        // therefore have to outlive their use in a test.
        system->SetBackend(MakeRealMailBackend(answers->Context()));
    }
    void cleanup()
    {
        // The system goes before answers, which its backend asks, and before the home, which holds
        // the attachment folder that the backend removes when it is released.
        system.reset();
        answers.reset();
        home.reset();
    }

    void listsUnreadOldestFirstAndWritesNothing()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.SessionID() != 0);
        // Taken after signing on, so the comparison covers the fetch alone.
        const QStringList before = snapshot(maildir);
        QVERIFY(messages.Fetch());
        QCOMPARE(snapshot(maildir), before);
        // Three of the seven files written by init(): the seen, trashed, hidden and tmp ones are
        // left out.
        QCOMPARE(messages.MsgCount(), 3);
        // The index chooses the message that the Msg getters then describe.
        messages.SetMsgIndex(0);
        QCOMPARE(messages.MsgDateReceived(), mailmime::FormatReceived(1690000000));
        // The From line holds an address without a name, so the address itself is shown.
        QCOMPARE(messages.MsgOrigDisplayName(), QStringLiteral("news@example.org"));
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Weekly"));
        messages.SetMsgIndex(1);
        // Built here from the format, not with FormatReceived(), which pins the text itself: local
        // time with the date first, in 10 + 1 + 8 = 19 characters.
        QCOMPARE(messages.MsgDateReceived(),
                 QDateTime::fromSecsSinceEpoch(1700000100).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        QCOMPARE(messages.MsgDateReceived().size(), 19);
        QCOMPARE(messages.MsgOrigDisplayName(), QString::fromUtf8("José Müller"));
        QCOMPARE(messages.MsgSubject(), QString::fromUtf8("Café au lait"));
        messages.SetMsgIndex(2);
        // The hyphen in the host name is not taken for a flag.
        QCOMPARE(messages.MsgOrigDisplayName(), QStringLiteral("Bob Example"));
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Files"));
    }

    // A file whose name gives no delivery time and whose modification time is none (0) has no
    // usable date: its Date and Time cells and the viewer's date panel stay empty.
    void messageWithoutADateShowsNone()
    {
        writeBytes(maildir + QStringLiteral("/new/undated"),
                   "From: Una <una@example.org>\nSubject: When?\n\nno date\n");
        // Done after the write, which would otherwise leave the current time. A time of 0 also
        // sorts first, which puts the message in row 1 of the grid.
        setMtime(maildir + QStringLiteral("/new/undated"), 0);
        test::ScriptedMailQuestions& mail = *answers;
        test::ScriptedMsgBoxes boxes;
        // Queued before the mail window opens, since opening it asks for the sign-on.
        mail.logons.append(localAnswer(maildir));
        auto w = test::startEditor();
        Form1* f = test::openMailOn(*w, MakeRealMailBackend(answers->Context()));
        QVERIFY(f);
        // Four messages are unread here, the three from init() and the undated one. The first of
        // them stands in row 1.
        QCOMPARE(f->Grid1->Rows(), 6);
        QCOMPARE(f->Grid1->TextAt(1, 2), QStringLiteral("Una"));
        QCOMPARE(f->Grid1->TextAt(1, 0), QString());
        QCOMPARE(f->Grid1->TextAt(1, 1), QString());
        // Column 0 shows the date alone, the first ten characters of the formatted time. The row
        // after the undated message proves that the other dates are still filled in.
        QCOMPARE(f->Grid1->TextAt(2, 0), mailmime::FormatReceived(1690000000).left(10));
        // Start and end of the selection are both set to row 1, so ShowButton opens exactly that
        // message.
        f->Grid1->SetSelStartRow(1);
        f->Grid1->SetSelEndRow(1);
        f->ShowButton->click();
        // Form2 can be fetched once the click has been handled; it stays null if no viewer was
        // loaded, which the next check catches.
        Form2* viewer = f->LoadedForm2();
        QVERIFY(viewer);
        QCOMPARE(viewer->Text1->Text(), QStringLiteral("no date\n"));
        QCOMPARE(viewer->SSPanel1->Caption(), QString());
        QCOMPARE(viewer->SSPanel2->Caption(), QStringLiteral("Una"));
    }

    void openingMarksReadAndDecodesBody()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        messages.SetMsgIndex(1);
        QVERIFY(messages.Load(messages.MsgKey()));
        // The quoted-printable Latin-1 bytes are decoded, and the CR LF line ends of the file
        // arrive as plain newlines.
        QCOMPARE(messages.MsgNoteText(), QString::fromUtf8("Un café,\ns'il vous plaît.\n"));
        QCOMPARE(int(attachmentsOf(messages).size()), 0);
        // Marking as read renames the file from new to cur with ":2,S" added. The content has to
        // stay byte for byte the same.
        QVERIFY(!QFile::exists(maildir + QStringLiteral("/new/1700000100.M1P1.mailhost")));
        QCOMPARE(readBytes(maildir + QStringLiteral("/cur/1700000100.M1P1.mailhost:2,S")), plainMessage());

        messages.SetMsgIndex(2);
        QVERIFY(messages.Load(messages.MsgKey()));
        // Of the two alternatives the plain text is shown, not "HTML version".
        QCOMPARE(messages.MsgNoteText(), QString::fromUtf8("See the files — all of them.\n"));
        // The F flag already there is kept and S is added after it, since Maildir wants flag
        // letters in ASCII order.
        QVERIFY(QFile::exists(maildir + QStringLiteral("/cur/1700000200.M2P2.mail-host-T:2,FS")));

        messages.SetMsgIndex(0);
        QVERIFY(messages.Load(messages.MsgKey()));
        const QString html = messages.MsgNoteText();
        QVERIFY2(html.contains(QStringLiteral("Hello & welcome")), qPrintable(html));
        // The no-break space stays the character U+00A0 and is not turned into an ordinary space.
        QVERIFY(html.contains(QString::fromUtf8("Second\u00a0line €5")));
        // Script and style contents have to go together with their tags; "alert" and "color" occur
        // nowhere else in that message.
        QVERIFY(!html.contains(QStringLiteral("alert")));
        QVERIFY(!html.contains(QStringLiteral("color")));
        QVERIFY(!html.contains(QLatin1Char('<')));

        // All three messages have been opened and marked seen, so a new fetch finds nothing
        // unread.
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 0);
    }

    void deeplyNestedMessagesOpenOrAreRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("opens");
        // The limit is 32 levels: the deepest message that opens stands next to the first that
        // does not. The two large depths show that the limit stops the parser long before the end
        // of the structure.
        QTest::newRow("32 levels") << 32 << true;
        QTest::newRow("33 levels") << 33 << false;
        QTest::newRow("2,000 levels") << 2000 << false;
        QTest::newRow("20,000 levels") << 20000 << false;
    }
    void deeplyNestedMessagesOpenOrAreRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, opens);
        // A time of 1800000000 is later than those of init(), so this message is the last of four,
        // at index 3.
        writeBytes(maildir + QStringLiteral("/new/1800000000.M7P7.mailhost"), test::nestedMessage(depth));
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 4);
        messages.SetMsgIndex(3);
        // The message is listed with its subject even when it cannot be opened, because the
        // nesting matters only when the body is read.
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Deep"));
        const MailStatus s = messages.Load(messages.MsgKey());
        QCOMPARE(bool(s), opens);
        if (opens) {
            QCOMPARE(messages.MsgNoteText(), QStringLiteral("at the bottom"));
            return;
        }
        // The whole sentence is compared because the user is shown it as it stands.
        QCOMPARE(s.error,
                 QStringLiteral("The message cannot be shown: its parts are nested more than 32 levels deep."));
        // A refused message stays unread, and the mail system stays usable.
        QVERIFY(QFile::exists(maildir + QStringLiteral("/new/1800000000.M7P7.mailhost")));
        // Opening another message after the refusal shows that the session was not left in a
        // broken state.
        messages.SetMsgIndex(1);
        QVERIFY(messages.Load(messages.MsgKey()));
        QCOMPARE(messages.MsgNoteText(), QString::fromUtf8("Un café,\ns'il vous plaît.\n"));
    }

    void attachmentsSavedPrivatelyUnderSafeNames()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        messages.SetMsgIndex(2);
        QVERIFY(messages.Load(messages.MsgKey()));
        // Seven attachments; the body's two alternatives are not counted among them.
        QCOMPARE(int(attachmentsOf(messages).size()), 7);
        QStringList names;
        for (const MailAttachment& a : attachmentsOf(messages)) {
            // After loading, the attachments exist as entries in memory: pathName is empty until
            // SaveAttachments() writes the files. The names are still the sender's own, path
            // included.
            QCOMPARE(a.type, 0);
            QVERIFY(a.pathName.isEmpty());
            names << a.name;
        }
        // Of the unusual names only the control character has been changed, to a question mark.
        // Slashes, backslashes and parent folders survive here and are replaced when the file is
        // named on disk.
        QCOMPARE(names, (QStringList{QStringLiteral("big.bin"), QString::fromUtf8("naïve résumé.txt"),
                                     QString::fromUtf8("Übersicht.pdf"), QStringLiteral("../../../etc/passwd"),
                                     QStringLiteral("a\\b/c?.txt"), QStringLiteral("big.bin"),
                                     QStringLiteral("Inner note.eml")}));

        // A folder left by a run that ended abnormally (its process is gone) is cleared away.
        const QString leftover = home->path(QStringLiteral("cache/QuilletMail-attachments-999999999-abcdef"));
        // The number in the folder's name is a process ID, and 999999999 is higher than any Linux
        // gives out, so no running process can own this folder.
        QVERIFY(QDir().mkpath(leftover));
        writeBytes(leftover + QStringLiteral("/old.txt"), "old");
        QVERIFY(messages.SaveAttachments(messages.MsgKey()));
        // Saving is what triggers the clearing of leftover folders, before or while the new one is
        // filled.
        QVERIFY(!QFileInfo::exists(leftover));
        QString folder;
        QStringList files;
        for (const MailAttachment& a : attachmentsOf(messages)) {
            const QFileInfo info(a.pathName);
            QVERIFY2(info.isFile(), qPrintable(info.filePath()));
            QVERIFY(info.isAbsolute());
            // The first file sets the folder, and all later ones have to lie in the same one.
            if (folder.isEmpty())
                folder = info.absolutePath();
            QCOMPARE(info.absolutePath(), folder);
            // Qt's permission bits are hexadecimal groups: 0x0700 stands for the current user,
            // 0x0070 for the group and 0x0007 for others. With read and write for the user taken
            // out nothing may remain, so execute is ruled out as well.
            QCOMPARE(int(info.permissions() & 0x0777 & ~(QFile::ReadUser | QFile::WriteUser)), 0);
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                     QFileDevice::Permissions());
            files << info.fileName();
        }
        QVERIFY(folder.startsWith(home->path(QStringLiteral("cache"))));
        // stat() is used because it gives the plain Unix mode. Here 0777 is octal, unlike the
        // hexadecimal mask above, and 0700 keeps other users out of the folder.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // A set drops duplicates, so equal sizes mean that no two attachments share a file name.
        QCOMPARE(files.size(), QSet<QString>(files.begin(), files.end()).size());
        for (const QString& f : files) {
            // No separator and no parent reference may be left in a name, so the path cannot lead
            // out of the folder.
            QVERIFY(!f.contains(QLatin1Char('/')) && !f.contains(QLatin1Char('\\')) &&
                    !f.contains(QLatin1String("..")));
            for (const QChar c : f)
                QVERIFY(c.unicode() >= 0x20);
        }
        QCOMPARE(files.at(0), QStringLiteral("big.bin"));
        // The second file of the same name gets its number before the extension, so the extension
        // still works.
        QCOMPARE(files.at(5), QStringLiteral("big (2).bin"));
        QVERIFY(files.at(6).endsWith(QLatin1String(".eml")));
        // Compares all 5 MB with the bytes that attachmentMessage() encoded.
        QCOMPARE(readBytes(attachmentsOf(messages).at(0).pathName), big);
        // The line end before the next boundary belongs to the boundary, so the file has no
        // newline at its end.
        QCOMPARE(readBytes(attachmentsOf(messages).at(1).pathName), QByteArray("resume"));
        QVERIFY(readBytes(attachmentsOf(messages).at(6).pathName).contains("Subject: Inner note"));
        // The path and the name follow each other on one line of the attachment list.
        QVERIFY(!attachmentsOf(messages).at(3).pathName.contains(QLatin1String("etc/passwd")));

        // Saved files go with the program's mail system.
        system->SetBackend(nullptr);
        // Dropping the backend removes the folder with the seven files in it.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void leftoverFoldersRemovedWithoutFollowingLinks()
    {
        const QString cache = home->path(QStringLiteral("cache"));
        // Lies outside the cache and stands for the user's own data. Clearing that followed a link
        // would delete files in here.
        const QString keep = home->path(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep + QStringLiteral("/inner")));
        QVERIFY(QDir().mkpath(cache));
        writeBytes(keep + QStringLiteral("/precious.txt"), "precious");
        writeBytes(keep + QStringLiteral("/inner/deeper.txt"), "deeper");
        // A link named like a leftover folder, and a leftover holding a link and a folder.
        const QString link = cache + QStringLiteral("/QuilletMail-attachments-999999998-linked");
        QVERIFY(QFile::link(keep, link));
        const QString leftover = cache + QStringLiteral("/QuilletMail-attachments-999999997-abcdef");
        QVERIFY(QDir().mkpath(leftover));
        writeBytes(leftover + QStringLiteral("/old.txt"), "old");
        // This leftover holds a file and a link to a file. Both entries can be removed, so the
        // folder has to go while the link's target stays.
        QVERIFY(QFile::link(keep + QStringLiteral("/precious.txt"), leftover + QStringLiteral("/link.txt")));
        const QString nested = cache + QStringLiteral("/QuilletMail-attachments-999999996-nested");
        QVERIFY(QDir().mkpath(nested));
        // This leftover holds a link to a folder and, below, a real subfolder. The link may be
        // removed, but the subfolder is not entered, so the leftover itself has to stay.
        QVERIFY(QFile::link(keep, nested + QStringLiteral("/folder-link")));
        QVERIFY(QDir().mkpath(nested + QStringLiteral("/made-by-someone")));
        writeBytes(nested + QStringLiteral("/made-by-someone/theirs.txt"), "theirs");
        // Another user's folder is not ours to remove (only root can make one to try it).
        const QString foreign = cache + QStringLiteral("/QuilletMail-attachments-999999995-foreign");
        // Giving a folder to another user needs root, so without it this case is neither set up
        // nor checked.
        const bool root = ::getuid() == 0;
        if (root) {
            QVERIFY(QDir().mkpath(foreign));
            writeBytes(foreign + QStringLiteral("/theirs.txt"), "theirs");
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        }

        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        messages.SetMsgIndex(2);
        QVERIFY(messages.Load(messages.MsgKey()));
        // The call that clears the leftover folders; the checks below look at what it did.
        QVERIFY(messages.SaveAttachments(messages.MsgKey()));

        QCOMPARE(readBytes(keep + QStringLiteral("/precious.txt")), QByteArray("precious"));
        QCOMPARE(readBytes(keep + QStringLiteral("/inner/deeper.txt")), QByteArray("deeper"));
        // A link in the cache is left alone even when its name fits a leftover folder. isSymLink()
        // looks at the link itself, where exists() would look at its target.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(readBytes(nested + QStringLiteral("/made-by-someone/theirs.txt")), QByteArray("theirs"));
        // The link inside the folder was removed as a link, although the subfolder beside it was
        // left with its file.
        QVERIFY(!QFileInfo(nested + QStringLiteral("/folder-link")).isSymLink());
        if (root)
            QCOMPARE(readBytes(foreign + QStringLiteral("/theirs.txt")), QByteArray("theirs"));
    }

    void manyAttachmentsOfOneNameAndAHugeNameAreSaved()
    {
        // The message holds this many attachments named a.txt, each containing its own index, and
        // after them one with a very long name.
        constexpr int kCount = 10000;
        writeBytes(maildir + QStringLiteral("/new/1800000000.M7P7.mailhost"), test::manyAttachmentsMessage(kCount));
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        messages.SetMsgIndex(3);
        QVERIFY(messages.Load(messages.MsgKey()));
        QCOMPARE(messages.MsgNoteText(), QStringLiteral("body"));
        QCOMPARE(int(attachmentsOf(messages).size()), kCount + 1);
        QVERIFY(messages.SaveAttachments(messages.MsgKey()));
        // A sample from both ends and the middle. Index 0 keeps "a.txt" and index i becomes "a
        // (i+1).txt", so index 1 is "a (2).txt" and the last one "a (10000).txt". The content has
        // to be the index, which shows that names and data were not mixed up.
        for (int i : {0, 1, 2, 9, 99, 1234, kCount - 1}) {
            const QFileInfo info(attachmentsOf(messages).at(i).pathName);
            QCOMPARE(info.fileName(), i == 0 ? QStringLiteral("a.txt") : QStringLiteral("a (%1).txt").arg(i + 1));
            QCOMPARE(readBytes(info.filePath()), QByteArray::number(i));
        }
        const QString longName = QFileInfo(attachmentsOf(messages).at(kCount).pathName).fileName();
        // Common Linux file systems allow 255 bytes for a file name. The limit counts bytes, not
        // characters, hence the encoding before the size is taken.
        QVERIFY(QFile::encodeName(longName).size() <= 255);
        QVERIFY(longName.startsWith(QLatin1String("nnnnnnnnnn")));
        // Shortening takes characters from the middle, so that the start and the extension both
        // remain.
        QVERIFY(longName.endsWith(QLatin1String(".bin")));
        QCOMPARE(readBytes(attachmentsOf(messages).at(kCount).pathName), QByteArray("long"));
        // Counts what is on disk: had two attachments been given one name, a file would be missing
        // here.
        QCOMPARE(
            QDir(QFileInfo(attachmentsOf(messages).at(kCount).pathName).absolutePath()).entryList(QDir::Files).size(),
            kCount + 1);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isMessage");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("report.pdf") << false << QStringLiteral("report.pdf");
        // The two dots and the slash become two underscores, and the backslash and the second
        // slash one each. The dot before the extension stays.
        QTest::newRow("separators and parent")
            << QStringLiteral("../a\\b/c.txt") << false << QStringLiteral("__a_b_c.txt");
        // A leading dot would hide the file, so it is replaced.
        QTest::newRow("leading dot") << QStringLiteral(".bashrc") << false << QStringLiteral("_bashrc");
        // An empty name is replaced by a default; for an attached message that is one with the
        // .eml extension.
        QTest::newRow("empty message") << QString() << true << QStringLiteral("message.eml");
        // Names are cut to 200 bytes: 196 letters and the four bytes of ".txt".
        QTest::newRow("long, extension kept") << QString(300, QLatin1Char('x')) + QStringLiteral(".txt") << false
                                              << QString(196, QLatin1Char('x')) + QStringLiteral(".txt");
        // The same 200 bytes, counted in UTF-8: é takes two, so 98 of them and the extension fill
        // it exactly.
        QTest::newRow("long UTF-8, whole characters") << QString(300, QChar(0x00E9)) + QStringLiteral(".txt") << false
                                                      << QString(98, QChar(0x00E9)) + QStringLiteral(".txt");
        // Each of these characters takes four bytes in UTF-8, so 50 fit. In a QString each is a
        // pair of UTF-16 units, and a cut between the two would leave half a character.
        QTest::newRow("long, surrogate pair not split")
            << QString::fromUcs4(std::u32string(100, U'\U0001F600').c_str(), 100) << false
            << QString::fromUcs4(std::u32string(50, U'\U0001F600').c_str(), 50);
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, isMessage);
        QFETCH(QString, safe);
        QCOMPARE(mailmime::SafeFileName(name, isMessage), safe);
    }

    void missingFolderFailsSignOn()
    {
        test::ScriptedMailQuestions& mail = *answers;
        LogonAnswer a = localAnswer(home->path(QStringLiteral("NoSuchMaildir")));
        mail.logons.append(a);
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        const MailStatus s = session.SetAction(1);
        QVERIFY(!s);
        // A failure is told apart from Cancel: cancelled stays false and the error names the
        // folder.
        QVERIFY(!s.cancelled);
        QVERIFY2(s.error.contains(QStringLiteral("NoSuchMaildir")), qPrintable(s.error));
        // A failed sign-on leaves the session without an ID.
        QCOMPARE(session.SessionID(), 0);
        // Trying again shows the logon dialog again.
        mail.logons.append(localAnswer(maildir));
        QVERIFY(session.SetAction(1));
        QCOMPARE(mail.logonsAsked.size(), 2);
        // logonsAsked records the account each dialog was opened with. The second one starts from
        // the path that failed, so the user can correct it instead of starting over.
        QCOMPARE(mail.logonsAsked.at(1).maildirPath, home->path(QStringLiteral("NoSuchMaildir")));
    }

    void cancelIsAFailedSignOn()
    {
        // No answer is queued, which the scripted questions treat as pressing Cancel.
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        const MailStatus s = session.SetAction(1);
        QVERIFY(!s);
        QVERIFY(s.cancelled);
        MAPIMessages messages(*system, &owner);
        // This object was given no session ID, and nothing is signed on, so the fetch has to fail.
        QVERIFY(!messages.Fetch());
    }

    void signOnOnceARunAndAccountKeptWithoutPasswords()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        LogonAnswer a = localAnswer(maildir);
        // The host names are set so that they can be looked for in the saved file and in the next
        // run's dialog.
        a.account.imap.host = QStringLiteral("imap.example.org");
        a.account.smtp.host = QStringLiteral("smtp.example.org");
        mail.logons.append(a);
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        QVERIFY(session.SetAction(1));
        // The second sign-on uses the one already made. Had it asked again, the empty queue would
        // have cancelled it and logonsAsked would hold two entries.
        QVERIFY(session.SetAction(1));
        QCOMPARE(mail.logonsAsked.size(), 1);
        const QByteArray file = readBytes(MailAccount::FilePath());
        QVERIFY(file.contains("imap.example.org"));
        QVERIFY(file.contains(QFile::encodeName(maildir)));
        // The beginning shared by both test passwords, so neither of them can be in the file
        // unnoticed.
        QVERIFY(!file.contains("never-stored"));
        QFileInfo info(MailAccount::FilePath());
        // The account file must not be readable by the group or by others.
        QCOMPARE(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
        const MailAccount loaded = MailAccount::Load();
        QCOMPARE(loaded.maildirPath, maildir);
        QCOMPARE(loaded.imap.host, QStringLiteral("imap.example.org"));
        QCOMPARE(loaded.yourAddress, QStringLiteral("me@example.org"));

        // The next run fills the dialog in with it.
        system->SetBackend(MakeRealMailBackend(answers->Context()));
        MAPISession again(*system, &owner);
        again.LogonUI = true;
        // With nothing queued this sign-on is cancelled, but the dialog is still recorded together
        // with the account it was filled from, which is what the next lines check.
        QVERIFY(!again.SetAction(1));
        QCOMPARE(mail.logonsAsked.size(), 2);
        QCOMPARE(mail.logonsAsked.at(1).maildirPath, maildir);
        QCOMPARE(mail.logonsAsked.at(1).smtp.host, QStringLiteral("smtp.example.org"));
    }

    // Signing on afresh in the same run: Cancel and a failure change nothing; the same folder
    // keeps the session, another folder is read from then on.
    void signingOnAfreshHoldsForTheRun()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 3);
        // The ID given by the first sign-on. It has to hold until another folder is chosen.
        const qint64 first = messages.SessionID();
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        // Makes SetAction(1) ask again even though the system is signed on.
        session.NewSession = true;
        QVERIFY(session.SetAction(1).cancelled);
        QCOMPARE(mail.logonsAsked.size(), 2);
        // After Cancel the session still reports the ID of the sign-on in force.
        QCOMPARE(session.SessionID(), first);

        LogonAnswer smtp = localAnswer(maildir);
        smtp.account.useSmtp = true;
        smtp.account.smtp.host = QStringLiteral("smtp.example.org");
        smtp.account.smtp.port = 587;
        mail.logons.append(smtp);
        QVERIFY(session.SetAction(1));
        // The account now has SMTP but reads the same folder, so the ID stays. The changed
        // settings are saved all the same.
        QCOMPARE(session.SessionID(), first);
        QVERIFY(MailAccount::Load().useSmtp);

        mail.logons.append(localAnswer(home->path(QStringLiteral("NoSuchMaildir"))));
        QVERIFY(!session.SetAction(1));
        // Four dialogs so far: the first sign-on, the cancelled one, the one that added SMTP and
        // the failed one.
        QCOMPARE(mail.logonsAsked.size(), 4);
        // The fourth dialog was filled from the last accepted account, the one with SMTP. The
        // failure after it leaves the ID and the old folder in place.
        QVERIFY(mail.logonsAsked.at(3).useSmtp);
        QCOMPARE(session.SessionID(), first);
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 3);

        const QString other = home->path(QStringLiteral("Other"));
        for (const char* sub : {"new", "cur", "tmp"})
            QDir().mkpath(other + QLatin1Char('/') + QLatin1String(sub));
        writeBytes(other + QStringLiteral("/new/1800000000.M9P9.mailhost"),
                   "From: far@example.org\nSubject: Elsewhere\n\nx\n");
        mail.logons.append(localAnswer(other));
        QVERIFY(session.SetAction(1));
        // Only a valid ID is asked for here. The messages object was not given it, yet its next
        // fetch reads the new folder.
        QVERIFY(session.SessionID() != 0);
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 1);
        messages.SetMsgIndex(0);
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Elsewhere"));
    }

    void laterChecksSeeNewAndReadMessages()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 3);
        writeBytes(maildir + QStringLiteral("/new/1800000000.M9P9.mailhost"),
                   "From: late@example.org\nSubject: Later\n\nx\n");
        // Read in another mail program.
        QVERIFY(QFile::rename(maildir + QStringLiteral("/new/1700000100.M1P1.mailhost"),
                              maildir + QStringLiteral("/cur/1700000100.M1P1.mailhost:2,S")));
        // One message has come and one has gone, so the count stays at three. The subjects below
        // show that the set was really read again: Weekly, Files, Later in order of time.
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 3);
        messages.SetMsgIndex(2);
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Later"));
        messages.SetMsgIndex(1);
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Files"));
    }

    void aCheckDuringOpeningLeavesTheSetWhole()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        // Selects the message with the 5 MB attachment, the largest one in the folder.
        messages.SetMsgIndex(2);
        // The watch's tick comes while the message is being read.
        bool ticked = false;
        // A timer of 0 ms fires as soon as an event loop runs. The test itself runs none before
        // Load(), so the fetch takes place while that call is waiting.
        QTimer::singleShot(0, [&] { ticked = bool(messages.Fetch()); });
        QVERIFY(messages.Load(messages.MsgKey()));
        // True only if the timer fired during Load() and its fetch succeeded, so the test cannot
        // pass without the overlap.
        QVERIFY(ticked);
        // The message just opened has left the unread set, and the other two remain in their
        // order.
        QCOMPARE(messages.MsgCount(), 2);
        messages.SetMsgIndex(1);
        QCOMPARE(messages.MsgSubject(), QString::fromUtf8("Café au lait"));
    }

    void bodiesAndNamesDecoded_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("attachments");
        // With a charset nobody knows, bytes that form valid UTF-8 are read as UTF-8. In the next
        // row F6 stands alone, which UTF-8 does not allow, and is read as Latin-1; both give
        // "Köln".
        QTest::newRow("unknown charset, UTF-8 bytes")
            << QByteArray(
                   "From: a@example.org\nSubject: x\nContent-Type: text/plain; charset=x-no-such\n\nK\xc3\xb6ln\n")
            << "a@example.org"
            << "x" << QString::fromUtf8("Köln\n") << QStringList();
        QTest::newRow("unknown charset, Latin-1 bytes")
            << QByteArray("From: a@example.org\nSubject: x\nContent-Type: text/plain; charset=x-no-such\n\nK\xf6ln\n")
            << "a@example.org"
            << "x" << QString::fromUtf8("Köln\n") << QStringList();
        // ASCII bytes that only a converter reads right.
        QTest::newRow("UTF-7 body")
            << QByteArray(
                   "From: a@example.org\nSubject: x\nContent-Type: text/plain; charset=utf-7\n\nHi Mom -+Jjo--!\n")
            << "a@example.org"
            << "x" << QString::fromUtf8("Hi Mom -\u263a-!\n") << QStringList();
        // The size is given because the text contains zero bytes, at which the constructor would
        // otherwise stop. The header and its blank line take 75 bytes and the three UTF-16
        // characters six, 81 in all.
        QTest::newRow("UTF-16 body") << QByteArray("From: a@example.org\nSubject: x\nContent-Type: text/plain; "
                                                   "charset=utf-16be\n\n\0h\0i\0\n",
                                                   81)
                                     << "a@example.org"
                                     << "x" << QStringLiteral("hi\n") << QStringList();
        // The literal is split after \x9f because the compiler would read the following e as one
        // more hexadecimal digit.
        QTest::newRow("raw UTF-8 header") << QByteArray("From: J\xc3\xb6rg <j@example.org>\nSubject: Gr\xc3\xbc\xc3\x9f"
                                                        "e\n\nhi\n")
                                          << QString::fromUtf8("Jörg") << QString::fromUtf8("Grüße") << "hi\n"
                                          << QStringList();
        // Unfolding takes out the line break and keeps the white space after it, hence the two
        // spaces in the subject. The comma inside the quotes does not separate two senders.
        QTest::newRow("folded subject, quoted name")
            << QByteArray("From: \"Smith, Ann\" <ann@example.org>\nSubject: a long\n  subject line\n\nb\n")
            << "Smith, Ann"
            << "a long  subject line"
            << "b\n"
            << QStringList();
        QTest::newRow("control characters shown as ?")
            << QByteArray("From: =?UTF-8?Q?Eve=07?= <e@example.org>\nSubject: =?UTF-8?Q?a=1Bb?=\n\nb\n") << "Eve?"
            << "a?b"
            << "b\n"
            << QStringList();
        // The first line is blank, so the header is empty and everything after that line is the
        // body.
        QTest::newRow("no From, no Subject") << QByteArray("\nonly a body\n") << ""
                                             << ""
                                             << "only a body\n"
                                             << QStringList();
        // A file name alone does not make a text part an attachment when it is marked inline. The
        // image has neither a name nor a disposition and is not listed.
        QTest::newRow("inline text with a name is the body")
            << QByteArray("From: a@example.org\nSubject: s\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
                          "Content-Type: text/plain; name=notes.txt\nContent-Disposition: inline\n\nnotes\n--B\n"
                          "Content-Type: image/png\n\nPNG\n--B--\n")
            << "a@example.org"
            << "s"
            << "notes" << QStringList();
        // The first text part is passed over as the body because its disposition is attachment;
        // the second one is shown.
        QTest::newRow("text attachment before the body")
            << QByteArray("From: a@example.org\nSubject: s\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
                          "Content-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\nfile\n--B\n"
                          "Content-Type: text/plain\n\nbody\n--B--\n")
            << "a@example.org"
            << "s"
            << "body" << QStringList{"a.txt"};
        // Structures other mail programs read whole; the expected values are Python's email
        // package's reading (tests/mail/python_reading.py over fuzz/corpus/mime/), with the
        // body's line ends as the viewer gets them.
        QTest::newRow("inner boundary that begins with the outer one")
            << QByteArray("From: Ann <a@example.org>\nSubject: Prefix\nMIME-Version: 1.0\n"
                          "Content-Type: multipart/mixed; boundary=\"abc\"\n\n"
                          "--abc\nContent-Type: multipart/alternative; boundary=\"abc--x\"\n\n"
                          "--abc--x\nContent-Type: text/plain\n\ninner text\n"
                          "--abc--x\nContent-Type: text/html\n\n<p>inner html</p>\n--abc--x--\n"
                          "--abc\nContent-Type: application/pdf\n"
                          "Content-Disposition: attachment; filename=\"after.pdf\"\n\nPDF\n--abc--\n")
            << "Ann"
            << "Prefix"
            << "inner text" << QStringList{"after.pdf"};
        // The parent's delimiters end the inner multipart at once, so its parts are the
        // parent's and everything after the first close is the epilogue.
        QTest::newRow("inner multipart that reuses its parent's boundary")
            << QByteArray("From: Old Mailer <old@example.org>\nSubject: Reused\nMIME-Version: 1.0\n"
                          "Content-Type: multipart/mixed; boundary=\"B\"\n\n"
                          "--B\nContent-Type: multipart/alternative; boundary=\"B\"\n\n"
                          "--B\nContent-Type: text/plain\n\nplain text\n"
                          "--B\nContent-Type: text/html\n\n<p>html text</p>\n--B--\n"
                          "--B\nContent-Type: application/octet-stream\n"
                          "Content-Disposition: attachment; filename=\"data.bin\"\n\nDATA\n--B--\n")
            << "Old Mailer"
            << "Reused"
            << "plain text" << QStringList();
        // A line without a colon cannot be a header field. It ends the header and is itself the
        // first line of the body, and the Subject line after it no longer counts.
        QTest::newRow("header ends without a blank line")
            << QByteArray("From: Ann <a@example.org>\nSubject: No gap\nThis line starts the body.\n"
                          "Subject: not a header\n")
            << "Ann"
            << "No gap"
            << "This line starts the body.\nSubject: not a header\n"
            << QStringList();
        // The same rule inside a part: the line after Content-Type starts the part's text.
        QTest::newRow("part's header ends without a blank line")
            << QByteArray("From: Ann <a@example.org>\nSubject: Part\nContent-Type: multipart/mixed; boundary=B\n\n"
                          "--B\nContent-Type: text/plain\nthe part's text\n--B--\n")
            << "Ann"
            << "Part"
            << "the part's text" << QStringList();
        // A carriage return alone ends a line here, in the header as well as in the body, and two
        // in a row make the blank line between them.
        QTest::newRow("lone CR line ends")
            << QByteArray("From: Carl <c@example.org>\rSubject: Old Mac\rContent-Type: text/plain\r\r"
                          "line one\rline two\r")
            << "Carl"
            << "Old Mac"
            << "line one\nline two\n"
            << QStringList();
        // Boundaries have to be found behind a lone carriage return too, and the one before a
        // boundary does not belong to the part.
        QTest::newRow("lone CR line ends in a multipart")
            << QByteArray("From: Carl <c@example.org>\rSubject: Old Mac\r"
                          "Content-Type: multipart/mixed; boundary=B\r\r--B\rContent-Type: text/plain\r\r"
                          "body text\r--B\rContent-Type: application/octet-stream\r"
                          "Content-Disposition: attachment; filename=\"mac.bin\"\r\rBIN\r--B--\r")
            << "Carl"
            << "Old Mac"
            << "body text" << QStringList{"mac.bin"};
    }
    void bodiesAndNamesDecoded()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, sender);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QStringList, attachments);
        // Built with the size so that the zero bytes of the UTF-16 row are kept.
        const std::string bytes(raw.constData(), size_t(raw.size()));
        // The list shows sender and subject from the header alone, the viewer needs the whole
        // message. Both paths are run on the same bytes.
        const mailmime::HeaderSummary h = mailmime::SummariseHeader(mailmime::HeaderOf(bytes));
        QCOMPARE(h.sender, sender);
        QCOMPARE(h.subject, subject);
        // False here, since names are all that is compared; uuencodedAttachmentsDecoded() passes
        // true and reads the attachment's data.
        const mailmime::ParsedMessage m = mailmime::ParseMessage(bytes, false);
        QCOMPARE(m.noteText, body);
        QStringList names;
        for (const mailmime::AttachmentPart& a : m.attachments)
            names << a.name;
        QCOMPARE(names, attachments);
    }

    void uuencodedAttachmentsDecoded_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("data");
        // A line begins with its byte count as a character 32 above the number: "8" is 56, so 24
        // bytes follow, the length of the expected text. The backquote stands for 0 and ends the
        // data. The row that counts too far begins with "M", 77 - 32 = 45, but holds only three
        // bytes.
        QTest::newRow("text") << QByteArray("begin 644 hello.txt\n82&5L;&\\L('5U96YC;V1E9\"!W;W)L9\"$*\n`\nend\n")
                              << QByteArray("Hello, uuencoded world!\n");
        // "#" is 35, so three bytes follow. The data is decoded even though no begin line comes
        // before it.
        QTest::newRow("CR LF lines, no begin line") << QByteArray("#86)C\r\n`\r\nend\r\n") << QByteArray("abc");
        // A count past what the line holds gives what it holds.
        QTest::newRow("count past the line") << QByteArray("begin 644 x\nM86)C\n`\nend\n") << QByteArray("abc");
        QTest::newRow("nothing after begin") << QByteArray("begin 644 x\n") << QByteArray();
    }
    void uuencodedAttachmentsDecoded()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, data);
        // The encoded text has to end with a newline, because the closing boundary is put right
        // behind it and must start a line.
        const QByteArray raw = "From: a@example.org\nSubject: uu\nContent-Type: multipart/mixed; boundary=B\n\n"
                               "--B\nContent-Type: text/plain\n\nbody\n--B\n"
                               "Content-Type: application/octet-stream\n"
                               "Content-Disposition: attachment; filename=x.bin\n"
                               "Content-Transfer-Encoding: x-uuencode\n\n" +
                               encoded + "--B--\n";
        const mailmime::ParsedMessage m = mailmime::ParseMessage(raw.toStdString(), true);
        QCOMPARE(m.noteText, QStringLiteral("body"));
        QCOMPARE(int(m.attachments.size()), 1);
        QCOMPARE(QByteArray::fromStdString(m.attachments[0].data), data);
    }

    void sendersAsListed_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QString>("sender");
        const auto row = [](const char* name, const QByteArray& from, const char* sender) {
            QTest::newRow(name) << from << QString::fromUtf8(sender);
        };
        // In this older form the address has no display name, and the comment in parentheses
        // supplies it.
        row("comment form", "bbb@ddd.com (John X. Doe)", "John X. Doe");
        row("comment form, folded", "bbb@ddd.com\n (John X. Doe)", "John X. Doe");
        row("comment with an encoded word", "jose@example.org (=?ISO-8859-1?Q?Jos=E9_M=FCller?=)", "José Müller");
        row("comment in 8-bit", "j@example.org (J\xc3\xb6rg)", "Jörg");
        row("comment with a comma", "bbb@ddd.com (Doe, John)", "Doe, John");
        // Only the outer parentheses are dropped; the inner pair belongs to the name.
        row("nested comment", "bbb@ddd.com (John (Jack) Doe)", "John (Jack) Doe");
        // An empty comment gives no name, so the address is shown.
        row("empty comment", "bbb@ddd.com ()", "bbb@ddd.com");
        row("comment beside angle address", "<bbb@ddd.com> (John X. Doe)", "John X. Doe");
        // The order of choice is display name, then comment, then address.
        row("display name beats comment", "\"John X. Doe\" <bbb@ddd.com> (Sales)", "John X. Doe");
        row("plain name", "John Doe <j@example.org>", "John Doe");
        row("quoted name with comma", "\"Doe, John\" <j@example.org>", "Doe, John");
        row("quoted name with escapes", "\"John \\\"JD\\\" Doe\" <j@example.org>", "John \"JD\" Doe");
        // Inside quotes parentheses are ordinary characters, so this is a display name and not a
        // comment.
        row("quoted parentheses are no comment", "\"(not a comment)\" <a@example.org>", "(not a comment)");
        row("encoded name", "=?UTF-8?Q?Zo=C3=AB_Tester?= <zoe@example.org>", "Zoë Tester");
        row("encoded word in quotes", "\"=?UTF-8?B?Sm9zw6k=?=\" <j@example.org>", "José");
        // White space between two encoded words is not part of the text. The space in the result
        // comes from the underscore, which stands for one in Q encoding.
        row("two encoded words", "=?UTF-8?Q?Ann?= =?UTF-8?Q?_Lee?= <a@example.org>", "Ann Lee");
        row("address only", "bbb@ddd.com", "bbb@ddd.com");
        row("angle address only", "<bbb@ddd.com>", "bbb@ddd.com");
        // With several senders the first is shown. The next row keeps to that even when just the
        // second has a name.
        row("several addresses", "Ann <ann@example.org>, Bob <bob@example.org>", "Ann");
        row("several, the first without a name", "ann@example.org, Bob <bob@example.org>", "ann@example.org");
        row("several, comment form", "ann@example.org (Ann Lee), bob@example.org", "Ann Lee");
        // The group's name is passed over for its first member; an empty group has none, so its
        // own name is shown.
        row("group", "Team: Ann <ann@example.org>, Bob <bob@example.org>;", "Ann");
        row("group in comment form", "Team: ann@example.org (Ann Lee);", "Ann Lee");
        row("empty group", "undisclosed-recipients:;", "undisclosed-recipients");
        // A comment that is not closed runs to the end of the line.
        row("unclosed comment", "bbb@ddd.com (John", "John");
        row("colon after the address", "Ann <ann@example.org>: x", "Ann");
    }
    void sendersAsListed()
    {
        QFETCH(QByteArray, from);
        QFETCH(QString, sender);
        // Goes through a file and a fetch, not through the parser directly, so this is the text
        // the list would show.
        writeBytes(maildir + QStringLiteral("/new/1800000000.M7P7.mailhost"),
                   "From: " + from + "\nSubject: Who\n\nbody\n");
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 4);
        messages.SetMsgIndex(3);
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Who"));
        QCOMPARE(messages.MsgOrigDisplayName(), sender);
    }

    // As the list and the viewer get them from a Maildir file.
    void structuresListedAndOpened_data()
    {
        // The list takes sender and subject from the header, while opening parses the whole
        // message. Both have to agree on where the header ends, which these two shapes make hard
        // to tell.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("lone CR line ends")
            << QByteArray("From: Carl <c@example.org>\rSubject: Old Mac\r\rline one\rline two\r") << "Carl"
            << "Old Mac"
            << "line one\nline two\n";
        QTest::newRow("header ends without a blank line")
            << QByteArray("From: Ann <a@example.org>\nSubject: No gap\nThis line starts the body.\nFrom: x\n") << "Ann"
            << "No gap"
            << "This line starts the body.\nFrom: x\n";
    }
    void structuresListedAndOpened()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, sender);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        writeBytes(maildir + QStringLiteral("/new/1800000000.M7P7.mailhost"), raw);
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 4);
        messages.SetMsgIndex(3);
        QCOMPARE(messages.MsgOrigDisplayName(), sender);
        QCOMPARE(messages.MsgSubject(), subject);
        QVERIFY(messages.Load(messages.MsgKey()));
        QCOMPARE(messages.MsgNoteText(), body);
    }

    void fileNameThatIsNotUtf8Opens()
    {
        // Latin-1 "café", bytes that only look like an escape for them, and a character whose
        // second UTF-16 half lies where the escapes do.
        const QByteArray dir = QFile::encodeName(maildir);
        // E9 alone is not valid UTF-8. ED B3 A9 would decode to the surrogate U+DCE9, which UTF-8
        // does not allow either. F0 9F 92 80 is the valid character U+1F480, in UTF-16 D83D DC80,
        // and its second half must not be taken for an escaped byte.
        const QList<QByteArray> paths{dir + "/new/1750000000.M8P8.caf\xe9", dir + "/new/1750000001.M9P9.\xed\xb3\xa9",
                                      dir + "/new/1750000002.M10P10.\xf0\x9f\x92\x80"};
        for (int i = 0; i < paths.size(); ++i) {
            QFile f;
            // Opened with the raw bytes, since a path given as a QString might not reach the disk
            // unchanged. O_EXCL makes the call fail if the name already exists, so two of the
            // paths cannot end up as one file.
            const int fd = ::open(paths.at(i).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            // The file takes over the descriptor and closes it when f is destroyed at the end of
            // the pass, so the message is on disk before the sign-on.
            QVERIFY(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            f.write("From: a@example.org\nSubject: Odd name\n\nfile " + QByteArray::number(i) + "\n");
        }
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 3 + int(paths.size()));
        for (int i = 0; i < paths.size(); ++i) {
            // The times in these names are one second apart and later than those from init(), so
            // the files follow at indices 3, 4 and 5 in the order written.
            messages.SetMsgIndex(3 + i);
            QCOMPARE(messages.MsgSubject(), QStringLiteral("Odd name"));
            const MailStatus s = messages.Load(messages.MsgKey());
            QVERIFY2(s, qPrintable(s.error));
            // The number in the body shows that the key led to this very file and not to one with
            // a similar name.
            QCOMPARE(messages.MsgNoteText(), QStringLiteral("file %1\n").arg(i));
        }
        // Marked read under the same bytes.
        for (const QByteArray& path : paths) {
            QByteArray read = path;
            read.replace("/new/", "/cur/");
            read += ":2,S";
            // access() takes the bytes as they are. The old name has to be gone and the new one
            // has to differ from it in nothing but the folder and the flag.
            QCOMPARE(::access(path.constData(), F_OK), -1);
            QCOMPARE(::access(read.constData(), F_OK), 0);
        }
        // The three odd names are read now, which leaves the messages from init().
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 3);
    }

    void messageMovedElsewhereIsFoundAgain()
    {
        test::ScriptedMailQuestions& mail = *answers;
        MAPIMessages messages(*system, &owner);
        QVERIFY(signOn(mail, messages));
        QVERIFY(messages.Fetch());
        // Another mail program moves it to cur/ without marking it read.
        QVERIFY(QFile::rename(maildir + QStringLiteral("/new/1700000100.M1P1.mailhost"),
                              maildir + QStringLiteral("/cur/1700000100.M1P1.mailhost:2,")));
        messages.SetMsgIndex(1);
        // The set was fetched while the file was still in new. Its name is the same up to ":2,",
        // and by that Load() has to find it in cur.
        QVERIFY(messages.Load(messages.MsgKey()));
        // The name had an empty flag list, to which opening the message adds S.
        QVERIFY(QFile::exists(maildir + QStringLiteral("/cur/1700000100.M1P1.mailhost:2,S")));
    }
};

// The widgets in these tests need the QApplication that QTEST_MAIN creates when Qt Widgets is in
// use.
QTEST_MAIN(TestMaildir)
#include "tst_maildir.moc"
