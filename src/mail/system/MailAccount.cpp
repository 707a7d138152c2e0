/*
 * Keeps the mail account as key=value lines in a plain text file and supplies the defaults, ports
 * and host test that go with it. Load starts from Defaults and overwrites only the settings the
 * file names, so a missing file or key leaves a usable account. Save writes the same keys back,
 * with line breaks taken out of the values, and hands the whole text to WriteFileAtomically in one
 * piece. The key names and the security names must stay the same in both directions, or a saved
 * setting is ignored when it is next loaded.
 */
#include "mail/system/MailAccount.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>

namespace quillet {

namespace {

// These words go into the account file and are matched by securityFromName, so a changed word must
// change in both.
QString securityName(MailSecurity s)
{
    switch (s) {
    case MailSecurity::Tls:
        return QStringLiteral("tls");
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::None:
        return QStringLiteral("none");
    }
    return QStringLiteral("tls");
}

// The match is exact and case-sensitive. A word that is not recognised, even "None" with a
// capital, gives Tls, so a typing error never turns encryption off.
MailSecurity securityFromName(const QString& name)
{
    if (name == QLatin1String("starttls"))
        return MailSecurity::StartTls;
    if (name == QLatin1String("none"))
        return MailSecurity::None;
    return MailSecurity::Tls;
}

// Values are written on one line each; a line break in a value would start a new key.
QString oneLine(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

QString DefaultMaildirPath()
{
    // An empty MAILDIR counts the same as an unset one.
    const QString env = qEnvironmentVariable("MAILDIR");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/Maildir");
}

// Only Tls has a port of its own; StartTls and None share the plain one. For example, IMAP gives
// 993 with Tls and 143 with StartTls, and SMTP gives 465 and 587.
int DefaultPort(bool imap, MailSecurity security)
{
    if (imap)
        return security == MailSecurity::Tls ? 993 : 143;
    return security == MailSecurity::Tls ? 465 : 587;
}

bool IsLocalHost(const QString& host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("localhost."))
        return true;
    QHostAddress address;
    return address.setAddress(h) && address.isLoopback();
}

MailAccount MailAccount::Defaults()
{
    MailAccount a;
    a.maildirPath = DefaultMaildirPath();
    a.imap.security = MailSecurity::Tls;
    // The port is derived from the security set just before it, so the order matters.
    a.imap.port = DefaultPort(true, a.imap.security);
    a.smtp.security = MailSecurity::StartTls;
    a.smtp.port = DefaultPort(false, a.smtp.security);
    a.imap.userName = a.smtp.userName = qEnvironmentVariable("USER");
    return a;
}

QString MailAccount::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/QuilletMail.conf");
}

MailAccount MailAccount::Load()
{
    MailAccount a = Defaults();
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return a;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first equals sign splits the line, so "name=A=B" gives the key "name" and the
        // value "A=B".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // The prefix is already cut off by the caller: "imap.port" arrives here as "port". Text
        // that is not a number gives port 0, which the range check after the loop replaces. When a
        // key is repeated, the last line wins.
        auto server = [&](MailServer& s, const QString& field) {
            if (field == QLatin1String("host"))
                s.host = value;
            else if (field == QLatin1String("port"))
                s.port = value.toInt();
            else if (field == QLatin1String("security"))
                s.security = securityFromName(value);
            else if (field == QLatin1String("user"))
                s.userName = value;
        };
        if (key == QLatin1String("read"))
            a.useImap = value == QLatin1String("imap");
        else if (key == QLatin1String("maildir"))
            a.maildirPath = value;
        else if (key.startsWith(QLatin1String("imap.")))
            server(a.imap, key.mid(5));
        else if (key == QLatin1String("send"))
            a.useSmtp = value == QLatin1String("smtp");
        else if (key.startsWith(QLatin1String("smtp.")))
            server(a.smtp, key.mid(5));
        else if (key == QLatin1String("name"))
            a.yourName = value;
        else if (key == QLatin1String("address"))
            a.yourAddress = value;
        else if (key.startsWith(QLatin1String("trust.")))
            a.pinned.insert(key.mid(6), value);
    }
    // Done after the loop because the security line may follow the port line. With imap.port=abc
    // and imap.security=starttls the port is first 0 and then 143.
    if (a.imap.port <= 0 || a.imap.port > 65535)
        a.imap.port = DefaultPort(true, a.imap.security);
    if (a.smtp.port <= 0 || a.smtp.port > 65535)
        a.smtp.port = DefaultPort(false, a.smtp.security);
    return a;
}

bool MailAccount::Save() const
{
    QString out = QStringLiteral("# QuilletMail account. Passwords are never kept here.\n");
    auto put = [&](const QString& key, const QString& value) {
        out += key + QStringLiteral("=") + oneLine(value) + QStringLiteral("\n");
    };
    auto server = [&](const QString& prefix, const MailServer& s) {
        put(prefix + QStringLiteral(".host"), s.host);
        put(prefix + QStringLiteral(".port"), QString::number(s.port));
        put(prefix + QStringLiteral(".security"), securityName(s.security));
        put(prefix + QStringLiteral(".user"), s.userName);
    };
    put(QStringLiteral("read"), useImap ? QStringLiteral("imap") : QStringLiteral("maildir"));
    put(QStringLiteral("maildir"), maildirPath);
    server(QStringLiteral("imap"), imap);
    put(QStringLiteral("send"), useSmtp ? QStringLiteral("smtp") : QStringLiteral("sendmail"));
    server(QStringLiteral("smtp"), smtp);
    put(QStringLiteral("name"), yourName);
    put(QStringLiteral("address"), yourAddress);
    // Load splits at the first equals sign, so one inside the key would move part of the key into
    // the fingerprint.
    for (auto it = pinned.cbegin(); it != pinned.cend(); ++it)
        put(QStringLiteral("trust.") + oneLine(it.key()).remove(QLatin1Char('=')), it.value());

    const QString path = FilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool existed = QFile::exists(path);
    if (!WriteFileAtomically(path, out.toUtf8()))
        return false;
    // Checked before the write, since afterwards the file exists either way. Only a file this save
    // created is limited to its owner here.
    if (!existed)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace quillet
