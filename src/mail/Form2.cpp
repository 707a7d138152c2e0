/*
 * Builds the message viewer and moves one message from the list window's messages control into it.
 * Fill remembers the key, registers it with KeepShown and only then looks the message up to set
 * captions and body; Withdraw clears all of that again. ListAttachments works from the remembered
 * key alone: it loads the message, has its attachments saved, and fills the window LoadForm3
 * returns.
 */
#include "mail/Form2.h"

#include "mail/Form1.h"
#include "mail/Form3.h"
#include "mail/MAPIMessages.h"
#include "mail/MailGate.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/PlaceControl.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>

namespace quillet {

namespace {

// Bodies from this size on go into the box in chunks, with events handled between them as
// often as this many milliseconds.
constexpr qsizetype kLargeBody = 1 << 20;
constexpr qint64 kEventsEvery = 40;

} // namespace

Form2::Form2(Form1& list, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_list(list)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(kMailCaption);
    ApplyWindowLook(*this);
    QFont font = DesignFont(QStringLiteral("MS Sans Serif"), 8.25);
    font.setBold(true);
    setFont(font);
    setFixedSize(TwipsRect(0, 0, 3705, 3810).size());

    SSPanel1 = PlaceControl<SSPanel>(this, "SSPanel1", TwipsRect(135, 90, 3465, 360));
    SSPanel2 = PlaceControl<SSPanel>(this, "SSPanel2", TwipsRect(120, 495, 3465, 360));
    Text1 = new TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(135, 930, 3465, 2295));
    Text1->setFont(MailContentFont());
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setAccessibleName(QStringLiteral("Message"));
    // The box leaves these keys to a window's menu, and the viewer has none.
    auto shortcut = [this](QKeySequence::StandardKey key, auto command) {
        // Widget context limits the key to when Text1 itself has the focus. The action belongs to
        // Text1 and goes with it.
        auto* action = new QAction(Text1);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, Text1, command);
        Text1->addAction(action);
    };
    shortcut(QKeySequence::Copy, [this] { Text1->Copy(); });
    shortcut(QKeySequence::Cut, [this] { Text1->Cut(); });
    shortcut(QKeySequence::Paste, [this] { Text1->Paste(); });
    shortcut(QKeySequence::SelectAll, [this] { Text1->Select(0, Text1->Length()); });
    Command2 =
        PlaceControl<SSCommand>(this, "Command2", TwipsRect(120, 3360, 2055, 375), QStringLiteral("Show attachments"));
    Command1 = PlaceControl<SSCommand>(this, "Command1", TwipsRect(2280, 3360, 1215, 375), QStringLiteral("Close"));

    connect(Command2, &SSCommand::Click, this, &Form2::ListAttachments);
    // Closing only hides both windows. The key stays registered with the messages control, so the
    // message is still kept for this viewer until Fill names another or Withdraw clears it.
    connect(Command1, &SSCommand::Click, this, [this] {
        if (Form3* list = m_list.LoadedForm3())
            list->hide();
        hide();
    });
}

bool Form2::Fill(const QString& key)
{
    MAPIMessages& messages = *m_list.MAPIMessages1;
    m_key = key;
    // This must come before Find: it drops messages that no window names any more, which would
    // leave an earlier pointer dangling. Naming the key as Whole also stops a kept message from
    // losing its body.
    messages.KeepShown(this, {key}, MAPIMessages::Keep::Whole);
    const MailMessage* message = messages.Find(key);
    if (!message) {
        Withdraw();
        return false;
    }
    SSPanel1->SetCaption(message->dateReceived);
    SSPanel2->SetCaption(message->origDisplayName);
    Command2->setEnabled(!message->attachments.isEmpty());
    // Events run while a large body goes in; the text is shared, not copied.
    const QString body = message->noteText;
    // The limit is 1,048,576 characters; a body of exactly that size already goes in by chunks.
    if (body.size() < kLargeBody) {
        Text1->SetText(body);
        return true;
    }
    const MailGate::Call call(m_list.Gate());
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Events handled here may fetch a new set and free what message points to, so nothing from
    // here on uses it. The timer restarts after the events, so their own running time does not
    // count towards the next 40 ms.
    Text1->LoadText(body, [&sinceEvents](int) {
        if (sinceEvents.elapsed() >= kEventsEvery) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    });
    return true;
}

void Form2::Withdraw()
{
    hide();
    m_key.clear();
    // With no keys named, the control drops the message unless it is in the current set or another
    // window still names it.
    m_list.MAPIMessages1->KeepShown(this, {}, MAPIMessages::Keep::Whole);
    SSPanel1->SetCaption(QString());
    SSPanel2->SetCaption(QString());
    Text1->SetText(QString());
    Command2->setEnabled(false);
}

void Form2::ListAttachments()
{
    MailGate& gate = m_list.Gate();
    MailGate::Run run(gate);
    if (!run)
        return;

    // The message may have moved in the set since Show message, or left it (it was read);
    // the list window's messages control keeps it, by its key, while the viewer shows it.
    MAPIMessages& messages = *m_list.MAPIMessages1;
    MailStatus status;
    {
        // The call ends with this block, before a failure is reported or the list is shown.
        // Attachments are saved only if loading succeeded.
        MailGate::Call call(gate);
        status = messages.Load(m_key);
        if (status)
            status = messages.SaveAttachments(m_key);
    }
    if (!status) {
        ShowMailFailure(status);
        return;
    }

    Form3& list = m_list.LoadForm3();
    list.List1->clear();
    // Looked up afresh, because saving works on a copy that is then put back into the control. If
    // the message has gone meanwhile, the list comes up empty. Path and name are joined with
    // nothing between them: "/tmp/a/" and "x.txt" of type 0 give "/tmp/a/x.txt<DATA>".
    if (const MailMessage* message = messages.Find(m_key))
        for (const MailAttachment& a : message->attachments)
            list.List1->addItem(a.pathName + a.name + QLatin1Char('<') + AttachmentTypeLabel(a.type) +
                                QLatin1Char('>'));
    list.show();
    list.raise();
    list.activateWindow();
}

} // namespace quillet
