/*
 * Turns journal headers and records into framed bytes, reads such bytes back and replays them into
 * a document's text. Encoding builds a body from little-endian fields and wraps it with its size
 * and a CRC. ParseJournal walks the frames in file order, stops at the first one that does not
 * hold, and decodes bodies through a Cursor. Replay then takes the snapshot or the base file's
 * text and applies the parsed records in sequence through a piece table. Writer and reader share
 * no field table, so the put calls and the Cursor reads must stay in the same order.
 */
#include "recovery/JournalFormat.h"

#include "textbox/PieceTable.h"
#include "textbox/TextCodec.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

namespace quillet::recovery {

namespace {

// Texts are copied and summed straight from QString memory, so on a big-endian machine both the
// bytes and the CRCs would differ from the format.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "texts are written as the UTF-16LE code units in memory");

void putU8(QByteArray& out, quint8 v)
{
    out.append(char(v));
}
void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void putU64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
// The count is in code units, not bytes: "ab" becomes an 8-byte 2 followed by 4 bytes of text.
void putText(QByteArray& out, QStringView text)
{
    putU64(out, quint64(text.size()));
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Reads fields from a record body; any read past its end marks it bad.
struct Cursor {
    QByteArrayView bytes;
    qsizetype pos = 0;
    // Sticky: once set, Need keeps failing and the number readers return 0, so a caller can read a
    // whole run of fields and test this once at the end.
    bool bad = false;
    bool Need(qsizetype n)
    {
        // Compares with what is left instead of computing pos + n, which could overflow for a huge
        // n.
        if (bad || n < 0 || bytes.size() - pos < n)
            bad = true;
        return !bad;
    }
    quint8 U8()
    {
        if (!Need(1))
            return 0;
        return quint8(bytes[pos++]);
    }
    quint32 U32()
    {
        if (!Need(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(bytes.data() + pos);
        pos += 4;
        return v;
    }
    quint64 U64()
    {
        if (!Need(8))
            return 0;
        const quint64 v = qFromLittleEndian<quint64>(bytes.data() + pos);
        pos += 8;
        return v;
    }
    QString Text(quint64 units)
    {
        if (units > quint64(kLargestText) || !Need(qsizetype(units * 2)))
            return QString();
        QString s(qsizetype(units), Qt::Uninitialized);
        std::memcpy(s.data(), bytes.data() + pos, size_t(units * 2));
        pos += qsizetype(units * 2);
        return s;
    }
    QString CountedText() { return Text(U64()); }
    // For texts that close a record and carry no count of their own: the frame's size gives the
    // length. An odd remainder, say 5 bytes, cannot be whole UTF-16 units and marks the cursor
    // bad.
    QString RestAsText()
    {
        const qsizetype rest = bytes.size() - pos;
        if (rest % 2 != 0) {
            bad = true;
            return QString();
        }
        return Text(quint64(rest / 2));
    }
};

// These bits are stored in the file, so their values must not be renumbered. A known file with a
// known CRC that is no link is written as 1 + 4 = 5.
enum IdentityFlag : quint8 { Known = 1, Link = 2, CrcKnown = 4 };

// The identity's own path is not written, because readFacts fills it from the document's path.
// Signed size and time pass through quint64 and back, so a size of -1 survives the trip.
void putFacts(QByteArray& out, const DocumentFacts& facts)
{
    putText(out, facts.path);
    putU8(out, facts.encoding);
    putU8(out, facts.lineEnd);
    const quillet::FileIdentity& id = facts.file;
    putU8(out, quint8((id.known ? Known : 0) | (id.link ? Link : 0) | (id.crcKnown ? CrcKnown : 0)));
    putU64(out, id.linkDevice);
    putU64(out, id.linkInode);
    putU64(out, id.device);
    putU64(out, id.inode);
    putU64(out, quint64(id.modifiedNs));
    putU64(out, quint64(id.size));
    putU32(out, id.crc);
}

// What a version 1 journal, which kept no identity, stands for: a file that Save must ask
// about before it replaces it, unless nothing is there.
quillet::FileIdentity unknownFile(const QString& path)
{
    quillet::FileIdentity id;
    id.path = path;
    id.known = !path.isEmpty();
    return id;
}

// Leaves the cursor just past the facts, since the header has more fields after them. Values out
// of range only mark the cursor bad; the caller must check it before using the result.
DocumentFacts readFacts(Cursor& c, quint32 version)
{
    DocumentFacts f;
    f.path = c.CountedText();
    f.encoding = c.U8();
    f.lineEnd = c.U8();
    if (f.encoding > 2 || f.lineEnd > 3)
        c.bad = true;
    // Version 1 facts end after the line end. Reading on would take the header's next fields for
    // an identity.
    if (version < 2) {
        f.file = unknownFile(f.path);
        return f;
    }
    quillet::FileIdentity& id = f.file;
    const quint8 flags = c.U8();
    // A bit outside the three flags, such as 8, means the byte was not written by putFacts.
    if (flags & ~(Known | Link | CrcKnown))
        c.bad = true;
    id.path = f.path;
    id.known = flags & Known;
    id.link = flags & Link;
    id.crcKnown = flags & CrcKnown;
    id.linkDevice = c.U64();
    id.linkInode = c.U64();
    id.device = c.U64();
    id.inode = c.U64();
    id.modifiedNs = qint64(c.U64());
    id.size = qint64(c.U64());
    id.crc = c.U32();
    return f;
}

// Adds 12 bytes around the body: a 5-byte body gives 8 + 5 + 4 = 17.
QByteArray frame(const QByteArray& body)
{
    QByteArray out;
    putU64(out, quint64(body.size()));
    out += body;
    // The CRC runs over the 8 size bytes first and carries on through the body, which equals the
    // single pass ParseJournal makes over both.
    putU32(out, Crc32(body, Crc32(QByteArrayView(out.constData(), 8))));
    return out;
}

} // namespace

// Leaves out file.path, which by the struct's rule is the same as the path already compared.
bool DocumentFacts::operator==(const DocumentFacts& o) const
{
    const quillet::FileIdentity &a = file, &b = o.file;
    return path == o.path && encoding == o.encoding && lineEnd == o.lineEnd && a.known == b.known && a.link == b.link &&
           a.linkDevice == b.linkDevice && a.linkInode == b.linkInode && a.device == b.device && a.inode == b.inode &&
           a.modifiedNs == b.modifiedNs && a.size == b.size && a.crcKnown == b.crcKnown && a.crc == b.crc;
}

// Crc32(b, Crc32(a)) equals the CRC of a followed by b, which lets callers sum data in pieces.
// Empty input returns `crc` unchanged.
quint32 Crc32(QByteArrayView bytes, quint32 crc)
{
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    // zlib takes an unsigned int length.
    while (left > 0) {
        const uInt n = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = quint32(::crc32(crc, data, n));
        data += n;
        left -= n;
    }
    return crc;
}

quint32 TextCrc(QStringView text, quint32 crc)
{
    return Crc32(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), crc);
}

// A text held as UTF-16 goes out in one call whatever its size, so a callback that needs bounded
// pieces must cut them itself. Empty text makes no call and returns true.
bool ForEachUtf16Slice(const textbox::StoredText& text, const std::function<bool(QByteArrayView)>& slice)
{
    if (!text.IsLatin1()) {
        const QString& s = text.Utf16();
        return s.isEmpty() || slice(QByteArrayView(reinterpret_cast<const char*>(s.utf16()), s.size() * 2));
    }
    // 256 Ki units, so at most 512 KiB of widened text exists at once. The buffer is reused, and a
    // slice's bytes must not be kept after the callback returns.
    constexpr qsizetype kUnits = qsizetype(256) << 10;
    const QByteArray& bytes = text.Latin1();
    QString widened;
    for (qsizetype at = 0; at < bytes.size(); at += kUnits) {
        widened = QLatin1StringView(bytes.constData() + at, std::min(kUnits, bytes.size() - at));
        if (!slice(QByteArrayView(reinterpret_cast<const char*>(widened.utf16()), widened.size() * 2)))
            return false;
    }
    return true;
}

// Widens one-byte text before summing, so the result does not depend on how the span is held.
quint32 SpanCrc(textbox::TextSpan span, quint32 crc)
{
    if (!span.IsLatin1())
        return TextCrc(span.Utf16(), crc);
    constexpr qsizetype kUnits = qsizetype(64) << 10;
    const QLatin1StringView bytes = span.Latin1();
    QString widened;
    for (qsizetype at = 0; at < bytes.size(); at += kUnits) {
        widened = bytes.sliced(at, std::min(kUnits, bytes.size() - at));
        crc = TextCrc(widened, crc);
    }
    return crc;
}

quint32 StoredTextCrc(const textbox::StoredText& text)
{
    quint32 crc = 0;
    ForEachUtf16Slice(text, [&crc](QByteArrayView bytes) {
        crc = Crc32(bytes, crc);
        return true;
    });
    return crc;
}

// Magic and version stand before the first frame, uncovered by a CRC, so the version can be read
// before anything else is interpreted. ParseJournal requires the header's fields to fill the body
// exactly, so a field added here needs a matching read and a new version.
QByteArray EncodeStart(const JournalHeader& h)
{
    QByteArray out(kMagic, 4);
    putU32(out, kFormatVersion);
    QByteArray body;
    putU8(body, quint8(RecordType::Header));
    putU64(body, quint64(h.createdMs));
    putU64(body, quint64(h.pid));
    putFacts(body, h.facts);
    putU8(body, h.snapshot ? 1 : 0);
    putText(body, h.basePath);
    putU64(body, h.baseFile.device);
    putU64(body, h.baseFile.inode);
    putU64(body, quint64(h.baseFile.size));
    putU64(body, quint64(h.baseFile.modifiedNs));
    putU32(body, h.baseFile.crc);
    putU64(body, quint64(h.baseLength));
    putU32(body, h.baseTextCrc);
    return out + frame(body);
}

// An Edit prefix is 1 + 8 + 8 = 17 bytes and a Snapshot's is the type byte alone. A Facts body is
// complete here, as no text follows it. Header fields are written by EncodeStart instead.
QByteArray EncodeBodyPrefix(const JournalRecord& r)
{
    QByteArray body;
    putU8(body, quint8(r.type));
    switch (r.type) {
    case RecordType::Edit:
        putU64(body, quint64(r.at));
        putU64(body, quint64(r.removed));
        break;
    case RecordType::Facts:
        putFacts(body, r.facts);
        break;
    case RecordType::Snapshot:
    case RecordType::Header:
        break;
    }
    return body;
}

// Takes the text from `text` and does not look at `stored`; JournalWriter::WriteRecord handles
// that form.
QByteArray EncodeRecord(const JournalRecord& r)
{
    QByteArray body = EncodeBodyPrefix(r);
    if (r.type == RecordType::Edit || r.type == RecordType::Snapshot)
        body.append(reinterpret_cast<const char*>(r.text.utf16()), r.text.size() * 2);
    return frame(body);
}

ParsedJournal ParseJournal(QByteArrayView bytes, bool withRecords)
{
    ParsedJournal result;
    // Compares three magic bytes, so that a different fourth one is reported below as a newer
    // format and not as a foreign file.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 3) != 0)
        return result;
    result.version = qFromLittleEndian<quint32>(bytes.data() + 4);
    if (bytes[3] != kMagic[3] || result.version > kFormatVersion) {
        result.status = ParsedJournal::Status::NewerFormat;
        return result;
    }
    if (result.version < 1)
        return result;

    // The frames in order; `body` gets each good one's body.
    qsizetype pos = 8;
    auto next = [&](QByteArrayView& body) {
        if (bytes.size() - pos < 12)
            return false;
        const quint64 size = qFromLittleEndian<quint64>(bytes.data() + pos);
        // The 12 bytes are the size field and the CRC. With 40 bytes left, a body may take at most
        // 28; subtracting first keeps a damaged, huge size from overflowing a sum.
        if (size < 1 || size > quint64(bytes.size() - pos - 12))
            return false;
        const QByteArrayView sizeAndBody(bytes.data() + pos, qsizetype(8 + size));
        const quint32 stored = qFromLittleEndian<quint32>(bytes.data() + pos + 8 + qsizetype(size));
        if (Crc32(sizeAndBody) != stored)
            return false;
        body = sizeAndBody.sliced(8);
        // Moves on only past a good frame, so after a failure `pos` still marks the end of the
        // last frame that held.
        pos += qsizetype(12 + size);
        return true;
    };

    QByteArrayView body;
    // Set ahead, so that each return until the header is fully checked reports BadHeader.
    result.status = ParsedJournal::Status::BadHeader;
    if (!next(body) || body.size() > kLargestHeader || quint8(body[0]) != quint8(RecordType::Header))
        return result;
    // Starts at 1, past the type byte tested above.
    Cursor c{body, 1};
    JournalHeader& h = result.header;
    h.createdMs = qint64(c.U64());
    h.pid = qint64(c.U64());
    h.facts = readFacts(c, result.version);
    h.snapshot = c.U8() != 0;
    h.basePath = c.CountedText();
    h.baseFile.device = c.U64();
    h.baseFile.inode = c.U64();
    h.baseFile.size = qint64(c.U64());
    h.baseFile.modifiedNs = qint64(c.U64());
    h.baseFile.crc = c.U32();
    // No flags are stored for the base file: a negative size stands for no file, and otherwise its
    // CRC counts as known.
    h.baseFile.known = h.baseFile.crcKnown = h.baseFile.size >= 0;
    h.baseFile.path = h.basePath;
    h.baseLength = qint64(c.U64());
    h.baseTextCrc = c.U32();
    // Leftover bytes are refused as well as missing ones, since either means the fields were not
    // read as they were written.
    if (c.bad || c.pos != body.size() || h.baseLength < 0 || h.baseLength > kLargestText)
        return result;
    result.status = ParsedJournal::Status::Ok;
    result.goodBytes = pos;

    while (next(body)) {
        const auto type = RecordType(quint8(body[0]));
        // An unknown type or a second header ends the journal even with a matching CRC. As
        // goodBytes is set at the loop's foot, that record falls into the dropped tail.
        if (type != RecordType::Edit && type != RecordType::Snapshot && type != RecordType::Facts)
            break;
        if (withRecords) {
            Cursor r{body, 1};
            JournalRecord record;
            record.type = type;
            if (type == RecordType::Edit) {
                record.at = qint64(r.U64());
                record.removed = qint64(r.U64());
            }
            if (type == RecordType::Facts)
                record.facts = readFacts(r, result.version);
            else
                record.text = r.RestAsText();
            // Must come before the append and the counts, so that a body that does not decode is
            // left out of all of them.
            if (r.bad || r.pos != body.size())
                break;
            result.records.append(std::move(record));
        }
        ++result.recordCount;
        if (type == RecordType::Edit)
            ++result.editCount;
        result.goodBytes = pos;
    }
    // For a 1000-byte journal whose last good record ends at 940, this gives 60.
    result.droppedBytes = bytes.size() - result.goodBytes;
    return result;
}

// A size of 0 is an empty file that exists; a negative size means there is none.
bool BaseFileExists(const quillet::FileIdentity& file)
{
    return file.known && file.size >= 0;
}

bool SameBaseFile(const quillet::FileIdentity& now, const quillet::FileIdentity& base)
{
    return BaseFileExists(now) && BaseFileExists(base) && now.device == base.device && now.inode == base.inode &&
           now.size == base.size && now.modifiedNs == base.modifiedNs;
}

std::optional<QString> ReadBaseText(const JournalHeader& h)
{
    if (h.basePath.isEmpty() || !BaseFileExists(h.baseFile))
        return std::nullopt;
    // By the name's own bytes, also where they are not UTF-8.
    quillet::FileIdentity now;
    const int fd = quillet::OpenRegularFile(h.basePath, &now);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    // On success the QFile owns the descriptor and closes it on each later return; when open fails
    // it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (!SameBaseFile(now, h.baseFile))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Catches contents that changed while size and time stayed the same.
    if (bytes.size() != h.baseFile.size || Crc32(bytes) != h.baseFile.crc)
        return std::nullopt;
    QString text = DecodeDocument(bytes).text;
    // A saved document's file holds its text plus the line end every save appends.
    if (text.size() == h.baseLength + 2 && text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    // Edit positions count decoded characters, so matching bytes are not enough: the decoded text
    // must also have the length and CRC the journal began with.
    if (text.size() != h.baseLength || TextCrc(text) != h.baseTextCrc)
        return std::nullopt;
    return text;
}

// Status starts as Corrupt, so a return that sets nothing else reports that. The facts are filled
// before the text is tried, so a caller gets them even with BaseChanged. The journal must have
// been parsed with its records, or a snapshot journal has no first record to start from.
Replayed Replay(const ParsedJournal& journal,
                const std::function<std::optional<QString>(const JournalHeader&)>& baseText)
{
    Replayed result;
    if (journal.status != ParsedJournal::Status::Ok)
        return result;
    result.facts = journal.header.facts;
    qsizetype first = 0;
    QString base;
    if (journal.header.snapshot) {
        if (journal.records.isEmpty() || journal.records.first().type != RecordType::Snapshot)
            return result;
        base = journal.records.first().text;
        first = 1;
    } else {
        std::optional<QString> read = baseText(journal.header);
        if (!read) {
            result.status = Replayed::Status::BaseChanged;
            return result;
        }
        base = std::move(*read);
    }
    textbox::PieceTable table;
    table.Reset(base);
    for (qsizetype i = first; i < journal.records.size(); ++i) {
        const JournalRecord& r = journal.records.at(i);
        switch (r.type) {
        case RecordType::Snapshot:
            // A later snapshot discards the text built so far; the edits after it count from the
            // new text.
            table.Reset(r.text);
            break;
        case RecordType::Edit:
            // Checks `at` first, so the subtraction cannot go negative. With 10 characters, at 8
            // and removed 3, only 2 remain and the journal is Corrupt.
            if (r.at < 0 || r.removed < 0 || r.at > table.Length() || r.removed > table.Length() - r.at)
                return result;
            // Tested before Replace, so the table does not grow past the limit.
            if (table.Length() - r.removed + r.text.size() > kLargestText) {
                result.status = Replayed::Status::TooLarge;
                return result;
            }
            table.Replace(r.at, r.removed, r.text);
            break;
        case RecordType::Facts:
            // The last Facts record wins over the header's and earlier ones.
            result.facts = r.facts;
            break;
        case RecordType::Header:
            return result;
        }
    }
    result.text = table.Text();
    result.status = Replayed::Status::Ok;
    return result;
}

} // namespace quillet::recovery
