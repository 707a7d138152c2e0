#include "textbox/TextCodec.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace quillet {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

} // namespace

LineEnd FirstLineEnd(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\n')
            return LineEnd::Lf;
        if (p[i] == u'\r')
            return (i + 1 < n && p[i + 1] == u'\n') ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

namespace {

// Where a chunk of UTF-8 can end without cutting a sequence in two: before the lead byte of
// a sequence that the chunk does not hold whole.
qsizetype CompleteUtf8(const char* data, qsizetype n)
{
    qsizetype i = n - 1;
    while (i > 0 && i > n - 4 && (uchar(data[i]) & 0xC0) == 0x80)
        --i;
    if (i < 0)
        return n;
    const uchar lead = uchar(data[i]);
    const qsizetype need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return i + need > n ? i : n;
}

bool ReadFull(const std::function<qint64(char*, qint64)>& read, char* data, qint64 size, qint64* got)
{
    *got = 0;
    while (*got < size) {
        const qint64 n = read(data + *got, size - *got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}

} // namespace

bool DecodeDocumentPieces(const std::function<qint64(char* data, qint64 size)>& read,
                          const std::function<bool()>& rewind, const std::function<void(QStringView)>& piece,
                          const std::function<void()>& restart, TextEncoding* encoding, qint64 chunk)
{
    chunk = std::max<qint64>(chunk, 4);
    QByteArray buffer(qsizetype(chunk), Qt::Uninitialized);
    qsizetype carried = 0; // bytes of an unfinished sequence kept for the next chunk
    bool first = true, utf8 = true, bom = false;
    for (;;) {
        qint64 got;
        if (!ReadFull(read, buffer.data() + carried, chunk - carried, &got))
            return false;
        const qsizetype have = carried + qsizetype(got);
        const bool last = got == 0 || have < chunk;
        qsizetype from = 0;
        if (first) {
            first = false;
            bom = have >= 3 && std::memcmp(buffer.constData(), kBom, 3) == 0;
            from = bom ? 3 : 0;
        }
        const qsizetype usable = last ? have : CompleteUtf8(buffer.constData(), have);
        // Each piece decodes on its own, so a truncated or broken sequence is an error.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(QByteArrayView(buffer.constData() + from, usable - from));
        if (decoder.hasError()) {
            utf8 = false;
            break;
        }
        piece(decoded);
        carried = have - usable;
        std::memmove(buffer.data(), buffer.constData() + usable, size_t(carried));
        if (last)
            break;
    }
    if (utf8) {
        *encoding = bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        return true;
    }
    // Windows-1252 from the first byte: a mark followed by invalid UTF-8 stays part of the
    // text, which is the only way such a file can come back unchanged.
    restart();
    if (!rewind())
        return false;
    for (;;) {
        qint64 got;
        if (!ReadFull(read, buffer.data(), chunk, &got))
            return false;
        if (got == 0)
            break;
        piece(DecodeWindows1252(QByteArrayView(buffer.constData(), qsizetype(got))));
    }
    *encoding = TextEncoding::Windows1252;
    return true;
}

bool DecodeDocumentStream(const std::function<qint64(char* data, qint64 size)>& read,
                          const std::function<bool()>& rewind, qint64 sizeHint, DecodedText& result, qint64 chunk)
{
    QString text;
    text.reserve(qsizetype(std::max<qint64>(sizeHint, 0)));
    TextEncoding encoding = TextEncoding::Utf8;
    if (!DecodeDocumentPieces(
            read, rewind, [&text](QStringView piece) { text += piece; }, [&text] { text.clear(); }, &encoding, chunk))
        return false;
    result.text = std::move(text);
    result.encoding = encoding;
    result.firstLineEnd = FirstLineEnd(result.text);
    return true;
}

textbox::StoredText DecodedText::TakeStored()
{
    textbox::StoredText stored = isLatin1 ? textbox::StoredText::FromLatin1(latin1) : textbox::StoredText(text);
    if (indexed) {
        stored.lineStarts = std::make_shared<std::vector<qsizetype>>(std::move(lineStarts));
        indexed = false;
    }
    return stored;
}

void RunSideBySide(int jobs, const std::function<void(int)>& job, int threads)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, jobs);
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < jobs;)
            job(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(std::max(0, threads - 1)));
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads do the same jobs
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
}

namespace {

constexpr quint64 kOnes = 0x0101010101010101ull;
constexpr quint64 kHighBits = 0x8080808080808080ull;

quint64 Word(const uchar* p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

// Whether some byte of the word is below 14, where CR and LF are: exact, for any word.
bool MayHoldBreak(quint64 w)
{
    return ((w - kOnes * 14) & ~w & kHighBits) != 0;
}

bool IsBreakAt(const uchar* p, qsizetype i, qsizetype n)
{
    return p[i] == '\n' || (p[i] == '\r' && (i + 1 >= n || p[i + 1] != '\n'));
}

// A place to cut the bytes into chunks: the first line start from `at` on within `limit`
// bytes, else the first place that splits neither a UTF-8 sequence nor a CR LF.
qsizetype SeamFrom(const uchar* p, qsizetype n, qsizetype at, qsizetype limit)
{
    for (qsizetype q = at; q < n && q - at < limit; ++q) {
        if (p[q - 1] == '\n' || (p[q - 1] == '\r' && p[q] != '\n'))
            return q;
    }
    for (qsizetype q = at; q < n && q - at < 4; ++q) {
        if ((p[q] & 0xC0) != 0x80 && !(p[q - 1] == '\r' && p[q] == '\n'))
            return q;
    }
    // Four continuation bytes in a row are no UTF-8, wherever the cut falls.
    return std::min(at + 4, n);
}

// What the first pass learns of one chunk of bytes.
struct Chunk {
    qsizetype begin = 0, end = 0; // the bytes it decodes
    quint32 crc = 0;              // of its bytes, the mark included in the first
    bool ascii = true;
    bool utf8 = true;
    bool wide = false;     // as UTF-8, a unit from U+0100 up
    bool wide1252 = false; // as Windows-1252, a unit from U+0100 up
    qsizetype utf8Units = 0;
    qsizetype breaks = 0;
    qsizetype firstBreak = -1;
    qsizetype units = 0, unitsAt = 0, breaksAt = 0; // of the plan
    char16_t next = 0;                              // the unit after the chunk
};

// Counts the breaks of p[from, to) in a buffer of n bytes, and notes the first, a word at a
// time where a word holds none. Returns whether all are ASCII.
bool ScanBytes(const uchar* p, qsizetype n, Chunk& c)
{
    quint64 high = 0;
    qsizetype i = c.begin;
    const auto byByte = [&](qsizetype to) {
        for (; i < to; ++i) {
            high |= p[i];
            if (p[i] <= '\r' && IsBreakAt(p, i, n)) {
                if (c.firstBreak < 0)
                    c.firstBreak = i;
                ++c.breaks;
            }
        }
    };
    for (; i + 8 <= c.end;) {
        const quint64 w = Word(p + i);
        high |= w;
        if (MayHoldBreak(w))
            byByte(i + 8);
        else
            i += 8;
    }
    byByte(c.end);
    return (high & kHighBits) == 0;
}

// Checks a chunk as UTF-8, counting its units, a block at a time through a small buffer.
void CheckUtf8(const char* p, Chunk& c)
{
    constexpr qsizetype kBlock = qsizetype(64) << 10;
    std::vector<QChar> scratch(static_cast<size_t>(kBlock));
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    for (qsizetype at = c.begin; at < c.end;) {
        qsizetype n = std::min(kBlock, c.end - at);
        if (at + n < c.end)
            n = CompleteUtf8(p + at, n);
        const QChar* out = decoder.appendToBuffer(scratch.data(), QByteArrayView(p + at, n));
        if (decoder.hasError()) {
            c.utf8 = false;
            return;
        }
        const qsizetype units = out - scratch.data();
        c.utf8Units += units;
        if (!c.wide)
            c.wide = std::any_of(scratch.data(), scratch.data() + units, [](QChar u) { return u.unicode() > 0xFF; });
        at += n;
    }
}

bool IsWide1252(uchar b)
{
    return b >= 0x80 && b <= 0x9F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

// Writes the offsets just past each break of units[0, n), counting from `base`; `next` is the
// unit that follows them in the text.
template <typename Unit>
qsizetype* WriteBreaks(const Unit* u, qsizetype n, char16_t next, qsizetype base, qsizetype* out)
{
    for (qsizetype i = 0; i < n; ++i) {
        const Unit c = u[i];
        if (c > Unit('\r'))
            continue;
        if (c == Unit('\n') || (c == Unit('\r') && (i + 1 < n ? u[i + 1] != Unit('\n') : next != u'\n')))
            *out++ = base + i + 1;
    }
    return out;
}

// The same for bytes, a word at a time where a word holds none.
qsizetype* WriteByteBreaks(const uchar* u, qsizetype n, char16_t next, qsizetype base, qsizetype* out)
{
    qsizetype i = 0;
    for (; i + 9 <= n;) {
        if (!MayHoldBreak(Word(u + i))) {
            i += 8;
            continue;
        }
        for (const qsizetype to = i + 8; i < to; ++i) {
            if (u[i] == '\n' || (u[i] == '\r' && u[i + 1] != '\n'))
                *out++ = base + i + 1;
        }
    }
    return WriteBreaks(u + i, n - i, next, base + i, out);
}

// Gives the whole pages of [from, to) back to the system: read no more, they are zeros if they
// are (private memory of this process, freed with its buffer later).
void ReleasePages(const uchar* from, const uchar* to)
{
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr first = (quintptr(from) + page - 1) & ~(page - 1);
    const quintptr last = quintptr(to) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), size_t(last - first), MADV_DONTNEED);
}

// Windows-1252 one unit a byte, into `out`.
void DecodeWindows1252Into(QByteArrayView bytes, char16_t* out)
{
    char16_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = char16_t(i);
    char high[32];
    for (int i = 0; i < 32; ++i)
        high[i] = char(0x80 + i);
    const QString highUnits = DecodeWindows1252(QByteArrayView(high, 32));
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = highUnits[i].unicode();
    const auto* in = reinterpret_cast<const uchar*>(bytes.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        out[i] = table[in[i]];
}

// Decodes a UTF-8 chunk known to hold only units below U+0100 into one byte a unit, in place
// (never more units than bytes); returns the units.
qsizetype NarrowUtf8InPlace(char* p, const Chunk& c)
{
    constexpr qsizetype kBlock = qsizetype(64) << 10;
    std::vector<QChar> scratch(static_cast<size_t>(kBlock));
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    qsizetype written = c.begin;
    for (qsizetype at = c.begin; at < c.end;) {
        qsizetype n = std::min(kBlock, c.end - at);
        if (at + n < c.end)
            n = CompleteUtf8(p + at, n);
        const QChar* out = decoder.appendToBuffer(scratch.data(), QByteArrayView(p + at, n));
        for (const QChar* u = scratch.data(); u < out; ++u)
            p[written++] = char(uchar(u->unicode()));
        at += n;
    }
    return written - c.begin;
}

} // namespace

bool DecodeDocumentBytes(QByteArray bytes, DecodedText& result, const DecodeOptions& options)
{
    result = DecodedText();
    const qsizetype n = bytes.size();
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const bool bom = n >= 3 && std::memcmp(p, kBom, 3) == 0;
    const qsizetype from = bom ? 3 : 0;
    const int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    const qint64 chunk = options.chunk > 0 ? options.chunk : kSideBySideChunk;

    std::vector<Chunk> chunks;
    for (qsizetype at = from; at < n;) {
        Chunk c;
        c.begin = at;
        c.end = at + chunk >= n ? n : SeamFrom(p, n, at + chunk, std::min<qint64>(chunk, 64 << 10));
        chunks.push_back(c);
        at = c.end;
    }
    RunSideBySide(
        int(chunks.size()),
        [&](int k) {
            Chunk& c = chunks[size_t(k)];
            const qsizetype crcFrom = k == 0 ? 0 : c.begin;
            c.crc = quint32(crc32(0, p + crcFrom, uInt(c.end - crcFrom)));
            c.ascii = ScanBytes(p, n, c);
            if (c.ascii) {
                c.utf8Units = c.end - c.begin;
                return;
            }
            CheckUtf8(bytes.constData(), c);
            c.wide1252 = std::any_of(p + c.begin, p + c.end, IsWide1252);
        },
        threads);

    const bool utf8 = std::all_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.utf8; });
    // Windows-1252 from the first byte: a mark followed by invalid UTF-8 stays part of the
    // text, which is the only way such a file can come back unchanged.
    if (!utf8 && !chunks.empty())
        chunks.front().begin = 0;
    const bool latin1 = options.latin1 && std::none_of(chunks.begin(), chunks.end(),
                                                       [utf8](const Chunk& c) { return utf8 ? c.wide : c.wide1252; });
    qsizetype units = 0, breaks = 0;
    result.firstLineEnd = LineEnd::CrLf;
    bool firstFound = false;
    for (Chunk& c : chunks) {
        c.next = c.end < n ? char16_t(p[c.end]) : char16_t(0); // a line break is the same byte in both
        c.units = utf8 ? c.utf8Units : c.end - c.begin;
        c.unitsAt = units;
        c.breaksAt = breaks;
        units += c.units;
        breaks += c.breaks;
        if (!firstFound && c.firstBreak >= 0) {
            firstFound = true;
            const qsizetype i = c.firstBreak;
            // The LF ends a CR LF, a CR alone is counted where it stands.
            result.firstLineEnd = p[i] == '\r' ? LineEnd::Cr : i > 0 && p[i - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
        }
    }
    result.encoding = !utf8 ? TextEncoding::Windows1252 : bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
    result.lineBreaks = breaks;
    result.crc = chunks.empty() ? quint32(crc32(0, p, uInt(n))) : chunks.front().crc;
    for (size_t k = 1; k < chunks.size(); ++k)
        result.crc = quint32(crc32_combine(result.crc, chunks[k].crc, z_off_t(chunks[k].end - chunks[k].begin)));
    const DecodePlan plan{n, units, latin1, breaks};
    if (options.admit && !options.admit(plan))
        return false;

    if (options.index)
        result.lineStarts.resize(size_t(breaks));
    qsizetype* starts = result.lineStarts.data();
    if (latin1) {
        // In the bytes themselves: only a chunk of UTF-8 beyond ASCII changes, and the chunks
        // close up where one shrank.
        const bool narrows =
            std::any_of(chunks.begin(), chunks.end(), [utf8](const Chunk& c) { return utf8 && !c.ascii; });
        char* w = narrows || from > 0 ? bytes.data() : nullptr; // detached here, before the threads
        RunSideBySide(
            int(chunks.size()),
            [&](int k) {
                const Chunk& c = chunks[size_t(k)];
                if (utf8 && !c.ascii)
                    NarrowUtf8InPlace(w, c);
                if (options.index)
                    WriteByteBreaks(reinterpret_cast<const uchar*>(bytes.constData()) + c.begin, c.units, c.next,
                                    c.unitsAt, starts + c.breaksAt);
            },
            threads);
        if (w) {
            for (const Chunk& c : chunks) {
                if (c.unitsAt != c.begin)
                    std::memmove(w + c.unitsAt, w + c.begin, size_t(c.units));
            }
        }
        bytes.resize(units);
        result.latin1 = std::move(bytes);
        result.isLatin1 = true;
    } else {
        QString text(units, Qt::Uninitialized);
        auto* out = reinterpret_cast<char16_t*>(text.data());
        // Bytes that are ours alone are given back a chunk at a time as the text grows, so
        // the bytes and the text are never held whole together.
        const bool release = bytes.isDetached();
        RunSideBySide(
            int(chunks.size()),
            [&](int k) {
                const Chunk& c = chunks[size_t(k)];
                char16_t* to = out + c.unitsAt;
                if (utf8) {
                    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                                     QStringConverter::Flag::ConvertInitialBom);
                    decoder.appendToBuffer(reinterpret_cast<QChar*>(to), QByteArrayView(p + c.begin, c.end - c.begin));
                } else {
                    DecodeWindows1252Into(QByteArrayView(p + c.begin, c.end - c.begin), to);
                }
                if (options.index)
                    WriteBreaks(to, c.units, c.next, c.unitsAt, starts + c.breaksAt);
                if (release)
                    ReleasePages(p + c.begin, p + c.end);
            },
            threads);
        bytes = QByteArray();
        result.text = std::move(text);
    }
    result.indexed = options.index;
    return true;
}

DecodedText DecodeDocument(const QByteArray& bytes)
{
    DecodedText result;
    DecodeOptions options;
    options.index = false;
    DecodeDocumentBytes(bytes, result, options);
    return result;
}

namespace {

// Half a character (a lone surrogate, as an edit may leave) is written as U+FFFD wherever
// it stands. The stateful encoder does so inside the text, but keeps a high surrogate at the
// very end waiting for its other half, which never comes: that one is written here.
QByteArray Utf8Ending(textbox::TextSpan text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        return QByteArrayLiteral("\xEF\xBF\xBD");
    return QByteArray();
}

} // namespace

namespace {

bool IsAscii(QLatin1StringView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        high |= Word(p + i);
    for (; i < n; ++i)
        high |= p[i];
    return (high & kHighBits) == 0;
}

// Whether one-byte units are bytes of Windows-1252 as they are: all but the C1 controls the
// code page has no byte for.
bool FitsWindows1252AsItIs(QLatin1StringView bytes)
{
    return std::none_of(bytes.begin(), bytes.end(), [](char c) { return IsWide1252(uchar(c)); });
}

} // namespace

bool StreamDocument(const std::function<bool(const std::function<bool(textbox::TextSpan)>&)>& forEachSpan,
                    TextEncoding encoding, const std::function<bool(QByteArrayView)>& sink, TextEncoding* used)
{
    constexpr qsizetype kSlice = qsizetype(1) << 20;
    auto slices = [&](const std::function<bool(textbox::TextSpan)>& each) {
        return forEachSpan([&](textbox::TextSpan span) {
            for (qsizetype at = 0; at < span.size(); at += kSlice) {
                if (!each(span.mid(at, kSlice)))
                    return false;
            }
            return true;
        });
    };
    if (encoding == TextEncoding::Windows1252) {
        // Whether the code page holds every character is known only at the end, so it is
        // found out before a byte is written.
        bool fits = true;
        slices([&](textbox::TextSpan slice) {
            if (slice.IsLatin1())
                fits = FitsWindows1252AsItIs(slice.Latin1());
            else
                EncodeWindows1252(slice.Utf16(), &fits);
            return fits;
        });
        if (fits) {
            if (used)
                *used = TextEncoding::Windows1252;
            bool ok = true;
            return slices([&](textbox::TextSpan slice) {
                if (slice.IsLatin1())
                    return sink(QByteArrayView(slice.Latin1().data(), slice.size()));
                return sink(EncodeWindows1252(slice.Utf16(), &ok));
            });
        }
        encoding = TextEncoding::Utf8;
    }
    if (used)
        *used = encoding;
    if (encoding == TextEncoding::Utf8Bom && !sink(QByteArrayView(reinterpret_cast<const char*>(kBom), 3)))
        return false;
    // Stateful, so a surrogate pair split between two slices is encoded as one character.
    QStringEncoder encoder(QStringEncoder::Utf8);
    textbox::TextSpan lastSlice;
    QString widened;
    const bool written = slices([&](textbox::TextSpan slice) {
        // ASCII is its own UTF-8, unless the encoder still holds half a character before it.
        const bool halfHeld = !lastSlice.isEmpty() && !lastSlice.IsLatin1() && lastSlice.back().isHighSurrogate();
        lastSlice = slice;
        if (slice.IsLatin1()) {
            if (!halfHeld && IsAscii(slice.Latin1()))
                return sink(QByteArrayView(slice.Latin1().data(), slice.size()));
            widened = slice.Latin1();
            return sink(QByteArray(encoder.encode(widened)));
        }
        return sink(QByteArray(encoder.encode(slice.Utf16())));
    });
    return written && sink(Utf8Ending(lastSlice));
}

EncodedText EncodeDocument(const QString& text, TextEncoding encoding)
{
    EncodedText result;
    result.bytes.reserve(text.size() + 3);
    StreamDocument([&text](const std::function<bool(textbox::TextSpan)>& visit) { return visit(QStringView(text)); },
                   encoding,
                   [&result](QByteArrayView slice) {
                       result.bytes.append(slice);
                       return true;
                   },
                   &result.encoding);
    return result;
}

} // namespace quillet
