#pragma once

#include "textbox/TextFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

namespace quillet {

// A document file's bytes as text, with what is needed to write them back unchanged.
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    // The first line terminator of the text; CR LF when it has none.
    LineEnd firstLineEnd = LineEnd::CrLf;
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
// DecodeDocumentStream over bytes held whole.
DecodedText DecodeDocument(const QByteArray& bytes);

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
bool StreamDocument(const std::function<bool(const std::function<bool(QStringView)>&)>& forEachSpan,
                    TextEncoding encoding, const std::function<bool(QByteArrayView)>& sink,
                    TextEncoding* used = nullptr);
// StreamDocument for a text held whole, into one buffer; `encoding` of the result is the one
// written.
EncodedText EncodeDocument(const QString& text, TextEncoding encoding);

// The first CR LF, LF or CR of the text; CR LF when there is none.
LineEnd FirstLineEnd(QStringView text);

} // namespace quillet
