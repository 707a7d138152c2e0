/*
 * Builds a fixed-size window with a subject box and a message box, and mails either the typed
 * message or the main window's text. Both send handlers claim the gate's run marker first, then go
 * through send, which loads the MAPIMessages object and starts its action while the gate holds
 * back input. A failed status goes to reportFailure, which may run a logon through MAPISession;
 * the failed mail is not sent again by itself, so the user has to click once more.
 */
#include "mail/Sendmsg.h"

#include "app/Quillet.h"
#include "mail/Form1.h"
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/MailGate.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "ui/PlaceControl.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace quillet {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, QRect place, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

Sendmsg::Sendmsg(Quillet& main, MailSystem& mail, MailGate& gate, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_main(main)
    , m_gate(gate)
{
    setObjectName(QStringLiteral("Sendmsg"));
    setWindowTitle(kMailCaption);
    ApplyWindowLook(*this);
    setFixedSize(TwipsRect(0, 0, 4470, 3810).size());

    Label1 = makeLabel(this, "Label1", TwipsRect(120, 0, 1335, 255), QStringLiteral("Message subject:"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(120, 360, 4215, 285));
    Label1->setBuddy(Text1);
    Label2 = makeLabel(this, "Label2", TwipsRect(120, 720, 1335, 255), QStringLiteral("Message content:"));
    Text2 = new QPlainTextEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(TwipsRect(120, 1080, 4215, 2055));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of putting a tab character into the message.
    Text2->setTabChangesFocus(true);
    Label2->setBuddy(Text2);
    // A buddy does not name a plain-text edit for screen readers on its own.
    Text1->setAccessibleName(Label1->text());
    Text2->setAccessibleName(Label2->text());
    SSCommand3 =
        PlaceControl<SSCommand>(this, "SSCommand3", TwipsRect(120, 3240, 1575, 495), QStringLiteral("Send document"));
    SSCommand1 =
        PlaceControl<SSCommand>(this, "SSCommand1", TwipsRect(1800, 3240, 1455, 495), QStringLiteral("Send message"));
    // The right edge, 3360 + 975 = 4335, lines up with that of the text boxes, 120 + 4215.
    SSCommand2 = PlaceControl<SSCommand>(this, "SSCommand2", TwipsRect(3360, 3240, 975, 495), QStringLiteral("Cancel"));

    // Not tied to the list window's session: the mail system's send dialog signs on if need be.
    MAPIMessages1 = new MAPIMessages(mail, this);
    MAPIMessages1->setObjectName(QStringLiteral("MAPIMessages1"));
    MAPISession1 = new MAPISession(mail, this);
    MAPISession1->setObjectName(QStringLiteral("MAPISession1"));

    connect(SSCommand1, &SSCommand::Click, this, &Sendmsg::SendMessage);
    connect(SSCommand3, &SSCommand::Click, this, &Sendmsg::SendDocument);
    // Hiding keeps the typed subject and message in their boxes.
    connect(SSCommand2, &SSCommand::Click, this, &QWidget::hide);
}

MailStatus Sendmsg::send(const QString& noteText)
{
    // Selects the compose buffer, so it comes before the subject and text are set.
    MAPIMessages1->SetMsgIndex(-1);
    MAPIMessages1->SetMsgSubject(Text1->text());
    MAPIMessages1->SetMsgNoteText(noteText);
    MailStatus status;
    {
        // The inner block ends this hold on input before the status goes back, so a caller's
        // message box does not come up under it.
        MailGate::Call call(m_gate);
        status = MAPIMessages1->SetAction(2);
    }
    return status;
}

void Sendmsg::reportFailure(const MailStatus& status)
{
    ShowMailFailure(status);
    if (!status.logonAgain)
        return;
    MAPISession1->LogonUI = true;
    MAPISession1->NewSession = true;
    MailStatus signedOn;
    {
        MailGate::Call call(m_gate);
        signedOn = MAPISession1->SetAction(1);
    }
    // Put back so that the request for a new session covers this one logon only.
    MAPISession1->NewSession = false;
    ShowMailFailure(signedOn);
}

void Sendmsg::SendMessage()
{
    // Held until the handler returns, failure report and logon included: a click that arrives
    // while send waits finds run false and does nothing.
    MailGate::Run run(m_gate);
    if (!run)
        return;
    const MailStatus status = send(Text2->toPlainText());
    if (!status)
        reportFailure(status);
    else
        MsgBox(QStringLiteral("Your message has been mailed."), 40, QStringLiteral("Quillet 97 - QuilletMail"));
}

void Sendmsg::SendDocument()
{
    MailGate::Run run(m_gate);
    if (!run)
        return;
    Text2->setEnabled(false);
    // This Text1 is the main window's document; the subject still comes from this window's own
    // Text1.
    const MailStatus status = send(m_main.Text1->Text());
    Text2->setEnabled(true);
    if (!status)
        reportFailure(status);
    else
        MsgBox(QStringLiteral("Your document has been mailed."), 40, kMailCaption);
}

} // namespace quillet
