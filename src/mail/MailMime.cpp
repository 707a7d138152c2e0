/*
 * Turns raw mail bytes into text the windows can show, and an outgoing mail into raw bytes, using
 * VMime. Reading goes from ParseMessage through Walker, which visits the parts, picks one text and
 * collects the attachments; SummariseHeader reads only sender and subject. Errors thrown while
 * parsing are caught, so damaged mail gives what was read up to then. Writing goes through
 * BuildMessage, and ParseAddressList turns typed recipients into the address and name lists that
 * listOf pairs up. Functions that use VMime for whole messages or headers call InitVmime first.
 */
#include "mail/MailMime.h"

#include <vmime/platforms/posix/posixHandler.hpp>
#include <vmime/vmime.hpp>

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace quillet::mailmime {

namespace {

QString utf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// Text in some charset to UTF-8; an unknown charset falls back to UTF-8 when the bytes are
// valid UTF-8, else to Latin-1, so a body is never lost to a bad label.
QString decodeCharset(const std::string& bytes, const vmime::charset& cs)
{
    try {
        std::string out;
        vmime::charset::convert(bytes, out, cs, vmime::charsets::UTF_8);
        return utf8(out);
    } catch (const std::exception&) {
        // This array only points at the bytes and makes no copy, which is fine because both are
        // used only inside this block.
        const QByteArray b = QByteArray::fromRawData(bytes.data(), int(bytes.size()));
        QString s = QString::fromUtf8(b);
        // QString::fromUtf8 does not fail on bad bytes but puts a replacement character in their
        // place, so finding none means the bytes were valid UTF-8. A lone byte E9 is not valid and
        // becomes "é" through Latin-1.
        if (!s.contains(QChar::ReplacementCharacter))
            return s;
        return QString::fromLatin1(b);
    }
}

// Text whose charset cannot be converted is shown from its raw bytes read as UTF-8, so one bad
// label does not lose a subject or a name.
QString convertedText(const vmime::text& t)
{
    try {
        return utf8(t.getConvertedText(vmime::charsets::UTF_8));
    } catch (const std::exception&) {
        return utf8(t.getWholeBuffer());
    }
}

QString convertedWord(const vmime::word& w)
{
    try {
        return utf8(w.getConvertedText(vmime::charsets::UTF_8));
    } catch (const std::exception&) {
        return utf8(w.getBuffer());
    }
}

// Some mailers put RFC 2047 words into parameters, where they do not belong; decode them.
QString decodeParameterWords(QString s)
{
    // Most values hold no encoded word, and then the text is returned untouched without parsing
    // it.
    if (!s.contains(QLatin1String("=?")))
        return s;
    try {
        vmime::text t;
        vmime::text::decodeAndUnfold(s.toStdString(), &t);
        return convertedText(t);
    } catch (const std::exception&) {
        return s;
    }
}

// Returns the first mailbox's name, or its address when it has no name, and moves on to the next
// mailbox only when both are empty. The result is empty without a From field.
QString senderOf(const vmime::header& h)
{
    auto field = h.findField(vmime::fields::FROM);
    if (!field)
        return {};
    auto value = field->getValue();
    std::vector<std::shared_ptr<const vmime::mailbox>> boxes;
    if (auto mb = vmime::dynamicCast<const vmime::mailbox>(value)) {
        boxes.push_back(mb);
    } else if (value) {
        vmime::mailboxList list;
        // A value that is not a single mailbox is written out as text and parsed again as a list,
        // so the loop below handles both forms alike.
        list.parse(value->generate());
        for (size_t i = 0; i < list.getMailboxCount(); ++i)
            boxes.push_back(list.getMailboxAt(i));
    }
    for (const auto& mb : boxes) {
        const QString name = convertedText(mb->getName()).trimmed();
        if (!name.isEmpty())
            return name;
        const QString address = utf8(mb->getEmail().toString());
        if (!address.isEmpty())
            return address;
    }
    return {};
}

QString subjectOf(const vmime::header& h)
{
    auto field = h.findField(vmime::fields::SUBJECT);
    if (!field)
        return {};
    if (auto t = vmime::dynamicCast<const vmime::text>(field->getValue()))
        return convertedText(*t);
    return {};
}

// Gives an empty string when the field is missing, takes no parameters or lacks this one, so a
// caller can simply try the next place.
QString parameterText(const vmime::header& h, const char* fieldName, const char* paramName)
{
    auto field = vmime::dynamicCast<vmime::parameterizedHeaderField>(h.findField(fieldName));
    if (!field)
        return {};
    auto p = field->findParameter(paramName);
    if (!p)
        return {};
    return decodeParameterWords(convertedWord(p->getValue()));
}

// What Walker needs to know to classify a part. Type, subtype and disposition are lower-cased in
// infoOf, so they can be compared exactly.
struct PartInfo {
    QString type, subType;
    QString disposition;
    QString fileName;
};

PartInfo infoOf(const vmime::header& h)
{
    PartInfo info;
    // A part without a Content-Type counts as text/plain, as the MIME standard has it, so plain
    // old mails still show their text.
    info.type = QStringLiteral("text");
    info.subType = QStringLiteral("plain");
    if (auto ct = h.findField(vmime::fields::CONTENT_TYPE)) {
        if (auto mt = vmime::dynamicCast<const vmime::mediaType>(ct->getValue())) {
            info.type = utf8(mt->getType()).toLower();
            info.subType = utf8(mt->getSubType()).toLower();
        }
    }
    if (auto cd = h.findField(vmime::fields::CONTENT_DISPOSITION)) {
        if (auto d = vmime::dynamicCast<const vmime::contentDisposition>(cd->getValue()))
            info.disposition = utf8(d->getName()).toLower();
    }
    // The file name of the disposition wins; the older "name" parameter of the content type is
    // used only when there is none.
    info.fileName = parameterText(h, vmime::fields::CONTENT_DISPOSITION, "filename");
    if (info.fileName.isEmpty())
        info.fileName = parameterText(h, vmime::fields::CONTENT_TYPE, "name");
    return info;
}

// Undoes the transfer encoding, such as base64, but leaves the charset alone; text still has to go
// through decodeCharset.
std::string decodedBytes(const vmime::body& b)
{
    std::string out;
    vmime::utility::outputStreamStringAdapter os(out);
    b.getContents()->extract(os);
    return out;
}

// Names an attached message after its own subject: "Hello" becomes "Hello.eml". It needs the
// attached message's bytes, not those of the message around it.
QString nameOfAttachedMessage(const std::string& raw)
{
    const HeaderSummary s = SummariseHeader(HeaderOf(raw));
    return s.subject.trimmed().isEmpty() ? QStringLiteral("message.eml") : s.subject.trimmed() + QStringLiteral(".eml");
}

// Holds the state of one pass over a message, so each parse needs a fresh one. The HTML is kept
// aside, because a plain text part may still follow it.
struct Walker {
    bool withData;
    ParsedMessage result;
    bool haveText = false;
    QString html;
    int depth = 0;

    void walk(const vmime::header& h, const vmime::body& b)
    {
        const PartInfo info = infoOf(h);
        // A part that has children is treated as a container even when its type does not say
        // multipart, so its children are still visited.
        if (info.type == QLatin1String("multipart") || b.getPartCount() > 0) {
            if (++depth > 32) // a message nested this deep is hostile
                return;
            for (size_t i = 0; i < b.getPartCount(); ++i) {
                auto part = b.getPartAt(i);
                walk(*part->getHeader(), *part->getBody());
            }
            --depth;
            return;
        }
        const bool isMessage = info.type == QLatin1String("message") && info.subType == QLatin1String("rfc822");
        const bool isText = info.type == QLatin1String("text");
        // Text with a file name is body text unless its disposition says attachment, while a named
        // image is an attachment even when marked inline. An image with neither name nor
        // attachment disposition is left out further down.
        const bool attachment =
            info.disposition == QLatin1String("attachment") || isMessage || (!isText && !info.fileName.isEmpty());
        if (attachment) {
            AttachmentPart a;
            a.isMessage = isMessage;
            a.name = info.fileName;
            // An attached message without a name needs its bytes for nameOfAttachedMessage even
            // when the caller wants no data; they are dropped again below.
            if (withData || (isMessage && a.name.isEmpty()))
                a.data = decodedBytes(b);
            if (a.name.isEmpty())
                a.name = isMessage ? nameOfAttachedMessage(a.data) : QStringLiteral("attachment");
            if (!withData)
                a.data.clear();
            result.attachments.push_back(std::move(a));
            return;
        }
        if (!isText)
            return;
        // Only the first plain text part becomes the body. The flag records that one was found,
        // whatever its length, and ParseMessage then ignores the HTML.
        if (info.subType == QLatin1String("plain") && !haveText) {
            result.noteText = decodeCharset(decodedBytes(b), b.getCharset());
            haveText = true;
        } else if (info.subType == QLatin1String("html") && html.isEmpty()) {
            html = decodeCharset(decodedBytes(b), b.getCharset());
        }
    }
};

QString normaliseLineEnds(QString s)
{
    // The pairs must go first; replacing single carriage returns first would turn each CR LF into
    // two line breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

void InitVmime()
{
    static std::once_flag once;
    // The platform handler has to be set before VMime is used. The once flag makes repeated calls
    // cheap and lets several threads call this.
    std::call_once(once, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });
}

// Returns the header with the blank line that ends it. In "Subject: a\r\n\r\nb" the blank line is
// found at 10, so the first 14 bytes are returned. Without any blank line the whole input counts
// as header.
std::string HeaderOf(const std::string& raw)
{
    size_t lf = raw.find("\n\n");
    size_t crlf = raw.find("\r\n\r\n");
    // Input that starts with a line break has an empty header; without this test, a blank line
    // further down in the body would be taken for its end.
    if (raw.rfind("\r\n", 0) == 0 || raw.rfind("\n", 0) == 0)
        return std::string();
    size_t end = std::string::npos;
    if (lf != std::string::npos)
        end = lf + 2;
    // A message may mix both kinds of line ends, so the blank line that ends first decides.
    if (crlf != std::string::npos && (end == std::string::npos || crlf + 4 < end))
        end = crlf + 4;
    return end == std::string::npos ? raw : raw.substr(0, end);
}

// Never fails: fields that could not be read stay empty. Both texts pass through ShownName, so
// they hold no control characters.
HeaderSummary SummariseHeader(const std::string& headerBytes)
{
    InitVmime();
    HeaderSummary s;
    try {
        vmime::header h;
        h.parse(headerBytes);
        s.sender = senderOf(h);
        s.subject = subjectOf(h);
    } catch (const std::exception&) {
    }
    s.sender = ShownName(s.sender);
    s.subject = ShownName(s.subject);
    return s;
}

// With withData false the attachments are listed by name but carry no bytes, which is enough to
// show a message. The result is usable even if parsing stopped halfway.
ParsedMessage ParseMessage(const std::string& raw, bool withData)
{
    InitVmime();
    Walker w;
    w.withData = withData;
    try {
        vmime::message m;
        m.parse(raw);
        w.walk(*m.getHeader(), *m.getBody());
    } catch (const std::exception&) {
    }
    // HTML is only a substitute, converted when the message has no plain text part.
    if (!w.haveText && !w.html.isEmpty())
        w.result.noteText = HtmlToPlainText(w.html);
    w.result.noteText = normaliseLineEnds(w.result.noteText);
    // This makes the names fit to show, not to save: slashes are still in them, and SafeFileName
    // is what removes those.
    for (AttachmentPart& a : w.result.attachments)
        a.name = ShownName(a.name);
    return w.result;
}

// Goes through the HTML once, copying text and turning tags into line breaks or blanks. "<p>a
// b</p><p>c &lt; d</p>" becomes "a b", a line break and "c < d".
QString HtmlToPlainText(const QString& html)
{
    static const QHash<QString, QString> entities = {
        {QStringLiteral("amp"), QStringLiteral("&")},     {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},      {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},    {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QString(QChar(0xA9))},   {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))},
    };
    static const QStringList blocks = {
        QStringLiteral("p"),   QStringLiteral("div"), QStringLiteral("br"),         QStringLiteral("tr"),
        QStringLiteral("li"),  QStringLiteral("h1"),  QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),  QStringLiteral("h5"),  QStringLiteral("h6"),         QStringLiteral("table"),
        QStringLiteral("ul"),  QStringLiteral("ol"),  QStringLiteral("blockquote"), QStringLiteral("hr"),
        QStringLiteral("pre"),
    };
    QString out;
    out.reserve(html.size());
    // A run of white space is only remembered here and written as one blank before the next
    // visible character, so none is left at the end of a line.
    bool pendingSpace = false;
    bool inPre = false;
    const int n = int(html.size());
    for (int i = 0; i < n;) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const int end = html.indexOf(QLatin1String("-->"), i + 4);
                // A comment that is never closed swallows the rest of the text; the same goes for
                // script and style below.
                i = end < 0 ? n : end + 3;
                continue;
            }
            const int end = html.indexOf(QLatin1Char('>'), i + 1);
            if (end < 0)
                break;
            QString tag = html.mid(i + 1, end - i - 1).trimmed();
            const bool closing = tag.startsWith(QLatin1Char('/'));
            if (closing)
                tag.remove(0, 1);
            // The name ends at white space or a slash, so "br/" and "br class=x" both give "br".
            const QString name = tag.section(QRegularExpression(QStringLiteral("[\\s/]")), 0, 0).toLower();
            i = end + 1;
            // The contents of these elements are not text to read, so the position jumps behind
            // the closing tag.
            if (!closing && (name == QLatin1String("script") || name == QLatin1String("style") ||
                             name == QLatin1String("head") || name == QLatin1String("title"))) {
                const int close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                const int after = close < 0 ? -1 : html.indexOf(QLatin1Char('>'), close);
                i = after < 0 ? n : after + 1;
                continue;
            }
            if (name == QLatin1String("pre"))
                inPre = !closing;
            if (blocks.contains(name)) {
                // A break is added only when the line has text, so "</div></div><p>" gives one
                // line break and not three.
                if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                    out += QLatin1Char('\n');
                pendingSpace = false;
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                // Table cells of one row stay on one line, parted by a blank.
                pendingSpace = true;
            }
            continue;
        }
        QString text;
        if (c == QLatin1Char('&')) {
            const int semi = html.indexOf(QLatin1Char(';'), i + 1);
            // The length limit keeps a bare "&" from being joined to a semicolon far along in the
            // sentence. "&#x1F600;" has its semicolon 8 places on and fits.
            if (semi > i && semi - i <= 10) {
                const QString ent = html.mid(i + 1, semi - i - 1);
                bool ok = false;
                uint code = 0;
                if (ent.startsWith(QLatin1String("#x")) || ent.startsWith(QLatin1String("#X")))
                    code = ent.mid(2).toUInt(&ok, 16);
                else if (ent.startsWith(QLatin1Char('#')))
                    code = ent.mid(1).toUInt(&ok, 10);
                // Zero, surrogates and numbers above 0x10FFFF are not characters that can be
                // written; such a reference stays in the text as typed.
                if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                    const char32_t cp = code;
                    text = QString::fromUcs4(&cp, 1);
                } else if (entities.contains(ent.toLower())) {
                    text = entities.value(ent.toLower());
                }
                if (!text.isEmpty()) {
                    i = semi + 1;
                }
            }
            // Without a known entity the "&" is copied as itself and the rest follows as ordinary
            // text, so "AT&T" comes out unchanged.
            if (text.isEmpty()) {
                text = c;
                ++i;
            }
        } else {
            text = c;
            ++i;
        }
        // Decoded entities take the same path as typed text, so "&#32;" is collapsed like a blank.
        // A no-break space is not in the list and is copied.
        for (const QChar t : std::as_const(text)) {
            if (!inPre &&
                (t == QLatin1Char(' ') || t == QLatin1Char('\t') || t == QLatin1Char('\n') || t == QLatin1Char('\r'))) {
                pendingSpace = true;
                continue;
            }
            if (pendingSpace && !out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char(' ');
            pendingSpace = false;
            out += t;
        }
    }
    return out.trimmed();
}

// Replaces control characters one for one, so a line break in a subject cannot split a row: "a\nb"
// becomes "a?b". The length stays the same.
QString ShownName(const QString& name)
{
    QString s = name;
    for (QChar& c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            c = QLatin1Char('?');
    }
    return s;
}

// Makes a name from a mail usable as a single file name, without any folder part. "../../etc"
// first becomes ".._.._etc" and then "____etc".
QString SafeFileName(const QString& name, bool isMessage)
{
    QString s;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            s += QLatin1Char('_');
        else
            s += c;
    }
    s.replace(QLatin1String(".."), QLatin1String("_"));
    s = s.trimmed();
    // A leading dot would hide the file and a leading dash can be read as an option by programs.
    // The underscore put there ends the loop after one pass.
    while (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char('-')))
        s[0] = QLatin1Char('_');
    // This comes after the trimming, since a name made only of blanks is empty only then.
    if (s.isEmpty())
        s = isMessage ? QStringLiteral("message") : QStringLiteral("attachment");
    if (isMessage && !s.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
        s += QStringLiteral(".eml");
    // File names are limited to 255 bytes; keep room for a " (nn)" number and the extension.
    while (s.toUtf8().size() > 200) {
        const int dot = s.lastIndexOf(QLatin1Char('.'));
        // An ending counts as an extension up to 10 characters with its dot; a longer one is cut
        // like the rest of the name. A dot at the very start does not begin an extension.
        const QString ext = dot > 0 && s.size() - dot <= 10 ? s.mid(dot) : QString();
        // One character goes per pass, from just before the extension, because the limit is in
        // UTF-8 bytes and characters differ in size.
        s = s.left(s.size() - ext.size() - 1) + ext;
    }
    return s;
}

// The time is shown in this computer's time zone, whatever zone the sender was in.
QString FormatReceived(qint64 secsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

namespace {

bool validAddress(const QString& a)
{
    // local@domain, printable ASCII or UTF-8 letters, no spaces, brackets or line breaks.
    static const QRegularExpression re(
        QStringLiteral("^[^\\s@<>()\\[\\],;:\"\\\\]+@[^\\s@<>()\\[\\],;:\"\\\\.]+(\\.[^\\s@<>()\\[\\],;:\"\\\\.]+)*$"));
    if (a.size() > 254)
        return false;
    // The pattern's "$" also matches before a final line feed, and its \s does not cover all
    // control characters, so they are refused here first.
    for (const QChar c : a)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // Each part of the domain must hold something: "a@localhost" passes, "a@b..org" does not.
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
    // The last part has no comma behind it and is added here. Empty text therefore gives one empty
    // part, which ParseAddressList skips.
    parts.append(cur);
    return parts;
}

} // namespace

// Fills two lists that run in step, with an empty name where none was typed. Empty text succeeds
// with empty lists, so a caller that needs a recipient must check the size. On failure the lists
// hold the entries before the bad one; error is set only then.
bool ParseAddressList(const QString& text, QStringList& addresses, QStringList& names, QString& error)
{
    addresses.clear();
    names.clear();
    for (const QString& raw : splitAddresses(text)) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        QString name, address;
        // The last "<" is taken, since a quoted name may hold one too.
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
        // The name goes into a header line, so a line break in it is refused along with a bad
        // address.
        if (!validAddress(address) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
            error = QStringLiteral("\"%1\" is not a valid mail address.").arg(ShownName(entry));
            return false;
        }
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
    // Pure ASCII is labelled US-ASCII so that it needs no encoding for its charset; a single other
    // character makes the whole text one UTF-8 word.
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
    // QStringList::value gives an empty string past the end, so a names list that is too short
    // just leaves the later addresses without names.
    for (int i = 0; i < addresses.size(); ++i)
        list->appendAddress(mailboxOf(names.value(i), addresses.at(i)));
    return list;
}

// Says whether the body cannot go out as plain 7-bit text: it has bytes beyond ASCII, odd control
// characters or long lines. The carriage return counts too, so a line of 75 characters passes and
// one of 76 followed by CR LF reaches 77 and is encoded.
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

// Builds the complete message with its header. No Bcc line is written, so blind copy recipients do
// not appear in the text and have to reach the transport another way.
std::string BuildMessage(const Outgoing& mail)
{
    InitVmime();
    vmime::message m;
    auto h = m.getHeader();
    h->From()->setValue(mailboxOf(mail.fromName, mail.fromAddress));
    // Empty lists leave their header line out altogether, instead of writing a field without
    // addresses.
    if (!mail.to.isEmpty())
        h->To()->setValue(listOf(mail.to, mail.toNames));
    if (!mail.cc.isEmpty())
        h->Cc()->setValue(listOf(mail.cc, mail.ccNames));
    h->Subject()->setValue(oneWord(mail.subject));
    h->Date()->setValue(vmime::datetime::now());
    h->MessageId()->setValue(vmime::messageId::generateId());
    h->MimeVersion()->setValue(std::string("1.0"));

    QString body = mail.body;
    // All line ends become LF first and then CR LF, the form mail uses. Going straight to the last
    // step would turn an existing CR LF into CR CR LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = body.toUtf8();
    // The test runs on the final bytes, after the line ends and the UTF-8 conversion, because
    // those are what is sent.
    const vmime::encoding enc(needsQuotedPrintable(bytes) ? vmime::encodingTypes::QUOTED_PRINTABLE
                                                          : vmime::encodingTypes::SEVEN_BIT);
    auto contents = std::make_shared<vmime::stringContentHandler>(std::string(bytes.constData(), bytes.size()));
    // The charset label must match the toUtf8 call above, or readers would decode the body
    // wrongly.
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
