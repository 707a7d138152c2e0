#pragma once

#include "mail/system/MailTypes.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quillet {

class MAPIMessages;
class MAPISession;
class MailGate;
class MailSystem;
class Quillet;
class SSCommand;

// The send window: a subject and either a typed message or the whole document, handed to the
// mail system's send dialog.
class Sendmsg : public QWidget {
    Q_OBJECT
public:
    Sendmsg(Quillet& main, MailSystem& mail, MailGate& gate, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // subject
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Text2 = nullptr; // message text
    SSCommand* SSCommand3 = nullptr; // Send document
    SSCommand* SSCommand1 = nullptr; // Send message
    SSCommand* SSCommand2 = nullptr; // Cancel
    MAPIMessages* MAPIMessages1 = nullptr;
    // Signs on afresh when a send found no way to send, or its password was refused.
    MAPISession* MAPISession1 = nullptr;

    void SendMessage();
    void SendDocument();

private:
    // Fills the compose buffer and hands it to the send dialog.
    MailStatus send(const QString& noteText);
    // Tells why a send did not take place; when the account gives no way to send, or the server
    // refused its password, the logon dialog follows, so that the user can put it right for the
    // next send.
    void reportFailure(const MailStatus& status);

    Quillet& m_main;
    MailGate& m_gate;
};

} // namespace quillet
