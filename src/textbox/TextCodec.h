#pragma once

#include "textbox/PieceTable.h"
#include "textbox/TextFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

namespace quillet {

// A document file's bytes as text, with what is needed to write them back unchanged.
struct DecodedText {
    QString text; // empty when `latin1` holds the text
    // The text one byte a unit (every unit below U+0100), when the decoder was asked for it.
    QByteArray latin1;
    bool isLatin1 = false;
    TextEncoding encoding = TextEncoding::Utf8;
    // The first line terminator of the text; CR LF when it has none.
    LineEnd firstLineEnd = LineEnd::CrLf;
    // From DecodeDocumentBytes: the offsets just past each line break (a CR LF counted once),
    // how many there are, and the CRC-32 of all the bytes decoded (a mark included).
    std::vector<qsizetype> lineStarts;
    bool indexed = false;
    qint64 lineBreaks = 0;
    quint32 crc = 0;

    qsizetype size() const { return isLatin1 ? latin1.size() : text.size(); }
    QString Text() const { return isLatin1 ? QString::fromLatin1(latin1) : text; }
    // The text for the piece table, taking the line index along.
    textbox::StoredText TakeStored();
};

// What a decode of bytes held whole will make, known once the bytes are checked and before
// the text is made: units of the text, whether it is held one byte a unit (then in the bytes
// themselves), and its line breaks.
struct DecodePlan {
    qint64 bytes = 0;
    qint64 units = 0;
    bool latin1 = false;
    qint64 lineBreaks = 0;
};

// Chunks of this many bytes keep every core busy on a large file, whatever the number of cores.
constexpr qint64 kSideBySideChunk = qint64(2) << 20;

struct DecodeOptions {
    // Keep the text one byte a unit where every unit is below U+0100.
    bool latin1 = false;
    // Bytes in a chunk before it ends at the next line start; 0: kSideBySideChunk.
    qint64 chunk = 0;
    // Threads decoding side by side; 0: one a core.
    int threads = 0;
    // Build the line index.
    bool index = true;
    // Asked with the plan before the text is made; false stops the decode.
    std::function<bool(const DecodePlan&)> admit;
};

// A UTF-8 byte-order mark followed by valid UTF-8, or bytes that are valid UTF-8 as they are,
// decode as UTF-8 (the mark is not part of the text). Anything else decodes as Windows-1252,
// one character per byte; the five bytes that code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the C1 controls of the same number, so every file round-trips.
//
// The bytes are read a chunk at a time, so that the whole file's bytes and its text are never
// held together. `read` fills up to `size` bytes and returns how many, 0 at the end and -1 on
// an error; `rewind` goes back to the first byte, for a file that turns out not to be UTF-8.
// `sizeHint` (the file's size) reserves the text. False on a read error.
constexpr qint64 kDecodeChunk = qint64(8) << 20;
bool DecodeDocumentStream(const std::function<qint64(char* data, qint64 size)>& read,
                          const std::function<bool()>& rewind, qint64 sizeHint, DecodedText& result,
                          qint64 chunk = kDecodeChunk);
// The same decode, handing the text over a piece at a time instead of holding it: `restart`
// is called when the bytes turn out not to be UTF-8, before the pieces begin again.
bool DecodeDocumentPieces(const std::function<qint64(char* data, qint64 size)>& read,
                          const std::function<bool()>& rewind, const std::function<void(QStringView)>& piece,
                          const std::function<void()>& restart, TextEncoding* encoding, qint64 chunk = kDecodeChunk);
// Decodes bytes held whole by the same rule: split at line starts into chunks that are checked,
// decoded and indexed side by side, the choice between UTF-8 and Windows-1252 made once for
// all of them. Takes the bytes over: a text one byte a unit is made in them. False only when
// `admit` refused.
bool DecodeDocumentBytes(QByteArray bytes, DecodedText& result, const DecodeOptions& options = {});
// DecodeDocumentBytes into UTF-16, for bytes held whole.
DecodedText DecodeDocument(const QByteArray& bytes);

// Runs job(0) .. job(jobs - 1) on up to `threads` threads (0: one a core), this one included.
void RunSideBySide(int jobs, const std::function<void(int)>& job, int threads = 0);

// The bytes to write, and the encoding they are in.
struct EncodedText {
    QByteArray bytes;
    TextEncoding encoding = TextEncoding::Utf8;
    operator QByteArray() const& { return bytes; }
    operator QByteArray() && { return std::move(bytes); }
};

// Writes the text in the given encoding: Utf8Bom begins with the byte-order mark, Windows1252
// is one byte per character. A text Windows-1252 cannot hold is written as UTF-8 (without a
// mark) instead. The text is given as consecutive spans (`forEachSpan` calls its argument with
// each span until that returns false) and handed to `sink` a slice at a time, so that a large
// document is never encoded whole. Returns false as soon as the sink does; `used` receives the
// encoding written.
bool StreamDocument(const std::function<bool(const std::function<bool(textbox::TextSpan)>&)>& forEachSpan,
                    TextEncoding encoding, const std::function<bool(QByteArrayView)>& sink,
                    TextEncoding* used = nullptr);
// StreamDocument for a text held whole, into one buffer; `encoding` of the result is the one
// written.
EncodedText EncodeDocument(const QString& text, TextEncoding encoding);

// The first CR LF, LF or CR of the text; CR LF when there is none.
LineEnd FirstLineEnd(QStringView text);

} // namespace quillet
