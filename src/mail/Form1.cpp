#include "mail/Form1.h"

#include "app/Quillet.h"
#include "mail/Form2.h"
#include "mail/Form3.h"
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/Sendmsg.h"
#include "platform/Beep.h"
#include "platform/MsgBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Grid.h"
#include "ui/PlaceControl.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>

namespace quillet {

namespace {

constexpr int kFormWidth = 7875; // twips
constexpr int kGridLeft = 120;

QString countCaption(int count)
{
    return QString::number(count) + QStringLiteral(" Unread Message(s)");
}

} // namespace

QFont MailContentFont()
{
    // Set outright, so the windows' bold does not carry over into the boxes.
    QFont font = DesignFont(QStringLiteral("MS Sans Serif"), 9.75);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

namespace {
void forgetIconicStart(QWidget& window);
} // namespace

void ShowMailFailure(const MailStatus& status)
{
    if (!status.ok && !status.cancelled)
        MsgBox(status.error, 48, kMailCaption);
}

Form1::Form1(Quillet& main, MailSystem& mail, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_main(main)
    , m_mail(mail)
    , m_form2(&main,
              [this](QWidget* owner) {
                  auto* w = new Form2(*this, owner);
                  m_gate.AddWindow(w);
                  return w;
              })
    , m_form3(&main,
              [this](QWidget* owner) {
                  auto* w = new Form3(owner);
                  m_gate.AddWindow(w);
                  return w;
              })
    , m_sendmsg(&main, [this](QWidget* owner) {
        auto* w = new Sendmsg(m_main, m_mail, m_gate, owner);
        m_gate.AddWindow(w);
        return w;
    })
{
    setObjectName(QStringLiteral("Form1"));
    SetCaption(kMailCaption);
    ApplyWindowLook(*this);
    QFont font = DesignFont(QStringLiteral("MS Sans Serif"), 8.25);
    font.setBold(true);
    setFont(font);
    setFixedSize(TwipsRect(0, 0, kFormWidth, 2535).size());
    m_gate.AddWindow(this);

    Grid1 = new Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setFont(MailContentFont());
    Grid1->setGeometry(TwipsRect(kGridLeft, 240, 7605, 1515));
    Grid1->SetCols(4);
    Grid1->setAccessibleName(QStringLiteral("Unread messages"));

    MinimizeButton =
        PlaceControl<SSCommand>(this, "MinimizeButton", TwipsRect(120, 2040, 1335, 375), QStringLiteral("Sleep mode"));
    RefreshButton = PlaceControl<SSCommand>(this, "RefreshButton", TwipsRect(1560, 2040, 1455, 375),
                                            QStringLiteral("Refresh list"));
    ShowButton =
        PlaceControl<SSCommand>(this, "ShowButton", TwipsRect(3120, 2040, 1695, 375), QStringLiteral("Show message"));
    Command1 = PlaceControl<SSCommand>(this, "Command1", TwipsRect(4920, 2040, 1215, 375), QStringLiteral("Send"));
    ExitButton = PlaceControl<SSCommand>(this, "ExitButton", TwipsRect(6240, 2040, 1455, 375), QStringLiteral("Close"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->start(m_interval);

    MAPISession1 = new MAPISession(m_mail, this);
    MAPISession1->setObjectName(QStringLiteral("MAPISession1"));
    MAPIMessages1 = new MAPIMessages(m_mail, this);
    MAPIMessages1->setObjectName(QStringLiteral("MAPIMessages1"));

    connect(MinimizeButton, &SSCommand::Click, this, &Form1::Minimise);
    connect(RefreshButton, &SSCommand::Click, this, &Form1::Refresh);
    connect(ShowButton, &SSCommand::Click, this, &Form1::ShowMessage);
    connect(Command1, &SSCommand::Click, this, [this] { ShowSendmsg(); });
    connect(ExitButton, &SSCommand::Click, this, &QWidget::hide);
    connect(Grid1, &Grid::SelChange, this, &Form1::widenSelection);
    connect(Grid1, &Grid::Click, this, &Form1::ShowMessage);
    connect(Timer1, &QTimer::timeout, this, &Form1::NewMailCheck);
}

Form1::~Form1() = default;

void Form1::SetTimerInterval(int milliseconds)
{
    m_interval = std::max(milliseconds, 0);
    if (m_interval == 0)
        Timer1->stop();
    else if (!Timer1->isActive() || Timer1->interval() != m_interval)
        Timer1->start(m_interval);
}

void Form1::Minimise()
{
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void Form1::ShowInFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    else if (isHidden())
        forgetIconicStart(*this);
    show();
    raise();
    activateWindow();
}

bool Form1::signOn()
{
    MAPISession1->LogonUI = true;
    MAPISession1->DownloadMail = false;
    MailStatus status;
    {
        MailGate::Call call(m_gate);
        status = MAPISession1->SetAction(1);
    }
    if (!status)
        return false;
    MAPIMessages1->SetSessionID(MAPISession1->SessionID());
    return true;
}

void Form1::layOutGrid()
{
    SetCaption(kMailCaption);
    // The column widths come from sample texts measured in the font the cells are drawn in,
    // with the room a cell leaves around its text.
    const QFontMetricsF metrics(Grid1->font());
    const QString samples[] = {QStringLiteral("12/12/1997"), QStringLiteral("12:12.60 PM"),
                               QStringLiteral("MSG SENDER"), QStringLiteral("TYPICAL SUBJECT OF A MESSAGE'S SUBJECT")};
    for (int col = 0; col < 4; ++col)
        Grid1->SetColWidth(
            col, int(std::lround((metrics.horizontalAdvance(samples[col]) + 2 * Grid::TextPadding) * TwipsPerPixel)));

    int width = 0;
    for (int col = 0; col < 4; ++col)
        width += Grid1->ColWidth(col);
    width += 5 * Grid1->GridLineWidth() * TwipsPerPixel;
    // Where the stand-in face runs wider than the designed one, the subject column gives up
    // what would reach past the window, so the grid keeps the margin it has on the left.
    const int room = kFormWidth - 2 * kGridLeft;
    if (width > room) {
        Grid1->SetColWidth(3, Grid1->ColWidth(3) - (width - room));
        width = room;
    }
    const int height = 6 * Grid1->RowHeight(0) + 6 * Grid1->GridLineWidth() * TwipsPerPixel;
    Grid1->resize(Twips(width), Twips(height));
    SetCaption(kMailCaption);

    Grid1->SetRow(0);
    const QString titles[] = {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Sender"),
                              QStringLiteral("Subject")};
    for (int col = 0; col < 4; ++col) {
        Grid1->SetCol(col);
        Grid1->SetText(titles[col]);
    }
    SetCaption(kMailCaption);
    m_laidOut = true;
}

void Form1::LoadSequence()
{
    MailGate::Run run(m_gate);
    // Any failing step ends the loading silently; Refresh list signs on again.
    if (!signOn())
        return;
    layOutGrid();

    MailStatus status;
    {
        MailGate::Call call(m_gate);
        status = MAPIMessages1->Fetch();
    }
    if (!status)
        return;
    m_fetched = true;
    m_unread = MAPIMessages1->MsgCount();
    m_previous = m_unread;
    SetTimerInterval(0);
    SetCaption(kMailCaption);
    if (m_unread == 0) {
        MsgBox(QStringLiteral("There are no unread messages!"), 40, kMailCaption);
        Minimise();
        SetCaption(kMailCaption);
        // The minimised state arrives again with the first display, and under a window
        // manager only after it has done the minimising: the step is taken again then.
        m_captionWhenMinimised = true;
    }
    FillMessageList();
    SetCaption(kMailCaption);
}

void Form1::FillMessageList()
{
    Grid1->SetRows(1);
    if (m_unread >= Grid1->Rows()) {
        Grid1->SetRows(m_unread + 2);
        Grid1->SetFixedRows(1);
    }
    m_rowKeys.clear();
    m_rowKeys.reserve(m_unread);
    for (int i = 0; i < m_unread; ++i) {
        MAPIMessages1->SetMsgIndex(i);
        m_rowKeys.append(MAPIMessages1->MsgKey());
        const QString date = MAPIMessages1->MsgDateReceived();
        Grid1->SetRow(i + 1);
        Grid1->SetCol(0);
        Grid1->SetText(date.left(10));
        Grid1->SetCol(1);
        Grid1->SetText(date.right(8));
        Grid1->SetCol(2);
        Grid1->SetText(MAPIMessages1->MsgOrigDisplayName());
        Grid1->SetCol(3);
        Grid1->SetText(MAPIMessages1->MsgSubject());
    }
    MAPIMessages1->KeepShown(this, m_rowKeys, MAPIMessages::Keep::Headers);
    SetCaption(kMailCaption);
}

void Form1::Refresh()
{
    MailGate::Run run(m_gate);
    if (!run)
        return;
    // After a failed sign-on the list signs on again, so the user can retry without restarting.
    if (MAPIMessages1->SessionID() == 0) {
        MAPISession1->LogonUI = true;
        MAPISession1->DownloadMail = false;
        MailStatus status;
        {
            MailGate::Call call(m_gate);
            status = MAPISession1->SetAction(1);
        }
        if (!status) {
            ShowMailFailure(status);
            return;
        }
        MAPIMessages1->SetSessionID(MAPISession1->SessionID());
    }
    if (!m_laidOut)
        layOutGrid();

    MailStatus status;
    {
        MailGate::Call call(m_gate);
        status = MAPIMessages1->SetAction(1);
    }
    if (!status) {
        ShowMailFailure(status);
        return;
    }
    m_fetched = true;
    m_unread = MAPIMessages1->MsgCount();
    if (m_unread != 0) {
        SetCaption(kMailCaption);
        SetTimerInterval(0);
        FillMessageList();
    } else {
        MsgBox(QStringLiteral("There are no Unread Messages."), 40, kMailCaption);
        Minimise();
    }
}

void Form1::resizeHandling()
{
    m_minimised = isMinimized();
    if (m_minimised) {
        m_boxAfterDrawing = false;
        SetTimerInterval(WatchInterval);
        SetCaption(countCaption(m_unread));
        if (m_captionWhenMinimised && isVisible()) {
            m_captionWhenMinimised = false;
            SetCaption(kMailCaption);
        }
        return;
    }
    m_captionWhenMinimised = false;
    // Until a fetch has worked there is no message set to show; the list stays as it is.
    if (!m_fetched)
        return;
    m_unread = MAPIMessages1->MsgCount();
    if (m_unread != 0) {
        SetCaption(QStringLiteral("VizEruz"));
        SetTimerInterval(0);
        FillMessageList();
    } else {
        Grid1->SetRows(1);
        // The box comes once the restored window has been drawn, so it stands in front of
        // the list it speaks of rather than of an empty frame.
        m_boxAfterDrawing = true;
        update();
    }
}

void Form1::noUnreadAfterRestore()
{
    // Minimised or hidden again meanwhile, the restore is over without its box.
    if (isMinimized() || !isVisible())
        return;
    MsgBox(QStringLiteral("There are no Unread Messages"), 0, kAppTitle);
    Minimise();
}

void Form1::NewMailCheck()
{
    MailGate::Run run(m_gate);
    if (!run)
        return;
    // Without a session there is nothing to watch; Refresh list signs on.
    if (MAPIMessages1->SessionID() == 0)
        return;
    MailStatus status;
    {
        MailGate::Call call(m_gate);
        status = MAPIMessages1->SetAction(1);
    }
    // A box every 30 seconds would bury the user: the caption tells, the next tick tries again.
    if (!status) {
        SetCaption(QStringLiteral("Mail server not reachable"));
        return;
    }
    m_fetched = true;
    m_previous = m_unread;
    m_unread = MAPIMessages1->MsgCount();
    if (m_unread <= 0) {
        SetCaption(QStringLiteral("No Unread Messages."));
        return;
    }
    if (m_previous >= m_unread) {
        SetCaption(countCaption(m_unread));
        return;
    }
    SetCaption(QStringLiteral("New Message!"));
    Beep();
    if (!isMinimized())
        Minimise();
}

void Form1::ShowMessage()
{
    MailGate::Run run(m_gate);
    if (!run)
        return;
    const int k = Grid1->SelStartRow() - 1;
    if (k < 0) {
        MsgBox(QStringLiteral("You must first select a message from the List."), 40, kMailCaption);
        return;
    }
    // A row past the messages of the last fill is the empty bottom row, even when a fetch
    // since then has found more messages than the grid shows.
    if (k >= MAPIMessages1->MsgCount() || k >= m_rowKeys.size()) {
        MsgBox(QStringLiteral("Select an existing message from the List."), 40, kMailCaption);
        return;
    }

    // The row shows the message of the last fill; a fetch since then may have moved it in the
    // set or left it out (read elsewhere, or here), so it is reached by its key: in the set,
    // or kept by the messages control for the row. The viewer is filled from it by that key.
    const QString key = m_rowKeys[k];
    const int index = MAPIMessages1->IndexOfKey(key);
    if (index >= 0)
        MAPIMessages1->SetMsgIndex(index);
    MailStatus status;
    {
        MailGate::Call call(m_gate);
        status = MAPIMessages1->Load(key);
    }
    if (!status) {
        if (Form2* viewer = LoadedForm2())
            viewer->Withdraw();
        ShowMailFailure(status);
        return;
    }

    Form2& viewer = LoadForm2();
    if (!viewer.Fill(key)) {
        ShowMailFailure(MailStatus::Failed(QStringLiteral("There is no such message.")));
        return;
    }
    // A large body lets events through while it goes in; the program may be ending.
    if (m_main.Closing())
        return;
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

void Form1::widenSelection()
{
    Grid1->SetSelStartCol(0);
    Grid1->SetSelEndCol(3);
}

Form2& Form1::LoadForm2()
{
    return m_form2.Load();
}

Form2* Form1::LoadedForm2() const
{
    return m_form2.Loaded();
}

Form3& Form1::LoadForm3()
{
    return m_form3.Load();
}

Form3* Form1::LoadedForm3() const
{
    return m_form3.Loaded();
}

Sendmsg* Form1::LoadedSendmsg() const
{
    return m_sendmsg.Loaded();
}

Sendmsg& Form1::ShowSendmsg()
{
    return m_sendmsg.Show();
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized() != m_minimised)
            resizeHandling();
    } else if (event->type() == QEvent::ActivationChange) {
        // Close hides the window, which takes the focus from it too; a hidden window keeps
        // the interval it had.
        if (!isActiveWindow() && !isHidden())
            SetTimerInterval(WatchInterval);
    }
}

void Form1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_boxAfterDrawing) {
        m_boxAfterDrawing = false;
        QTimer::singleShot(0, this, &Form1::noUnreadAfterRestore);
    }
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_displayed) {
        m_displayed = true;
        resizeHandling();
    }
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a close request from the window manager does what its
    // Close button does, so the session and the watch live on. The program's end closes it.
    if (m_main.Closing()) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

} // namespace quillet

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillet {
namespace {

void forgetIconicStart(QWidget& window)
{
    // Minimising asks the window manager to start the window iconic when it is next mapped;
    // a restore done by the window manager itself leaves that request behind, so a window
    // closed after it would come back minimised when shown again.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.testAttribute(Qt::WA_WState_Created))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* display = x11->display();
    const auto id = static_cast<Window>(window.winId());
    XWMHints* hints = XGetWMHints(display, id);
    if (!hints)
        return;
    if ((hints->flags & StateHint) && hints->initial_state == IconicState) {
        hints->initial_state = NormalState;
        XSetWMHints(display, id, hints);
        XFlush(display);
    }
    XFree(hints);
}

} // namespace
} // namespace quillet
