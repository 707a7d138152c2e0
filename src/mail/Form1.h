#pragma once

#include "mail/MailGate.h"
#include "mail/system/MailTypes.h"
#include "ui/ToolWindow.h"

#include <QFont>
#include <QVector>
#include <QWidget>

class QTimer;

namespace quillet {

class Form2;
class Form3;
class Grid;
class MAPIMessages;
class MAPISession;
class MailSystem;
class Quillet;
class SSCommand;
class Sendmsg;

inline const QString kMailCaption = QStringLiteral("Quillet '97 - QuilletMail");

// The font of what the mail windows show in their boxes (the grid, the message body, the
// attachment list): MS Sans Serif 9.75 pt in the regular weight.
QFont MailContentFont();

// Tells the user why a mail call failed, in the mail windows' error box. A call the user
// cancelled in the mail system's own dialog needs no telling.
void ShowMailFailure(const MailStatus& status);

// The mail window: signs on at its first showing, lists the unread messages of the inbox and
// watches for new ones while minimised ("sleep mode"), out of focus or hidden.
class Form1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int WatchInterval = 30000;

    Form1(Quillet& main, MailSystem& mail, QWidget* parent = nullptr);
    ~Form1() override;

    Grid* Grid1 = nullptr;
    SSCommand* MinimizeButton = nullptr; // Sleep mode
    SSCommand* RefreshButton = nullptr;  // Refresh list
    SSCommand* ShowButton = nullptr;     // Show message
    SSCommand* Command1 = nullptr;       // Send
    SSCommand* ExitButton = nullptr;     // Close
    QTimer* Timer1 = nullptr;
    MAPISession* MAPISession1 = nullptr;
    MAPIMessages* MAPIMessages1 = nullptr;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    int UnreadCount() const { return m_unread; }
    int PreviousCount() const { return m_previous; }
    // 0 is off.
    int TimerInterval() const { return m_interval; }
    void SetTimerInterval(int milliseconds);

    // The window's Load: sign-on, the grid's layout and the first fetch.
    void LoadSequence();
    void FillMessageList();
    void Refresh();
    void ShowMessage();
    void NewMailCheck();
    // The Sleep mode button: minimises the window.
    void Minimise();
    // Shows the window again, normal (out of sleep mode) and in front.
    void ShowInFront();

    Form2& LoadForm2();
    Form2* LoadedForm2() const;
    Form3& LoadForm3();
    Form3* LoadedForm3() const;
    Sendmsg& ShowSendmsg();
    Sendmsg* LoadedSendmsg() const;

    MailGate& Gate() { return m_gate; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool signOn();
    void layOutGrid();
    void resizeHandling();
    void noUnreadAfterRestore();
    void widenSelection();

    Quillet& m_main;
    MailSystem& m_mail;
    MailGate m_gate;
    int m_unread = 0;
    int m_previous = 0;
    int m_interval = WatchInterval;
    bool m_laidOut = false;   // column widths, grid size and header are set
    bool m_fetched = false;   // a fetch has succeeded, so the message set is the inbox's
    bool m_displayed = false; // the first display has happened
    bool m_minimised = false; // as last handled by the resize handling
    // The loading minimised a window without mail: its own caption goes over the count
    // once the minimised window is shown.
    bool m_captionWhenMinimised = false;
    // A restore without unread mail: the box waits until the window has been drawn.
    bool m_boxAfterDrawing = false;
    // The store's keys of the messages the grid rows show, row i + 1 for key i, as of the last
    // fill; the messages control keeps those messages while the rows show them.
    QStringList m_rowKeys;
    ToolWindow<Form2> m_form2;
    ToolWindow<Form3> m_form3;
    ToolWindow<Sendmsg> m_sendmsg;
};

} // namespace quillet
