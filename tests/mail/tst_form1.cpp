// The mail window: loading, the unread list, sleep mode and the new-mail watch, Refresh,
// Show message and what the user sees when the mail system fails, on a scripted mail system.
#include "MailWindowFixture.h"

#include "mail/Form2.h"
#include "mail/Form3.h"
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Grid.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QFontMetricsF>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Every caption the window took, in order.
struct Captions {
    explicit Captions(QWidget& w)
    {
        QObject::connect(&w, &QWidget::windowTitleChanged, &w, [this](const QString& t) { seen.append(t); });
    }
    QStringList seen;
};

QStringList rowTexts(const Grid& g, int row)
{
    QStringList cells;
    for (int c = 0; c < g.Cols(); ++c)
        cells << g.TextAt(row, c);
    return cells;
}

// Counts the paintings of a window.
struct PaintCount : QObject {
    explicit PaintCount(QWidget& w) { w.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

void clickCell(Grid& g, int row, int col)
{
    const QRect r = g.CellRect(row, col);
    QVERIFY(!r.isEmpty());
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
}

void tick(Form1& f)
{
    QVERIFY(QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection));
}

QString titles(const QList<MsgBoxRequest>& asked)
{
    QStringList t;
    for (const auto& r : asked)
        t << QStringLiteral("%1|%2|%3").arg(r.text).arg(r.style).arg(r.title);
    return t.join(QLatin1Char('\n'));
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QApplication::setActiveWindow(nullptr); }

    void loadingListsUnreadMessages()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);

        QCOMPARE(mail->logonUIs, QList<bool>{true});
        QCOMPARE(f.MAPISession1->LogonUI, true);
        QCOMPARE(f.MAPISession1->DownloadMail, false);
        QCOMPARE(f.MAPIMessages1->SessionID(), f.MAPISession1->SessionID());
        QVERIFY(f.MAPIMessages1->SessionID() != 0);
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(f.isVisible());
        QVERIFY(!f.isMinimized());
        QCOMPARE(f.Caption(), kMailCaption);
        QCOMPARE(f.TimerInterval(), 0);
        QVERIFY(!f.Timer1->isActive());
        QCOMPARE(f.UnreadCount(), 3);
        QCOMPARE(f.PreviousCount(), 3);

        // The window has no control box: only a title.
        QVERIFY(f.windowFlags() & Qt::CustomizeWindowHint);
        QVERIFY(!(f.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(f.size(), TwipsRect(0, 0, 7875, 2535).size());

        Grid& g = *f.Grid1;
        QCOMPARE(g.Rows(), 5);
        QCOMPARE(g.FixedRows(), 1);
        QCOMPARE(rowTexts(g, 0), (QStringList{"Date", "Time", "Sender", "Subject"}));
        QCOMPARE(rowTexts(g, 1), (QStringList{"2026/12/18", "09:01:02", "Ann Archer", "Minutes"}));
        QCOMPARE(rowTexts(g, 2), (QStringList{"2026/12/19", "10:11:12", "Bob Baker", "Budget"}));
        QCOMPARE(rowTexts(g, 3), (QStringList{"2026/12/20", "23:59:58", "Cy Carter", "Party"}));
        QCOMPARE(rowTexts(g, 4), (QStringList{"", "", "", ""}));

        // The window's font is bold; the grid draws in the regular weight, and its column
        // widths are the sample texts in that font with the cells' room around the text, so
        // a date and a time stand whole in their cells. The grid fits four columns and six
        // rows with their lines.
        QFont windowFont = DesignFont(QStringLiteral("MS Sans Serif"), 8.25);
        windowFont.setBold(true);
        QCOMPARE(f.font(), windowFont);
        QVERIFY(!g.font().bold());
        QCOMPARE(g.font().weight(), QFont::Normal);
        QCOMPARE(g.font().pointSizeF(), 9.75);
        const QFontMetricsF m(g.font());
        const QStringList samples{"12/12/1997", "12:12.60 PM", "MSG SENDER", "TYPICAL SUBJECT OF A MESSAGE'S SUBJECT"};
        int sum = 0;
        for (int c = 0; c < 4; ++c) {
            const int measured = qRound((m.horizontalAdvance(samples[c]) + 2 * Grid::TextPadding) * 15);
            // The subject column gives up what would reach past the window's right margin.
            if (c < 3)
                QCOMPARE(g.ColWidth(c), measured);
            else
                QCOMPARE(g.ColWidth(c), std::min(measured, 7875 - 240 - sum - 5 * 15));
            sum += g.ColWidth(c);
        }
        QVERIFY(g.geometry().right() < f.width() - Twips(120) + 2);
        const QFontMetrics drawn(g.font());
        for (int c = 0; c < 2; ++c)
            QVERIFY2(drawn.horizontalAdvance(g.TextAt(3, c)) <= g.CellRect(3, c).width() - 2 * Grid::TextPadding,
                     qPrintable(g.TextAt(3, c)));
        QCOMPARE(g.GridLineWidth(), 1);
        QCOMPARE(g.width(), Twips(sum + 5 * 15));
        QCOMPARE(g.height(), Twips(6 * g.RowHeight(0) + 6 * 15));
        QCOMPARE(g.pos(), QPoint(Twips(120), Twips(240)));
    }

    void firstDisplayRefillsUnderVizEruz()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        // The window as the menu command makes it, watched from the start.
        Form1 f(*w, mailOf(*w).Mail(), w.get());
        Captions captions(f);
        f.LoadSequence();
        QCOMPARE(f.Caption(), kMailCaption);
        QVERIFY(captions.seen.isEmpty());
        QCOMPARE(f.Grid1->Rows(), 5);
        f.show();
        QCOMPARE(captions.seen, (QStringList{"VizEruz", "Quillet '97 - QuilletMail"}));
        QCOMPARE(f.Grid1->Rows(), 5);
        QCOMPARE(f.TimerInterval(), 0);
        QCOMPARE(mail->fetches, 1);
        QVERIFY(boxes.asked.isEmpty());
    }

    void captionStepsOfLoadingAndRestore()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Captions captions(f);

        f.MinimizeButton->click();
        QVERIFY(f.isMinimized());
        QCOMPARE(f.Caption(), QStringLiteral("3 Unread Message(s)"));
        QCOMPARE(f.TimerInterval(), Form1::WatchInterval);
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 30000);

        // Restoring refills from the set as last fetched, without fetching.
        const int fetches = mail->fetches;
        mail->deliver(QStringLiteral("m4"), QStringLiteral("2026/12/21 07:00:00"), QStringLiteral("Di"),
                      QStringLiteral("Late"));
        f.setWindowState(Qt::WindowNoState);
        QCOMPARE(mail->fetches, fetches);
        QCOMPARE(captions.seen, (QStringList{"3 Unread Message(s)", "VizEruz", "Quillet '97 - QuilletMail"}));
        QCOMPARE(f.TimerInterval(), 0);
        QCOMPARE(f.Grid1->Rows(), 5);
        QVERIFY(boxes.asked.isEmpty());
    }

    void receivedDateTexts_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("19 characters") << "2026/12/20 08:15:30"
                                       << "2026/12/20"
                                       << "08:15:30";
        QTest::newRow("16 characters overlap in 2") << "12/12/1997 12:12"
                                                    << "12/12/1997"
                                                    << "97 12:12";
        QTest::newRow("9 characters") << "1/12/1997"
                                      << "1/12/1997"
                                      << "/12/1997";
        QTest::newRow("shorter than 8") << "9/1/97"
                                        << "9/1/97"
                                        << "9/1/97";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void receivedDateTexts()
    {
        QFETCH(QString, received);
        QFETCH(QString, date);
        QFETCH(QString, time);
        TempHome home;
        ScriptedMailSystem mail;
        mail->deliver(QStringLiteral("k"), received, QStringLiteral("S"), QStringLiteral("T"));
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QCOMPARE(f.Grid1->TextAt(1, 0), date);
        QCOMPARE(f.Grid1->TextAt(1, 1), time);
    }

    void loadingWithNoUnreadMessages()
    {
        TempHome home;
        ScriptedMailSystem mail;
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QCOMPARE(titles(boxes.asked), QStringLiteral("There are no unread messages!|40|Quillet '97 - QuilletMail"));
        QVERIFY(f.isMinimized());
        QCOMPARE(f.Grid1->Rows(), 1);
        QCOMPARE(rowTexts(*f.Grid1, 0), (QStringList{"Date", "Time", "Sender", "Subject"}));
        QCOMPARE(f.TimerInterval(), Form1::WatchInterval);
        // The loading's own caption goes over the count once the minimised window is shown.
        QCOMPARE(f.Caption(), kMailCaption);
        QCoreApplication::processEvents();
        QCOMPARE(f.Caption(), kMailCaption);

        // With no message at all, the selection lies in the header row.
        boxes.asked.clear();
        f.ShowButton->click();
        QCOMPARE(titles(boxes.asked),
                 QStringLiteral("You must first select a message from the List.|40|Quillet '97 - QuilletMail"));

        // That caption step belongs to the loading only: a later minimising shows the count.
        boxes.asked.clear();
        f.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(f.isMinimized());
        QCOMPARE(titles(boxes.asked), QStringLiteral("There are no Unread Messages|0|Quillet '97"));
        QCOMPARE(f.Caption(), QStringLiteral("0 Unread Message(s)"));
    }

    void failedSignOnStopsSilentlyAndRefreshSignsOnAgain()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->signOnFails = true;
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(f.isVisible());
        QVERIFY(!f.isMinimized());
        QCOMPARE(f.Caption(), kMailCaption);
        QCOMPARE(f.TimerInterval(), Form1::WatchInterval);
        QCOMPARE(f.MAPIMessages1->SessionID(), 0);
        QCOMPARE(mail->fetches, 0);
        // The empty grid in its design-time size.
        QCOMPARE(f.Grid1->size(), TwipsRect(0, 0, 7605, 1515).size());
        QCOMPARE(f.Grid1->TextAt(0, 0), QString());
        // The watch runs, but without a session it has nothing to look at.
        tick(f);
        QCOMPARE(f.Caption(), kMailCaption);
        QCOMPARE(mail->fetches, 0);
        QVERIFY(boxes.asked.isEmpty());

        // Refresh signs on again with the logon dialog; a second failure is told.
        mail->signOnError = QStringLiteral("Wrong password for ann on imap.example.org.");
        f.RefreshButton->click();
        QCOMPARE(mail->logonUIs, (QList<bool>{true, true}));
        QCOMPARE(titles(boxes.asked),
                 QStringLiteral("Wrong password for ann on imap.example.org.|48|Quillet '97 - QuilletMail"));
        QCOMPARE(mail->fetches, 0);

        // Cancel in the logon dialog needs no box.
        boxes.asked.clear();
        mail->signOnCancels = true;
        f.RefreshButton->click();
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(f.MAPIMessages1->SessionID(), 0);

        mail->signOnCancels = false;
        mail->signOnFails = false;
        f.RefreshButton->click();
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(f.MAPIMessages1->SessionID() != 0);
        QCOMPARE(f.Grid1->Rows(), 5);
        QCOMPARE(rowTexts(*f.Grid1, 0), (QStringList{"Date", "Time", "Sender", "Subject"}));
        QCOMPARE(f.Grid1->TextAt(3, 2), QStringLiteral("Cy Carter"));
        QVERIFY(f.Grid1->width() != Twips(7605));
        QCOMPARE(f.TimerInterval(), 0);

        // Signed on now: a later Refresh does not ask again.
        f.RefreshButton->click();
        QCOMPARE(mail->logonUIs.size(), 4);
    }

    void failedFetchAtLoadingLeavesTheList()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->fetchError = QStringLiteral("The mail folder /home/ann/Maildir does not exist.");
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(!f.isMinimized());
        QCOMPARE(f.Grid1->Rows(), 2);
        QCOMPARE(f.TimerInterval(), Form1::WatchInterval);

        f.RefreshButton->click();
        QCOMPARE(titles(boxes.asked),
                 QStringLiteral("The mail folder /home/ann/Maildir does not exist.|48|Quillet '97 - QuilletMail"));
        boxes.asked.clear();
        mail->fetchError.clear();
        f.RefreshButton->click();
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(f.Grid1->Rows(), 5);
    }

    void refreshRules()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);

        mail->markRead(QStringLiteral("m2"));
        f.SetTimerInterval(30000);
        f.RefreshButton->click();
        QCOMPARE(f.Grid1->Rows(), 4);
        QCOMPARE(f.Grid1->TextAt(2, 2), QStringLiteral("Cy Carter"));
        QCOMPARE(f.TimerInterval(), 0);
        QCOMPARE(f.Caption(), kMailCaption);

        // Nothing unread: the box, sleep mode, and the grid keeps its rows.
        mail->inbox.clear();
        f.RefreshButton->click();
        QCOMPARE(titles(boxes.asked), QStringLiteral("There are no Unread Messages.|40|Quillet '97 - QuilletMail"));
        QVERIFY(f.isMinimized());
        QCOMPARE(f.Grid1->Rows(), 4);
        QCOMPARE(f.Grid1->TextAt(1, 2), QStringLiteral("Ann Archer"));

        // Restoring with nothing unread: a box without icon under the program's title, once
        // the restored window has been drawn (with the header row only).
        boxes.asked.clear();
        PaintCount paints(f);
        int paintsBeforeBox = -1;
        int rowsBeforeBox = -1;
        SetMsgBoxResponder([&](const MsgBoxRequest& r) {
            boxes.asked.append(r);
            paintsBeforeBox = paints.count;
            rowsBeforeBox = f.Grid1->Rows();
            return MsgResult::OK;
        });
        f.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(titles(boxes.asked), QStringLiteral("There are no Unread Messages|0|Quillet '97"));
        QVERIFY(paintsBeforeBox > 0);
        QCOMPARE(rowsBeforeBox, 1);
        QCOMPARE(f.Grid1->Rows(), 1);
        QVERIFY(f.isMinimized());
    }

    void newMailWatch()
    {
        TempHome home;
        ScriptedMailSystem mail;
        mail->deliver(QStringLiteral("a"), QStringLiteral("2026/12/18 09:01:02"), QStringLiteral("A"),
                      QStringLiteral("one"));
        mail->deliver(QStringLiteral("b"), QStringLiteral("2026/12/18 09:01:03"), QStringLiteral("B"),
                      QStringLiteral("two"));
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        f.MinimizeButton->click();
        QCOMPARE(f.TimerInterval(), 30000);

        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("2 Unread Message(s)"));
        QCOMPARE(mail.beeps, 0);

        mail->deliver(QStringLiteral("c"), QStringLiteral("2026/12/18 09:01:04"), QStringLiteral("C"),
                      QStringLiteral("three"));
        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("New Message!"));
        QCOMPARE(mail.beeps, 1);
        QCOMPARE(f.PreviousCount(), 2);
        QCOMPARE(f.UnreadCount(), 3);
        QVERIFY(f.isMinimized());
        // The grid is refilled only on restore.
        QCOMPARE(f.Grid1->Rows(), 4);

        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("3 Unread Message(s)"));
        QCOMPARE(mail.beeps, 1);

        // A fall never beeps.
        mail->markRead(QStringLiteral("a"));
        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("2 Unread Message(s)"));
        mail->inbox.clear();
        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("No Unread Messages."));
        QCOMPARE(mail.beeps, 0 + 1);
        QVERIFY(boxes.asked.isEmpty());

        // A hidden window goes on watching and drops to sleep mode when mail comes.
        f.setWindowState(Qt::WindowNoState);
        boxes.asked.clear();
        f.ExitButton->click();
        QVERIFY(!f.isVisible());
        f.SetTimerInterval(30000);
        mail->deliver(QStringLiteral("d"), QStringLiteral("2026/12/18 09:01:05"), QStringLiteral("D"),
                      QStringLiteral("four"));
        tick(f);
        QCOMPARE(mail.beeps, 2);
        QVERIFY(f.isMinimized());
        QVERIFY(!f.isVisible());
    }

    void newMailInFrontDropsToSleepMode()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Captions captions(f);
        mail->deliver(QStringLiteral("m4"), QStringLiteral("2026/12/21 07:00:00"), QStringLiteral("Di"),
                      QStringLiteral("Late"));
        tick(f);
        QCOMPARE(mail.beeps, 1);
        QVERIFY(f.isMinimized());
        // Minimising runs the resize handling, which writes the count over the news.
        QCOMPARE(captions.seen, (QStringList{"New Message!", "4 Unread Message(s)"}));
    }

    void failingTickKeepsTheListQuietly()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        f.MinimizeButton->click();
        mail->fetchError = QStringLiteral("The mail server imap.example.org could not be reached.");
        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("Mail server not reachable"));
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(f.UnreadCount(), 3);
        QCOMPARE(f.MAPIMessages1->MsgCount(), 3);
        QCOMPARE(f.TimerInterval(), 30000);
        QCOMPARE(mail.beeps, 0);

        mail->fetchError.clear();
        tick(f);
        QCOMPARE(f.Caption(), QStringLiteral("3 Unread Message(s)"));
        QCOMPARE(mail.beeps, 0);
    }

    void focusLossStartsTheWatch()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QApplication::setActiveWindow(&f);
        QTRY_VERIFY(f.isActiveWindow());
        QCOMPARE(f.TimerInterval(), 0);
        QApplication::setActiveWindow(w.get());
        QTRY_VERIFY(!f.isActiveWindow());
        QCOMPARE(f.TimerInterval(), 30000);
        QVERIFY(f.Timer1->isActive());

        // Closed from the front, the window keeps its interval: no watch.
        f.RefreshButton->click();
        QApplication::setActiveWindow(&f);
        QTRY_VERIFY(f.isActiveWindow());
        QCOMPARE(f.TimerInterval(), 0);
        f.ExitButton->click();
        QApplication::setActiveWindow(w.get());
        QTRY_VERIFY(!f.isActiveWindow());
        QCOMPARE(f.TimerInterval(), 0);
    }

    void closeThenMenuShowsTheSameWindow()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        f.MinimizeButton->click();
        f.ExitButton->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(f.TimerInterval(), 30000);
        // A close request of the window manager does what Close does.
        f.setWindowState(Qt::WindowNoState);
        f.show();
        QVERIFY(!f.close());
        QVERIFY(!f.isVisible());

        Form1& again = openMail(*w);
        QCOMPARE(&again, &f);
        QVERIFY(again.isVisible());
        QCOMPARE(mail->logonUIs.size(), 1);
        QCOMPARE(mail->fetches, 1);
    }

    // Asked for again from the menu, the window comes back normal and in front, whether it
    // was left in sleep mode or closed from it.
    void menuShowsTheWindowNormalAndInFront_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("in sleep mode") << false;
        QTest::newRow("closed from sleep mode") << true;
    }
    void menuShowsTheWindowNormalAndInFront()
    {
        QFETCH(bool, closed);
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        f.MinimizeButton->click();
        QVERIFY(f.isMinimized());
        if (closed)
            f.ExitButton->click();
        Form1& again = openMail(*w);
        QCOMPARE(&again, &f);
        QVERIFY(f.isVisible());
        QVERIFY(!f.isMinimized());
        QCOMPARE(f.Caption(), kMailCaption);
        QCOMPARE(f.TimerInterval(), 0);
        QCOMPARE(f.Grid1->Rows(), 5);
        QCOMPARE(mail->fetches, 1);
        QVERIFY(boxes.asked.isEmpty());
    }

    void showMessage()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->attachments[QStringLiteral("m2")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        Grid& g = *f.Grid1;

        // Nothing chosen yet: the selection lies in the header row.
        f.ShowButton->click();
        QCOMPARE(titles(boxes.asked),
                 QStringLiteral("You must first select a message from the List.|40|Quillet '97 - QuilletMail"));
        QVERIFY(!f.LoadedForm2());

        // From the keys, the first Down chooses the first message.
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(g.SelStartRow(), 1);
        QCOMPARE(g.SelEndCol(), 3);

        // A click on a message row selects the whole row and opens it at once.
        boxes.asked.clear();
        clickCell(g, 2, 2);
        QCOMPARE(g.SelStartRow(), 2);
        QCOMPARE(g.SelEndRow(), 2);
        QCOMPARE(g.SelStartCol(), 0);
        QCOMPARE(g.SelEndCol(), 3);
        QVERIFY(boxes.asked.isEmpty());
        Form2* viewer = f.LoadedForm2();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(f.MAPIMessages1->MsgIndex(), 1);
        QCOMPARE(mail->loaded, QStringList{"m2"});
        QCOMPARE(viewer->SSPanel1->Caption(), QStringLiteral("2026/12/19 10:11:12"));
        QCOMPARE(viewer->SSPanel2->Caption(), QStringLiteral("Bob Baker"));
        QCOMPARE(viewer->Text1->Text(), QStringLiteral("Second body"));
        QVERIFY(viewer->Command2->isEnabled());

        clickCell(g, 1, 0);
        QCOMPARE(viewer->SSPanel2->Caption(), QStringLiteral("Ann Archer"));
        QVERIFY(!viewer->Command2->isEnabled());

        // The empty bottom row.
        clickCell(g, 4, 1);
        QCOMPARE(titles(boxes.asked),
                 QStringLiteral("Select an existing message from the List.|40|Quillet '97 - QuilletMail"));
        QCOMPARE(viewer->SSPanel2->Caption(), QStringLiteral("Ann Archer"));

        // The keys move the selection too; a message that fails to load is told, and the
        // viewer, which would still show the message before it, is emptied and hidden.
        boxes.asked.clear();
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Up);
        QCOMPARE(g.SelStartRow(), 3);
        QCOMPARE(g.SelEndCol(), 3);
        mail->loadError = QStringLiteral("The message was removed from the mail folder.");
        f.ShowButton->click();
        QCOMPARE(titles(boxes.asked),
                 QStringLiteral("The message was removed from the mail folder.|48|Quillet '97 - QuilletMail"));
        QVERIFY(!viewer->isVisible());
        QCOMPARE(viewer->SSPanel2->Caption(), QString());
        boxes.asked.clear();
        mail->loadError.clear();
        f.ShowButton->click();
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->SSPanel2->Caption(), QStringLiteral("Cy Carter"));
    }

    void showMessageFollowsTheRowAfterAFetch()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);

        // Reading the first message marks it read; the watch's next fetch drops it from the set
        // while the grid still shows it, and shifts the others up.
        clickCell(*f.Grid1, 1, 0);
        f.SetTimerInterval(30000);
        tick(f);
        QCOMPARE(f.MAPIMessages1->MsgCount(), 2);
        QCOMPARE(f.Grid1->TextAt(2, 2), QStringLiteral("Bob Baker"));

        clickCell(*f.Grid1, 2, 0);
        Form2& viewer = *f.LoadedForm2();
        QCOMPARE(viewer.SSPanel2->Caption(), QStringLiteral("Bob Baker"));
        QCOMPARE(viewer.Text1->Text(), QStringLiteral("Second body"));

        // The message read before still opens from its row.
        clickCell(*f.Grid1, 1, 0);
        QCOMPARE(viewer.SSPanel2->Caption(), QStringLiteral("Ann Archer"));
        QCOMPARE(viewer.Text1->Text(), QStringLiteral("First body"));
        QVERIFY(boxes.asked.isEmpty());
    }

    // Opening renames a Maildir message (marked read); opened again from its row, before or
    // after a fetch has left it out, it is not read again while the viewer shows it.
    void reopeningFromTheRowReadsOnce()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        mail->renameOnLoad = QStringLiteral(":2,S");
        mail->attachments[QStringLiteral("m2")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);

        clickCell(*f.Grid1, 2, 0);
        Form2& viewer = *f.LoadedForm2();
        clickCell(*f.Grid1, 2, 0);
        QCOMPARE(mail->loaded, QStringList{"m2"});
        QCOMPARE(f.MAPIMessages1->MsgIndex(), 1);

        f.SetTimerInterval(30000);
        tick(f);
        QCOMPARE(f.MAPIMessages1->MsgCount(), 2);
        clickCell(*f.Grid1, 2, 0);
        QCOMPARE(mail->loaded, QStringList{"m2"});
        QCOMPARE(viewer.SSPanel2->Caption(), QStringLiteral("Bob Baker"));
        QCOMPARE(viewer.Text1->Text(), QStringLiteral("Second body"));
        viewer.Command2->click();
        QCOMPARE(f.LoadedForm3()->Lines(), QStringList{"/cache/quillet/m2:2,S/a.txt<DATA>"});

        // Once the viewer shows another message, the row opens it again from the store.
        clickCell(*f.Grid1, 1, 0);
        clickCell(*f.Grid1, 2, 0);
        QCOMPARE(mail->loaded, (QStringList{"m2", "m1", "m2"}));
        QCOMPARE(viewer.Text1->Text(), QStringLiteral("Second body"));
        QVERIFY(viewer.Command2->isEnabled());
        QVERIFY(boxes.asked.isEmpty());
    }

    void mailCallsTakeNoInputAndDoNotNest()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        f.SetTimerInterval(30000);

        bool checked = false;
        mail->duringCall = [&](const char* call) {
            if (qstrcmp(call, "FetchUnread") != 0 || checked)
                return;
            checked = true;
            QCOMPARE(f.cursor().shape(), Qt::WaitCursor);
            // A tick that comes while Refresh waits is skipped.
            tick(f);
            // Clicks on the window go nowhere.
            QTest::mouseClick(f.ShowButton, Qt::LeftButton);
            QTest::mouseClick(f.Grid1->viewport(), Qt::LeftButton, {}, f.Grid1->CellRect(1, 0).center());
            QVERIFY(!f.close());
        };
        f.RefreshButton->click();
        QVERIFY(checked);
        QCOMPARE(mail->fetches, 2);
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(!f.LoadedForm2());
        QCOMPARE(f.Grid1->SelStartRow(), 0);
        QVERIFY(f.isVisible());
        QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);

        // After the call the window takes clicks again.
        clickCell(*f.Grid1, 1, 0);
        QVERIFY(f.LoadedForm2());
    }

    void programEndDuringACall()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        Form1& f = openMail(*w);
        QPointer<Form1> form = &f;
        f.Grid1->SetSelStartRow(1);
        f.ShowButton->click();
        QPointer<Form2> viewer = f.LoadedForm2();
        QVERIFY(viewer);
        mail->attachments[QStringLiteral("m1")] = {MailAttachment{0, QStringLiteral("a.txt"), {}}};
        bool closed = false;
        mail->duringCall = [&](const char*) {
            if (closed)
                return;
            closed = true;
            // The user ends the program while the mail system works; what was deleted late
            // would be gone when the call returns.
            QVERIFY(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(form);
            QVERIFY(viewer);
            QVERIFY(!form->isVisible());
        };
        f.RefreshButton->click();
        QVERIFY(closed);
        QVERIFY(form);
        QVERIFY(viewer);
        w.reset();
        QVERIFY(!form);
    }

    void mailButtonOpensTheWindow()
    {
        TempHome home;
        ScriptedMailSystem mail;
        deliverThree(*mail.script);
        ScriptedMsgBoxes boxes;
        auto w = mail.startEditor();
        w->SSCommand19->click();
        QCoreApplication::processEvents();
        Form1* f = mailOf(*w).LoadedForm1();
        QVERIFY(f && f->isVisible());
        QCOMPARE(f->parentWidget(), w.get());
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
