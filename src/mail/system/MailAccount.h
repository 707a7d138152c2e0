#pragma once

#include <QMap>
#include <QString>

namespace quillet {

enum class MailSecurity { Tls = 0, StartTls = 1, None = 2 };

// One server as the logon dialog names it.
struct MailServer {
    QString host;
    int port = 0;
    MailSecurity security = MailSecurity::Tls;
    QString userName;
};

// How the user reads and sends mail. Never holds a password: those live in memory only.
struct MailAccount {
    bool useImap = false; // else the local mail folder
    QString maildirPath;
    MailServer imap;
    bool useSmtp = false; // else this computer's sendmail program
    MailServer smtp;
    QString yourName;
    QString yourAddress;
    // Certificates the user chose to trust: "host:port" -> SHA-256 fingerprint.
    QMap<QString, QString> pinned;

    // The account of a user who never signed on: the local mail folder and sendmail.
    static MailAccount Defaults();
    // The saved account, or the defaults where the file says nothing.
    static MailAccount Load();
    // Writes the account file atomically; false on failure.
    bool Save() const;
    // Where the account is kept ($XDG_CONFIG_HOME/QuilletMail.conf).
    static QString FilePath();
};

// $MAILDIR, else ~/Maildir.
QString DefaultMaildirPath();
int DefaultPort(bool imap, MailSecurity security);
// "None" security may only reach this computer.
bool IsLocalHost(const QString& host);

} // namespace quillet
