#pragma once

#include "mail/system/MailAccount.h"
#include "mail/system/MailQuestions.h"
#include "mail/system/MailTypes.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace quillet {

// Installs the logon and send dialogs as the mail system's questions (once is enough; the
// mail commands do it, and so does installing a responder).
void InstallMailDialogs();

// Test seams: answer the dialogs in place of a person (nullopt = Cancel).
using LogonResponder = std::function<std::optional<LogonAnswer>(const MailAccount& filledIn)>;
void SetLogonResponder(LogonResponder responder);
using SendResponder = std::function<std::optional<SendAnswer>(const OutgoingMail& filledIn)>;
void SetSendResponder(SendResponder responder);

// Shows the dialog (or asks the installed responder).
std::optional<LogonAnswer> AskLogon(const MailAccount& saved, QWidget* parent);
std::optional<SendAnswer> AskSend(const OutgoingMail& mail, QWidget* parent);

// The mail system's logon dialog "QuilletMail logon".
class LogonDialog : public QDialog {
    Q_OBJECT
public:
    LogonDialog(const MailAccount& account, QWidget* parent);
    LogonAnswer Answer() const;

    QRadioButton* localOption;
    QLineEdit* maildirBox;
    QRadioButton* imapOption;
    QRadioButton* sendmailOption;
    QRadioButton* smtpOption;
    QLineEdit* yourNameBox;
    QLineEdit* yourAddressBox;

    struct ServerBoxes {
        QLineEdit* server;
        QLineEdit* port;
        QComboBox* security;
        QLineEdit* user;
        QLineEdit* password;
    };
    ServerBoxes imapBoxes;
    ServerBoxes smtpBoxes;

    void accept() override;

private:
    MailAccount m_account;
};

// The mail system's send dialog "Send mail".
class SendDialog : public QDialog {
    Q_OBJECT
public:
    SendDialog(const OutgoingMail& mail, QWidget* parent);
    SendAnswer Answer() const;

    QLineEdit* toBox;
    QLineEdit* ccBox;
    QLineEdit* bccBox;
    QLineEdit* subjectBox;
    QPlainTextEdit* bodyBox;

    void accept() override;
};

} // namespace quillet
