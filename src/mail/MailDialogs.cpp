/*
 * Builds the logon and send dialogs and offers them to the mail system as its questions. AskLogon
 * and AskSend run a dialog modally and return its Answer, or nothing when it is cancelled. Each
 * dialog overrides accept to check the boxes first, so an answer that fails the checks keeps the
 * dialog open. The server boxes for IMAP and SMTP come from the same helpers, which fill them from
 * a MailServer and read them back into one.
 */
#include "mail/MailDialogs.h"

#include "mail/system/MailMime.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QString kLogonTitle = QStringLiteral("QuilletMail logon");
const QString kSendTitle = QStringLiteral("Send mail");

// The box and label have no parent yet; they get one once the form's layout is installed in a
// widget. The object name is what the box can be found by.
QLineEdit* addRow(QFormLayout* form, const QString& label, const QString& name, const QString& value)
{
    auto* box = new QLineEdit(value);
    box->setObjectName(name);
    auto* l = new QLabel(label);
    l->setBuddy(box);
    l->setTextFormat(Qt::PlainText);
    form->addRow(l, box);
    return box;
}

QDialogButtonBox* buttons(QDialog* dialog, const QString& okText)
{
    auto* box = new QDialogButtonBox;
    QPushButton* ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // accept is virtual, so this reaches the dialog's own override and its checks run before the
    // dialog closes.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// Adds one server's rows to the form and returns the boxes. The prefix keeps the object names of
// the two servers apart: "imap" gives "imapServer", "imapPort" and so on.
LogonDialog::ServerBoxes serverBoxes(QFormLayout* form, const QString& prefix, const MailServer& s)
{
    LogonDialog::ServerBoxes b{};
    b.server = addRow(form, QStringLiteral("Server:"), prefix + QStringLiteral("Server"), s.host);
    b.port = addRow(form, QStringLiteral("Port:"), prefix + QStringLiteral("Port"), QString::number(s.port));
    // The validator limits typing only; it still lets the box be empty or hold an unfinished
    // number, so serverProblem checks the range again.
    b.port->setValidator(new QIntValidator(1, 65535, b.port));
    b.security = new QComboBox;
    b.security->setObjectName(prefix + QStringLiteral("Security"));
    // The order must match the values of MailSecurity, because the index is cast to and from that
    // type, here and in serverOf.
    b.security->addItems(
        {QStringLiteral("TLS"), QStringLiteral("STARTTLS"), QStringLiteral("None (this computer only)")});
    b.security->setCurrentIndex(int(s.security));
    auto* l = new QLabel(QStringLiteral("Security:"));
    l->setBuddy(b.security);
    form->addRow(l, b.security);
    b.user = addRow(form, QStringLiteral("User name:"), prefix + QStringLiteral("User"), s.userName);
    // The password box starts empty even for a saved account, and serverOf does not read it;
    // Answer returns the password separately.
    b.password = addRow(form, QStringLiteral("Password:"), prefix + QStringLiteral("Password"), QString());
    b.password->setEchoMode(QLineEdit::Password);
    return b;
}

MailServer serverOf(const LogonDialog::ServerBoxes& b)
{
    MailServer s;
    s.host = b.server->text().trimmed();
    // Empty or non-numeric text gives 0, which serverProblem then refuses.
    s.port = b.port->text().toInt();
    s.security = MailSecurity(b.security->currentIndex());
    s.userName = b.user->text().trimmed();
    return s;
}

// Why a server's boxes cannot be used, or empty.
QString serverProblem(const MailServer& s, const QString& what)
{
    // The first failing check decides the message. The host was trimmed in serverOf, so a host of
    // blanks alone counts as empty, and a space found below is one inside the name.
    if (s.host.isEmpty())
        return QStringLiteral("Enter the name of the %1 server.").arg(what);
    if (s.host.contains(QLatin1Char(' ')) || s.host.contains(QLatin1Char('/')))
        return QStringLiteral("\"%1\" is not a server name.").arg(s.host);
    if (s.port < 1 || s.port > 65535)
        return QStringLiteral("Enter the port of the %1 server (1 to 65535).").arg(what);
    // Without encryption only this computer is accepted, so name and password do not cross a
    // network in the clear.
    if (s.security == MailSecurity::None && !IsLocalHost(s.host))
        return QStringLiteral("Security \"None\" connects only to this computer (localhost); choose TLS or STARTTLS "
                              "for %1.")
            .arg(s.host);
    return QString();
}

// The dialogs as the mail system's questions.
class DialogQuestions final : public MailQuestions {
public:
    // The namespace is spelled out because the plain name would find this member function and call
    // it again without end.
    std::optional<LogonAnswer> AskLogon(const MailAccount& saved, QWidget* parent) override
    {
        return quillet::AskLogon(saved, parent);
    }
    std::optional<SendAnswer> AskSend(const OutgoingMail& mail, QWidget* parent) override
    {
        return quillet::AskSend(mail, parent);
    }
};

} // namespace

std::shared_ptr<MailQuestions> MailDialogQuestions()
{
    return std::make_shared<DialogQuestions>();
}

std::optional<LogonAnswer> AskLogon(const MailAccount& saved, QWidget* parent)
{
    LogonDialog dialog(saved, parent);
    // exec returns Accepted only after the dialog's accept has passed its checks, so the answer
    // read below is already checked. The dialog is still alive then, merely hidden.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

std::optional<SendAnswer> AskSend(const OutgoingMail& mail, QWidget* parent)
{
    SendDialog dialog(mail, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

// Lays out the dialog from the saved account, then connects the handlers. The account is also
// copied to m_account, which Answer starts from.
LogonDialog::LogonDialog(const MailAccount& account, QWidget* parent)
    : QDialog(parent)
    , m_account(account)
{
    setObjectName(QStringLiteral("LogonDialog"));
    setWindowTitle(kLogonTitle);
    auto* top = new QVBoxLayout(this);

    // Radio buttons exclude each other within one parent. A group box for reading and another for
    // sending keeps the two choices independent.
    auto* reading = new QGroupBox(QStringLiteral("Reading mail"));
    reading->setObjectName(QStringLiteral("readingGroup"));
    auto* readLayout = new QVBoxLayout(reading);
    localOption = new QRadioButton(QStringLiteral("Local mail folder"));
    localOption->setObjectName(QStringLiteral("localOption"));
    // An account without a folder is offered the default path, which the user may still change.
    maildirBox = new QLineEdit(account.maildirPath.isEmpty() ? DefaultMaildirPath() : account.maildirPath);
    maildirBox->setObjectName(QStringLiteral("maildirBox"));
    auto* localRow = new QFormLayout;
    auto* localLabel = new QLabel(QStringLiteral("Folder:"));
    localLabel->setBuddy(maildirBox);
    localRow->addRow(localLabel, maildirBox);
    imapOption = new QRadioButton(QStringLiteral("IMAP server"));
    imapOption->setObjectName(QStringLiteral("imapOption"));
    auto* imapForm = new QFormLayout;
    imapForm->setContentsMargins(24, 0, 0, 0);
    localRow->setContentsMargins(24, 0, 0, 0);
    imapBoxes = serverBoxes(imapForm, QStringLiteral("imap"), account.imap);
    readLayout->addWidget(localOption);
    readLayout->addLayout(localRow);
    readLayout->addWidget(imapOption);
    readLayout->addLayout(imapForm);
    (account.useImap ? imapOption : localOption)->setChecked(true);

    auto* sending = new QGroupBox(QStringLiteral("Sending mail"));
    sending->setObjectName(QStringLiteral("sendingGroup"));
    auto* sendLayout = new QVBoxLayout(sending);
    sendmailOption = new QRadioButton(QStringLiteral("This computer's sendmail program"));
    sendmailOption->setObjectName(QStringLiteral("sendmailOption"));
    smtpOption = new QRadioButton(QStringLiteral("SMTP server"));
    smtpOption->setObjectName(QStringLiteral("smtpOption"));
    auto* smtpForm = new QFormLayout;
    smtpForm->setContentsMargins(24, 0, 0, 0);
    smtpBoxes = serverBoxes(smtpForm, QStringLiteral("smtp"), account.smtp);
    sendLayout->addWidget(sendmailOption);
    sendLayout->addWidget(smtpOption);
    sendLayout->addLayout(smtpForm);
    (account.useSmtp ? smtpOption : sendmailOption)->setChecked(true);

    auto* you = new QFormLayout;
    yourNameBox = addRow(you, QStringLiteral("Your name:"), QStringLiteral("yourNameBox"), account.yourName);
    yourAddressBox =
        addRow(you, QStringLiteral("Your address:"), QStringLiteral("yourAddressBox"), account.yourAddress);

    // Side by side, so the dialog fits an 800 x 600 screen with its buttons.
    auto* groups = new QHBoxLayout;
    groups->addWidget(reading);
    groups->addWidget(sending);
    top->addLayout(groups);
    top->addLayout(you);
    top->addWidget(buttons(this, QStringLiteral("OK")));

    auto enable = [this] {
        maildirBox->setEnabled(localOption->isChecked());
        // The boxes have different types; the casts give the braced list the single element type
        // it needs.
        for (QWidget* w : {static_cast<QWidget*>(imapBoxes.server), static_cast<QWidget*>(imapBoxes.port),
                           static_cast<QWidget*>(imapBoxes.security), static_cast<QWidget*>(imapBoxes.user),
                           static_cast<QWidget*>(imapBoxes.password)})
            w->setEnabled(imapOption->isChecked());
        for (QWidget* w : {static_cast<QWidget*>(smtpBoxes.server), static_cast<QWidget*>(smtpBoxes.port),
                           static_cast<QWidget*>(smtpBoxes.security), static_cast<QWidget*>(smtpBoxes.user),
                           static_cast<QWidget*>(smtpBoxes.password)})
            w->setEnabled(smtpOption->isChecked());
    };
    // One button of each pair is enough, since choosing the other one toggles it as well.
    connect(localOption, &QRadioButton::toggled, this, enable);
    connect(smtpOption, &QRadioButton::toggled, this, enable);
    // The saved choices were set before the connections existed, so the boxes must be brought in
    // line once by hand.
    enable();
    // A port box that still holds the usual port follows the chosen security.
    auto followPort = [](ServerBoxes b, bool imap) {
        // The boxes are captured by value, because the parameter is gone when the signal comes.
        // Connecting only now, after the saved security was set, leaves a saved port alone while
        // the dialog is being built.
        QObject::connect(b.security, &QComboBox::currentIndexChanged, b.port, [b, imap](int index) {
            // Read once before the loop, so the comparison uses the old port even after the text
            // is replaced. If the usual ports were 993 and 143, a box holding 993 would change to
            // 143 with the security, while a port of one's own such as 10143 would stay.
            const int was = b.port->text().toInt();
            for (int s = 0; s < 3; ++s)
                if (was == DefaultPort(imap, MailSecurity(s)))
                    b.port->setText(QString::number(DefaultPort(imap, MailSecurity(index))));
        });
    };
    followPort(imapBoxes, true);
    followPort(smtpBoxes, false);
}

LogonAnswer LogonDialog::Answer() const
{
    LogonAnswer a;
    // Starting from the saved account carries over whatever it holds that has no box here. Both
    // servers are read, chosen or not, so entries for the unused one are not lost.
    a.account = m_account;
    a.account.useImap = imapOption->isChecked();
    a.account.maildirPath = maildirBox->text().trimmed();
    a.account.imap = serverOf(imapBoxes);
    a.account.useSmtp = smtpOption->isChecked();
    a.account.smtp = serverOf(smtpBoxes);
    a.account.yourName = yourNameBox->text().trimmed();
    a.account.yourAddress = yourAddressBox->text().trimmed();
    // Passwords are taken exactly as typed, since blanks at either end may belong to them.
    a.imapPassword = imapBoxes.password->text();
    a.smtpPassword = smtpBoxes.password->text();
    return a;
}

// Checks only what the chosen options use and reports the first problem found. Each later check
// runs only while problem is still empty.
void LogonDialog::accept()
{
    const LogonAnswer a = Answer();
    QString problem;
    if (!a.account.useImap && a.account.maildirPath.isEmpty())
        problem = QStringLiteral("Enter the path of your local mail folder.");
    if (problem.isEmpty() && a.account.useImap)
        problem = serverProblem(a.account.imap, QStringLiteral("IMAP"));
    if (problem.isEmpty() && a.account.useSmtp)
        problem = serverProblem(a.account.smtp, QStringLiteral("SMTP"));
    // SMTP requires an address, while with sendmail it may stay empty; one that is given must
    // parse to exactly one address. Two addresses are refused, and the text below replaces any
    // message the parser gave.
    if (problem.isEmpty() && (a.account.useSmtp || !a.account.yourAddress.isEmpty())) {
        QStringList addresses, names;
        if (!mailmime::ParseAddressList(a.account.yourAddress, addresses, names, problem) || addresses.size() != 1)
            problem = QStringLiteral("Enter your own mail address (like name@example.org) in \"Your address:\".");
    }
    if (!problem.isEmpty()) {
        MsgBox(problem, 48, kLogonTitle);
        // Returning without the base accept keeps the dialog open with everything typed so far.
        return;
    }
    QDialog::accept();
}

SendDialog::SendDialog(const OutgoingMail& mail, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SendDialog"));
    setWindowTitle(kSendTitle);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The recipients start empty; only subject and body come from the mail, and both can still be
    // edited before sending.
    toBox = addRow(form, QStringLiteral("To:"), QStringLiteral("toBox"), QString());
    ccBox = addRow(form, QStringLiteral("Cc:"), QStringLiteral("ccBox"), QString());
    bccBox = addRow(form, QStringLiteral("Bcc:"), QStringLiteral("bccBox"), QString());
    subjectBox = addRow(form, QStringLiteral("Subject:"), QStringLiteral("subjectBox"), mail.subject);
    bodyBox = new QPlainTextEdit;
    bodyBox->setObjectName(QStringLiteral("bodyBox"));
    bodyBox->setAccessibleName(QStringLiteral("Message text"));
    bodyBox->setPlainText(mail.noteText);
    top->addLayout(form);
    // The stretch gives the body the extra height when the dialog is enlarged.
    top->addWidget(bodyBox, 1);
    top->addWidget(buttons(this, QStringLiteral("Send")));
    resize(520, 420);
}

SendAnswer SendDialog::Answer() const
{
    // The values go in by position, so their order must be that of SendAnswer's fields. The first
    // four are all strings, and swapping two would still compile.
    return {toBox->text(), ccBox->text(), bccBox->text(), subjectBox->text(), bodyBox->toPlainText()};
}

void SendDialog::accept()
{
    QString error;
    // The recipients are checked while the dialog is open, so a mistake can be corrected without
    // losing the message text.
    if (!CheckRecipients(Answer(), error)) {
        MsgBox(error, 48, kSendTitle);
        return;
    }
    QDialog::accept();
}

} // namespace quillet
