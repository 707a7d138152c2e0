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

// The logon and send dialogs (and the certificate box) as a mail system's questions.
std::shared_ptr<MailQuestions> MailDialogQuestions();

// Shows the dialog (nullopt = Cancel).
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
