#include "mail/system/MimeReader.h"

#include "mail/system/AttachmentNames.h"
#include "mail/system/HtmlToText.h"
#include "mail/system/MailMime.h"

#include <vmime/contentTypeField.hpp>
#include <vmime/vmime.hpp>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <optional>

#include <strings.h>

namespace quillet::mailmime {

namespace {

QString utf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// Whether ASCII bytes mean the same characters in this charset (not in UTF-16, UTF-7 or
// ISO-2022, for example).
bool asciiCompatible(const vmime::charset& cs)
{
    const QString name = QString::fromStdString(cs.getName()).toLower();
    return name == QLatin1String("us-ascii") || name == QLatin1String("ascii") || name == QLatin1String("utf-8") ||
           name == QLatin1String("utf8") || name.startsWith(QLatin1String("iso-8859-")) ||
           name.startsWith(QLatin1String("windows-125")) || name.startsWith(QLatin1String("cp125"));
}

bool allAscii(const char* p, size_t n)
{
    return std::all_of(p, p + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text in some charset to UTF-8; an unknown charset falls back to UTF-8 when the bytes are
// valid UTF-8, else to Latin-1, so a body is never lost to a bad label.
QString decodeCharset(const std::string& bytes, const vmime::charset& cs)
{
    // Plain ASCII needs no converter, and a large body no converted copy.
    if (asciiCompatible(cs) && allAscii(bytes.data(), bytes.size()))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    try {
        std::string out;
        vmime::charset::convert(bytes, out, cs, vmime::charsets::UTF_8);
        return utf8(out);
    } catch (const std::exception&) {
        const QByteArray b = QByteArray::fromRawData(bytes.data(), int(bytes.size()));
        QString s = QString::fromUtf8(b);
        if (!s.contains(QChar::ReplacementCharacter))
            return s;
        return QString::fromLatin1(b);
    }
}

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
    // Plain ASCII reads the same in every charset VMime knows; a converter costs more than
    // the rest of a part's parse.
    const std::string& b = w.getBuffer();
    if (std::all_of(b.begin(), b.end(), [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(b.data(), int(b.size()));
    try {
        return utf8(w.getConvertedText(vmime::charsets::UTF_8));
    } catch (const std::exception&) {
        return utf8(w.getBuffer());
    }
}

// Some mailers put RFC 2047 words into parameters, where they do not belong; decode them.
QString decodeParameterWords(QString s)
{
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

struct PartInfo {
    QString type, subType;
    QString disposition;
    QString fileName;
};

PartInfo infoOf(const vmime::header& h)
{
    PartInfo info;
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
    info.fileName = parameterText(h, vmime::fields::CONTENT_DISPOSITION, "filename");
    if (info.fileName.isEmpty())
        info.fileName = parameterText(h, vmime::fields::CONTENT_TYPE, "name");
    return info;
}

QString nameOfAttachedMessage(const std::string& raw)
{
    const HeaderSummary s = SummariseHeader(HeaderOf(raw));
    return s.subject.trimmed().isEmpty() ? QStringLiteral("message.eml") : s.subject.trimmed() + QStringLiteral(".eml");
}

// The lines of raw within [begin, end). A line ends at CR LF, LF or a lone CR, as mail
// programs read them. The next LF and CR found are remembered, so a message of lone CRs, or
// of no line break at all, costs one pass.
class LineReader {
public:
    LineReader(const std::string& raw, size_t begin, size_t end)
        : m_raw(raw)
        , m_pos(begin)
        , m_end(end)
    {
        m_lf = find('\n');
        m_cr = find('\r');
    }
    bool atEnd() const { return m_pos >= m_end; }
    size_t pos() const { return m_pos; }
    // Where the text of the line at pos ends, before its line break.
    size_t textEnd() const { return std::min(m_lf, m_cr); }
    // Moves to the next line.
    void advance()
    {
        const size_t stop = textEnd();
        m_pos = stop >= m_end ? m_end : stop + (stop == m_cr && stop + 1 < m_end && stop + 1 == m_lf ? 2 : 1);
        if (m_lf < m_pos)
            m_lf = find('\n');
        if (m_cr < m_pos)
            m_cr = find('\r');
    }

private:
    size_t find(char c) const
    {
        const void* at = m_pos < m_end ? std::memchr(m_raw.data() + m_pos, c, m_end - m_pos) : nullptr;
        return at ? size_t(static_cast<const char*>(at) - m_raw.data()) : m_end;
    }
    const std::string& m_raw;
    size_t m_pos, m_end;
    size_t m_lf, m_cr; // the next of each at or after pos, m_end when there is none
};

// Whether the line [begin, end) can belong to a header: a field ("name:", the name printable
// ASCII without blanks), a continuation (a leading blank) or an mbox "From " line. Any other
// line ends the header and starts the body, even without the blank line before it.
bool isHeaderLine(const std::string& raw, size_t begin, size_t end)
{
    if (begin == end)
        return false;
    if (raw[begin] == ' ' || raw[begin] == '\t')
        return true;
    if (end - begin >= 5 && raw.compare(begin, 5, "From ") == 0)
        return true;
    for (size_t i = begin; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c == ':')
            return true;
        if (c <= ' ' || c >= 0x7f)
            return false;
    }
    return false;
}

// Where the body of the entity in [begin, end) starts: after the blank line that ends its
// header, or at the first line that cannot belong to a header.
size_t bodyStartOf(const std::string& raw, size_t begin, size_t end)
{
    for (LineReader line(raw, begin, end); !line.atEnd(); line.advance()) {
        const size_t text = line.textEnd();
        if (text == line.pos()) {
            line.advance();
            return line.pos();
        }
        if (!isHeaderLine(raw, line.pos(), text))
            return line.pos();
    }
    return end;
}

// The boundary of a multipart body: its parameter, else the rest of the first line that
// starts with "--", as some mailers leave it out.
std::string boundaryOf(const vmime::header& h, const std::string& raw, size_t begin, size_t end)
{
    if (auto ct = vmime::dynamicCast<vmime::contentTypeField>(h.findField(vmime::fields::CONTENT_TYPE))) {
        if (ct->hasBoundary())
            return ct->getBoundary();
    }
    for (LineReader line(raw, begin, end); !line.atEnd(); line.advance()) {
        size_t pos = line.pos();
        size_t stop = line.textEnd();
        if (stop - pos < 2 || raw[pos] != '-' || raw[pos + 1] != '-')
            continue;
        pos += 2;
        while (pos < stop && (raw[pos] == ' ' || raw[pos] == '\t'))
            ++pos;
        while (stop > pos && (raw[stop - 1] == ' ' || raw[stop - 1] == '\t'))
            --stop;
        if (stop - pos >= 100)
            return std::string();
        return raw.substr(pos, stop - pos);
    }
    return std::string();
}

bool onlyBlanks(const std::string& raw, size_t begin, size_t end)
{
    for (size_t pos = begin; pos < end; ++pos)
        if (raw[pos] != ' ' && raw[pos] != '\t')
            return false;
    return true;
}

bool onlyBlanksAndBreaks(const std::string& raw, size_t begin, size_t end)
{
    for (size_t pos = begin; pos < end; ++pos)
        if (raw[pos] != ' ' && raw[pos] != '\t' && raw[pos] != '\r' && raw[pos] != '\n')
            return false;
    return true;
}

// Whether the line [begin, end) (without its line break) is "--boundary", or "--boundary--"
// (closing); only blanks may follow. So "--abc--x", an inner boundary that begins with the
// outer one, closes nothing.
bool isDelimiter(const std::string& raw, size_t begin, size_t end, const std::string& boundary, bool& closing)
{
    if (end - begin < boundary.size() + 2 || raw[begin] != '-' || raw[begin + 1] != '-' ||
        raw.compare(begin + 2, boundary.size(), boundary) != 0)
        return false;
    const size_t pos = begin + 2 + boundary.size();
    closing = end - pos >= 2 && raw[pos] == '-' && raw[pos + 1] == '-';
    return onlyBlanks(raw, closing ? pos + 2 : pos, end);
}

struct Range {
    size_t begin, end;
};

// The parts of the multipart body [begin, end): each from the line after a delimiter to the
// line break before the next one. The text before the first delimiter and after the closing
// one is ignored; a body whose closing delimiter is missing ends its last part. An inner
// multipart that uses this boundary again thus has its parts read as this one's, as other
// mail programs read it.
std::vector<Range> splitParts(const std::string& raw, size_t begin, size_t end, const std::string& boundary)
{
    std::vector<Range> parts;
    bool open = false;
    size_t partBegin = 0;
    size_t previousEnd = begin; // where the line break before the current line starts
    LineReader line(raw, begin, end);
    while (!line.atEnd()) {
        const size_t lineEnd = line.textEnd();
        bool closing = false;
        if (raw[line.pos()] == '-' && isDelimiter(raw, line.pos(), lineEnd, boundary, closing)) {
            if (open)
                parts.push_back({partBegin, std::max(partBegin, previousEnd)});
            if (closing)
                return parts;
            open = true;
            line.advance();
            partBegin = previousEnd = line.pos();
            continue;
        }
        previousEnd = lineEnd;
        line.advance();
    }
    if (open)
        parts.push_back({partBegin, end});
    return parts;
}

vmime::encoding encodingOf(const vmime::header& h)
{
    if (auto field = h.findField(vmime::fields::CONTENT_TRANSFER_ENCODING)) {
        if (auto e = vmime::dynamicCast<const vmime::encoding>(field->getValue()))
            return *e;
    }
    return vmime::encoding(vmime::encodingTypes::SEVEN_BIT);
}

vmime::charset charsetOf(const vmime::header& h)
{
    if (auto ct = vmime::dynamicCast<vmime::contentTypeField>(h.findField(vmime::fields::CONTENT_TYPE))) {
        if (ct->hasCharset())
            return ct->getCharset();
    }
    return vmime::charset(vmime::charsets::US_ASCII);
}

// Uuencoded lines (after any "begin" line, up to "end" or a line of no bytes): each gives
// the bytes its first character counts, never more than its characters hold.
std::string uudecoded(const std::string& raw, Range body)
{
    std::string out;
    bool begun = false;
    for (LineReader line(raw, body.begin, body.end); !line.atEnd(); line.advance()) {
        const size_t pos = line.pos();
        const size_t len = line.textEnd() - pos;
        if (!begun && len >= 6 && raw.compare(pos, 6, "begin ") == 0) {
            begun = true;
            continue;
        }
        if (len == 0)
            continue;
        if (len >= 3 && raw.compare(pos, 3, "end") == 0)
            break;
        begun = true;
        auto sextet = [&raw](size_t at) { return unsigned(static_cast<unsigned char>(raw[at]) - 0x20) & 0x3fu; };
        const size_t count = std::min<size_t>(sextet(pos), (len - 1) * 3 / 4);
        if (count == 0)
            break;
        for (size_t i = 0, at = pos + 1; i < count; at += 4) {
            const unsigned v[4] = {sextet(at), at + 1 < pos + len ? sextet(at + 1) : 0u,
                                   at + 2 < pos + len ? sextet(at + 2) : 0u, at + 3 < pos + len ? sextet(at + 3) : 0u};
            const char bytes[3] = {char(v[0] << 2 | v[1] >> 4), char(v[1] << 4 | v[2] >> 2), char(v[2] << 6 | v[3])};
            for (int b = 0; b < 3 && i < count; ++b, ++i)
                out += bytes[b];
        }
    }
    return out;
}

// The contents of a body decoded from its transfer encoding; an encoding we cannot decode
// leaves the bytes as they are.
std::string decodedBytes(const vmime::header& h, const std::string& raw, Range body)
{
    const vmime::encoding enc = encodingOf(h);
    const std::string& name = enc.getName();
    // VMime 0.9.2's uuencode decoder writes past its buffer on hostile lines: ours reads them.
    if (name.find("uu") != std::string::npos)
        return uudecoded(raw, body);
    if (name != vmime::encodingTypes::BASE64 && name != vmime::encodingTypes::QUOTED_PRINTABLE)
        return raw.substr(body.begin, body.end - body.begin);
    try {
        std::string out;
        vmime::utility::outputStreamStringAdapter os(out);
        // Only the body is handed over: the handler keeps a copy of the string it is given.
        vmime::stringContentHandler(raw.substr(body.begin, body.end - body.begin), enc).extract(os);
        return out;
    } catch (const std::exception&) {
        return raw.substr(body.begin, body.end - body.begin);
    }
}

// The text of a body, decoded from its transfer encoding and charset. A plain ASCII body that
// needs no decoding is read straight from the message, without a copy of its bytes.
QString decodedText(const vmime::header& h, const std::string& raw, Range body)
{
    const vmime::charset cs = charsetOf(h);
    const vmime::encoding enc = encodingOf(h);
    const std::string& name = enc.getName();
    const bool asIs = name == vmime::encodingTypes::SEVEN_BIT || name == vmime::encodingTypes::EIGHT_BIT ||
                      name == vmime::encodingTypes::BINARY;
    if (asIs && asciiCompatible(cs) && allAscii(raw.data() + body.begin, body.end - body.begin))
        return QString::fromLatin1(raw.data() + body.begin, qsizetype(body.end - body.begin));
    return decodeCharset(decodedBytes(h, raw, body), cs);
}

// The lines of the fields that say what a part is (with their continuation lines): VMime
// parses only these, since a header can hold thousands of other fields.
std::string contentFields(const std::string& raw, size_t begin, size_t end)
{
    std::string out;
    bool keep = false;
    for (LineReader line(raw, begin, end); !line.atEnd(); line.advance()) {
        const size_t pos = line.pos();
        const size_t text = line.textEnd();
        if (raw[pos] != ' ' && raw[pos] != '\t') {
            keep = false;
            for (const char* name : {"content-type:", "content-disposition:", "content-transfer-encoding:"}) {
                const size_t len = std::strlen(name);
                keep = keep || (text - pos >= len && strncasecmp(raw.c_str() + pos, name, len) == 0);
            }
        }
        // VMime is given LF line ends: it does not read a lone CR as one.
        if (keep)
            out.append(raw, pos, text - pos).append(1, '\n');
    }
    return out;
}

// Walks the message's parts ourselves and gives VMime only headers and bodies to decode: its
// own parser reads a whole tree of any depth, recursively, before anything can be checked.
// Work stays linear in the message's size times the nesting allowed.
struct Walker {
    Walker(const std::string& message, bool keepData, WalkTrace* walkTrace)
        : raw(message)
        , withData(keepData)
        , trace(walkTrace)
    {
    }
    const std::string& raw;
    bool withData;
    WalkTrace* trace;
    ParsedMessage result;
    bool haveText = false;
    QString html;
    size_t parts = 0;

    void walk(Range entity, int nesting)
    {
        const size_t bodyStart = bodyStartOf(raw, entity.begin, entity.end);
        if (trace)
            trace->entities.push_back({entity.begin, bodyStart, entity.end, nesting});
        vmime::header h;
        try {
            h.parse(contentFields(raw, entity.begin, bodyStart));
        } catch (const std::exception&) {
        }
        PartInfo info = infoOf(h);
        const Range body{bodyStart, entity.end};
        if (info.type == QLatin1String("multipart")) {
            if (nesting >= kMaxNesting) {
                result.error =
                    QStringLiteral("The message cannot be shown: its parts are nested more than %1 levels deep.")
                        .arg(kMaxNesting);
                return;
            }
            const std::string boundary = boundaryOf(h, raw, body.begin, body.end);
            const std::vector<Range> children =
                boundary.empty() ? std::vector<Range>() : splitParts(raw, body.begin, body.end, boundary);
            if (!children.empty()) {
                // Counted before any is read, so a refused message costs only the splitting.
                parts += children.size();
                if (parts > kMaxParts) {
                    result.error =
                        QStringLiteral("The message cannot be shown: it has more than %1 parts.").arg(kMaxParts);
                    return;
                }
                for (const Range& child : children) {
                    walk(child, nesting + 1);
                    if (!result.error.isEmpty())
                        return;
                }
                return;
            }
            // A multipart body without a single delimiter is shown as its text; an empty one
            // (an inner multipart whose parent took its delimiters) shows nothing.
            if (onlyBlanksAndBreaks(raw, body.begin, body.end))
                return;
            info.subType = QStringLiteral("plain");
            info.type = QStringLiteral("text");
        }
        leaf(h, info, body);
    }

    void leaf(const vmime::header& h, const PartInfo& info, Range body)
    {
        const bool isMessage = info.type == QLatin1String("message") && info.subType == QLatin1String("rfc822");
        const bool isText = info.type == QLatin1String("text");
        const bool attachment =
            info.disposition == QLatin1String("attachment") || isMessage || (!isText && !info.fileName.isEmpty());
        if (attachment) {
            AttachmentPart a;
            a.isMessage = isMessage;
            a.name = info.fileName;
            if (withData || (isMessage && a.name.isEmpty()))
                a.data = decodedBytes(h, raw, body);
            if (a.name.isEmpty())
                a.name = isMessage ? nameOfAttachedMessage(a.data) : QStringLiteral("attachment");
            if (!withData)
                a.data.clear();
            result.attachments.push_back(std::move(a));
            return;
        }
        if (!isText)
            return;
        if (info.subType == QLatin1String("plain") && !haveText) {
            result.noteText = decodedText(h, raw, body);
            haveText = true;
        } else if (info.subType == QLatin1String("html") && html.isEmpty()) {
            html = decodedText(h, raw, body);
        }
    }
};

QString normaliseLineEnds(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

std::string HeaderOf(const std::string& raw)
{
    return raw.substr(0, bodyStartOf(raw, 0, raw.size()));
}

namespace {

// The unfolded value of the first field called name (lower case, with the colon), or nullopt.
std::optional<std::string> fieldValue(const std::string& header, const char* name)
{
    const size_t len = std::strlen(name);
    // Only the header: bytes read up to a blank line may hold the body when there is none.
    const size_t end = bodyStartOf(header, 0, header.size());
    for (LineReader line(header, 0, end); !line.atEnd(); line.advance()) {
        const size_t pos = line.pos();
        if (line.textEnd() - pos < len || strncasecmp(header.c_str() + pos, name, len) != 0)
            continue;
        std::string value = header.substr(pos + len, line.textEnd() - pos - len);
        // Continuation lines start with a blank.
        for (line.advance(); !line.atEnd() && (header[line.pos()] == ' ' || header[line.pos()] == '\t'); line.advance())
            value.append(header, line.pos(), line.textEnd() - line.pos());
        for (char& c : value)
            if (c == '\r' || c == '\t')
                c = ' ';
        return value;
    }
    return std::nullopt;
}

bool plainAscii(const std::string& v)
{
    for (const char c : v)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            return false;
    return v.find("=?") == std::string::npos;
}

// The common forms ("Name <a@b>", "\"Name\" <a@b>", "a@b") read without a full parse, which
// matters when thousands of messages are listed; anything else goes to VMime.
bool quickSender(const std::string& raw, QString& out)
{
    if (raw.find("=?") != std::string::npos || raw.find_first_of("(,;") != std::string::npos)
        return false;
    // Unencoded 8-bit names are taken as UTF-8 (else Latin-1), as mail programs send them.
    const std::string v =
        plainAscii(raw) ? raw : decodeCharset(raw, vmime::charset(vmime::charsets::UTF_8)).toStdString();
    const size_t lt = v.find('<');
    if (lt == std::string::npos) {
        out = QString::fromStdString(v).trimmed();
        return !out.contains(QLatin1Char(' ')) && !out.contains(QLatin1Char('"'));
    }
    const size_t gt = v.find('>', lt);
    if (gt == std::string::npos)
        return false;
    QString name = QString::fromStdString(v.substr(0, lt)).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        const QString inner = name.mid(1, name.size() - 2);
        name.clear();
        for (int i = 0; i < inner.size(); ++i) {
            if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
                ++i;
            name += inner.at(i);
        }
        name = name.trimmed();
    } else if (name.contains(QLatin1Char('"'))) {
        return false;
    }
    out = name.isEmpty() ? QString::fromStdString(v.substr(lt + 1, gt - lt - 1)).trimmed() : name;
    return true;
}

// Text of a From name or comment: RFC 2047 words decoded, unencoded 8-bit as UTF-8 (else Latin-1).
QString phraseText(const std::string& raw)
{
    if (raw.find("=?") != std::string::npos) {
        InitVmime();
        vmime::text t;
        vmime::text::decodeAndUnfold(raw, &t);
        return convertedText(t).trimmed();
    }
    if (plainAscii(raw))
        return QString::fromLatin1(raw.data(), int(raw.size())).trimmed();
    return decodeCharset(raw, vmime::charset(vmime::charsets::UTF_8)).trimmed();
}

// What the Sender column shows of a From value: the first address's display name; where it
// has none, a comment that holds one (the old form "bbb@ddd.com (John X. Doe)"); else the
// address. An empty group shows its name. Read in one pass, comments counted, not recursed.
QString senderOf(const std::string& v)
{
    struct Mailbox {
        std::string phrase, comment, address;
        bool angle = false;
        bool spaced = false; // a blank came before the next word of the phrase
        QString shown() const
        {
            QString s = angle ? phraseText(phrase) : QString();
            if (s.isEmpty())
                s = phraseText(comment);
            if (s.isEmpty())
                s = phraseText(angle ? address : phrase);
            return s;
        }
    } box;
    QString group;
    const size_t n = v.size();
    auto addWord = [&box](const std::string& word) {
        if (box.spaced && !box.phrase.empty())
            box.phrase += ' ';
        box.phrase += word;
        box.spaced = false;
    };
    for (size_t i = 0; i < n;) {
        const char c = v[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            box.spaced = true;
            ++i;
        } else if (c == '"') {
            std::string word;
            for (++i; i < n && v[i] != '"'; ++i) {
                if (v[i] == '\\' && i + 1 < n)
                    ++i;
                word += v[i];
            }
            ++i;
            addWord(word);
        } else if (c == '(') {
            std::string text;
            int depth = 1;
            for (++i; i < n && depth > 0; ++i) {
                if (v[i] == '\\' && i + 1 < n) {
                    text += v[++i];
                    continue;
                }
                depth += v[i] == '(' ? 1 : v[i] == ')' ? -1 : 0;
                if (depth > 0)
                    text += v[i];
            }
            if (box.comment.empty())
                box.comment = text;
            box.spaced = true;
        } else if (c == '<') {
            const size_t close = v.find('>', i + 1);
            const size_t stop = close == std::string::npos ? n : close;
            if (!box.angle)
                box.address = v.substr(i + 1, stop - i - 1);
            box.angle = true;
            i = stop + 1;
        } else if (c == ',' || c == ';') {
            const QString shown = box.shown();
            if (!shown.isEmpty())
                return shown;
            box = Mailbox();
            ++i;
        } else if (c == ':' && !box.angle) {
            group = phraseText(box.phrase);
            box = Mailbox();
            ++i;
        } else {
            const size_t stop = v.find_first_of(" \t\r\n\"(<,;:", i + 1); // a word of at least one byte
            addWord(v.substr(i, (stop == std::string::npos ? n : stop) - i));
            i = stop == std::string::npos ? n : stop;
        }
    }
    const QString shown = box.shown();
    return shown.isEmpty() ? group : shown;
}

} // namespace

HeaderSummary SummariseHeader(const std::string& headerBytes)
{
    // Only the two fields are read, not the whole header; VMime decodes what needs it.
    HeaderSummary s;
    const std::optional<std::string> from = fieldValue(headerBytes, "from:");
    const std::optional<std::string> subject = fieldValue(headerBytes, "subject:");
    try {
        if (subject) {
            if (plainAscii(*subject)) {
                s.subject = QString::fromLatin1(subject->c_str()).trimmed();
            } else if (subject->find("=?") == std::string::npos) {
                s.subject = decodeCharset(*subject, vmime::charset(vmime::charsets::UTF_8)).trimmed();
            } else {
                InitVmime();
                vmime::text t;
                vmime::text::decodeAndUnfold(*subject, &t);
                s.subject = convertedText(t).trimmed();
            }
        }
        if (from && !quickSender(*from, s.sender))
            s.sender = senderOf(*from);
    } catch (const std::exception&) {
    }
    s.sender = ShownName(s.sender);
    s.subject = ShownName(s.subject);
    return s;
}

ParsedMessage ParseMessage(const std::string& raw, bool withData, WalkTrace* trace)
{
    InitVmime();
    Walker w(raw, withData, trace);
    try {
        w.walk(Range{0, raw.size()}, 0);
    } catch (const std::exception&) {
    }
    if (!w.result.error.isEmpty())
        return ParsedMessage{{}, {}, w.result.error};
    if (!w.haveText && !w.html.isEmpty())
        w.result.noteText = HtmlToPlainText(w.html);
    w.result.noteText = normaliseLineEnds(std::move(w.result.noteText));
    for (AttachmentPart& a : w.result.attachments)
        a.name = ShownName(a.name);
    return w.result;
}

} // namespace quillet::mailmime
