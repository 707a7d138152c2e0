#pragma once

namespace quillet {

// How a document's bytes became text, so that saving writes them back the same way.
enum class TextEncoding {
    Utf8,        // valid UTF-8 without a byte-order mark (also every new document)
    Utf8Bom,     // UTF-8 that began with a byte-order mark
    Windows1252, // anything else: one character per byte
};

// The line terminators a line of the text can end with.
enum class LineEnd { None, CrLf, Lf, Cr };

} // namespace quillet
