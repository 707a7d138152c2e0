/*
 * Turns typed recipient text into checked addresses and a composed mail into the bytes of a MIME
 * message. ParseAddressList splits the text at its separating commas, takes each entry apart into
 * name and address, and refuses the whole list at the first bad entry. Its two lists run in
 * parallel, and BuildMessage pairs them again by index when it fills the To and Cc fields.
 * BuildMessage validates no address itself, so parsing has to come first.
 */
#include "mail/system/MimeWriter.h"

#include "mail/system/AttachmentNames.h"
#include "mail/system/MailMime.h"

#include <vmime/vmime.hpp>

#include <QRegularExpression>

namespace quillet::mailmime {

namespace {

bool validAddress(const QString& a)
{
    // local@domain, printable ASCII or UTF-8 letters, no spaces, brackets or line breaks.
    static const QRegularExpression re(
        QStringLiteral("^[^\\s@<>()\\[\\],;:\"\\\\]+@[^\\s@<>()\\[\\],;:\"\\\\.]+(\\.[^\\s@<>()\\[\\],;:\"\\\\.]+)*$"));
    if (a.size() > 254)
        return false;
    // The pattern alone would let through control characters that are not white space, and its $
    // also matches before a final line feed.
    for (const QChar c : a)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return re.match(a).hasMatch();
}

// Splits at commas that are not inside quotes or angle brackets.
QStringList splitAddresses(const QString& text)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    int angle = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Quotes and brackets stay in the entry, since ParseAddressList still needs them to tell
        // name from address.
        if (c == QLatin1Char('"') && (i == 0 || text.at(i - 1) != QLatin1Char('\\')))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        if (c == QLatin1Char(',') && !quoted && angle == 0) {
            parts.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last entry has no comma after it. It may be empty, as after a trailing comma, and the
    // caller skips it.
    parts.append(cur);
    return parts;
}

} // namespace

bool ParseAddressList(const QString& text, QStringList& addresses, QStringList& names, QString& error)
{
    // After a failure the lists hold the entries before the bad one. Blank text succeeds with both
    // lists empty, so true does not mean there is a recipient.
    addresses.clear();
    names.clear();
    for (const QString& raw : splitAddresses(text)) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        QString name, address;
        // The last bracket is taken because a quoted name may contain one too.
        const int lt = entry.lastIndexOf(QLatin1Char('<'));
        if (lt >= 0) {
            if (!entry.endsWith(QLatin1Char('>'))) {
                error = QStringLiteral("\"%1\" is not a valid mail address.").arg(entry);
                return false;
            }
            address = entry.mid(lt + 1, entry.size() - lt - 2).trimmed();
            name = entry.left(lt).trimmed();
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
        } else {
            address = entry;
        }
        if (!validAddress(address) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
            error = QStringLiteral("\"%1\" is not a valid mail address.").arg(ShownName(entry));
            return false;
        }
        // An empty name is added as well, to keep both lists at the same length.
        addresses.append(address);
        names.append(name);
    }
    return true;
}

namespace {

// Text as one word: VMime splits a text into words of their own charsets, and the blank
// between an encoded word and a plain one is lost on reading ("Zoë Tester" became "ZoëTester").
vmime::text oneWord(const QString& s)
{
    bool ascii = true;
    for (const QChar c : s)
        ascii = ascii && c.unicode() < 0x80;
    return vmime::text(vmime::word(s.toStdString(), ascii ? vmime::charsets::US_ASCII : vmime::charsets::UTF_8));
}

std::shared_ptr<vmime::mailbox> mailboxOf(const QString& name, const QString& address)
{
    const std::string a = address.toStdString();
    if (name.isEmpty())
        return std::make_shared<vmime::mailbox>(vmime::emailAddress(a));
    return std::make_shared<vmime::mailbox>(oneWord(name), vmime::emailAddress(a));
}

std::shared_ptr<vmime::addressList> listOf(const QStringList& addresses, const QStringList& names)
{
    auto list = std::make_shared<vmime::addressList>();
    // value() gives an empty string past the end of names, which makes a bare address.
    for (int i = 0; i < addresses.size(); ++i)
        list->appendAddress(mailboxOf(names.value(i), addresses.at(i)));
    return list;
}

// Expects CR LF line ends. The CR counts towards the length, so 75 characters and a CR still pass,
// while 76 and a CR ask for quoted-printable.
bool needsQuotedPrintable(const QByteArray& body)
{
    int lineLength = 0;
    for (const char ch : body) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t'))
            return true;
        lineLength = c == '\n' ? 0 : lineLength + 1;
        if (lineLength > 76)
            return true;
    }
    return false;
}

} // namespace

std::string BuildMessage(const Outgoing& mail)
{
    InitVmime();
    vmime::message m;
    auto h = m.getHeader();
    h->From()->setValue(mailboxOf(mail.fromName, mail.fromAddress));
    // Asking the header for a field creates it, so an empty list must be skipped to leave no empty
    // field.
    if (!mail.to.isEmpty())
        h->To()->setValue(listOf(mail.to, mail.toNames));
    if (!mail.cc.isEmpty())
        h->Cc()->setValue(listOf(mail.cc, mail.ccNames));
    h->Subject()->setValue(oneWord(mail.subject));
    h->Date()->setValue(vmime::datetime::now());
    h->MessageId()->setValue(vmime::messageId::generateId());
    h->MimeVersion()->setValue(std::string("1.0"));

    QString body = mail.body;
    // Pairs are reduced first; otherwise the CR and the LF of one line end would each become a
    // line end of their own.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = body.toUtf8();
    const vmime::encoding enc(needsQuotedPrintable(bytes) ? vmime::encodingTypes::QUOTED_PRINTABLE
                                                          : vmime::encodingTypes::SEVEN_BIT);
    auto contents = std::make_shared<vmime::stringContentHandler>(std::string(bytes.constData(), bytes.size()));
    m.getBody()->setContents(contents, vmime::mediaType(vmime::mediaTypes::TEXT, vmime::mediaTypes::TEXT_PLAIN),
                             vmime::charset(vmime::charsets::UTF_8), enc);
    std::string out;
    vmime::utility::outputStreamStringAdapter os(out);
    vmime::generationContext ctx;
    ctx.setMaxLineLength(78);
    m.generate(ctx, os);
    return out;
}

} // namespace quillet::mailmime
