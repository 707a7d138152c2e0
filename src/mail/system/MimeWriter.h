#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace quillet::mailmime {

// Composing outgoing mail.

// One address list as typed ("Ann <ann@example.org>, bob@example.org"); false with a reason
// when an entry is not a valid address.
bool ParseAddressList(const QString& text, QStringList& addresses, QStringList& names, QString& error);

struct Outgoing {
    QString fromName, fromAddress;
    QStringList to, toNames, cc, ccNames; // Bcc never appears in the message itself
    QString subject;
    QString body;
};
// The MIME message as sent: UTF-8, quoted-printable where needed, RFC 2047 subject, CR LF.
std::string BuildMessage(const Outgoing& mail);

} // namespace quillet::mailmime
