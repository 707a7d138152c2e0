#pragma once

#include "textbox/CharacterBreaks.h"
#include "textbox/PieceTable.h"

namespace quillet::textbox {

// Where the caret may stand and where it goes by words, read from the text alone. The moves
// by rows, pages and the whole document need the rows and are TextView's (CaretMoves.cpp),
// as are Delete and Backspace and the mouse's clicks and drags.

// A position between a CR and its LF becomes the end of that line; out of range clamps.
qsizetype NormalizedPos(const PieceTable& doc, qsizetype pos);
// From a normalized position out of the inside of a character (a surrogate pair, a letter and
// its marks, an emoji sequence) to its end when `forward`, else to its start.
qsizetype GraphemeBoundary(const PieceTable& doc, const CharacterBreaks& breaks, qsizetype pos, bool forward);
// Ctrl+Left and Ctrl+Right: a word runs to the next word, so the blanks after it are its own.
qsizetype WordLeftOf(const PieceTable& doc, qsizetype pos);
qsizetype WordRightOf(const PieceTable& doc, qsizetype pos);
// The word, run of blanks or single character at `pos`, as a double click selects it.
void WordAround(const PieceTable& doc, const CharacterBreaks& breaks, qsizetype pos, qsizetype* start, qsizetype* end);

} // namespace quillet::textbox
