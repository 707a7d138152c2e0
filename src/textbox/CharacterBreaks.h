#pragma once

#include "textbox/PieceTable.h"

#include <QList>
#include <QStringView>

#include <memory>

struct UBreakIterator;

namespace quillet::textbox {

// Where one character as a reader sees it (a letter with its marks, an emoji sequence, a flag,
// a Hangul syllable, an Indic cluster) ends and the next begins, by ICU's rules: Qt's own tables
// split flags after an emoji and allow any offset after some scripts. Positions are read within
// their line; a line's ends are always boundaries (its break is the caller's). ICU reads a small
// window around the position, so the cost does not grow with the line, and two plain characters
// (both below U+0300) are told apart without it.
class CharacterBreaks {
public:
    CharacterBreaks();
    ~CharacterBreaks();
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;

    bool IsBoundary(const PieceTable& doc, qsizetype pos) const;
    // The first boundary after `pos` in its line (its end at most); `pos` at the line's end.
    qsizetype Next(const PieceTable& doc, qsizetype pos) const;
    // The last boundary before `pos` in its line (its start at least); `pos` at the line's start.
    qsizetype Previous(const PieceTable& doc, qsizetype pos) const;
    // `pos` when it is a boundary, else the next one when `forward`, else the previous one.
    qsizetype Align(const PieceTable& doc, qsizetype pos, bool forward) const;

    // The boundaries of a string, 0 and its length included, as ICU finds them.
    QList<qsizetype> Boundaries(QStringView text) const;

private:
    enum class Query { Is, Next, Previous };
    qsizetype Find(const PieceTable& doc, qsizetype pos, Query query) const;

    struct Closer {
        void operator()(UBreakIterator* it) const;
    };
    std::unique_ptr<UBreakIterator, Closer> m_iterator;
};

// Whether Backspace takes the whole character rather than its last code point: an emoji
// sequence, a flag, a keycap or an emoji with a skin tone is one symbol, while a letter keeps
// its base when its last mark, variation selector or jamo is taken back.
bool BackspaceTakesWhole(QStringView character);

} // namespace quillet::textbox
