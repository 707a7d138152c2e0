#pragma once

#include "mail/MailTypes.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quillet {

class MAPIMessages;
class MailGate;
class Quillet;
class SSCommand;

// The send window: a subject and either a typed message or the whole document, handed to the
// mail system's send dialog.
class Sendmsg : public QWidget {
    Q_OBJECT
public:
    Sendmsg(Quillet& main, MailGate& gate, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // subject
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Text2 = nullptr; // message text
    SSCommand* SSCommand3 = nullptr; // Send document
    SSCommand* SSCommand1 = nullptr; // Send message
    SSCommand* SSCommand2 = nullptr; // Cancel
    MAPIMessages* MAPIMessages1 = nullptr;

    void SendMessage();
    void SendDocument();

private:
    // Fills the compose buffer and hands it to the send dialog.
    MailStatus send(const QString& noteText);

    Quillet& m_main;
    MailGate& m_gate;
};

} // namespace quillet
