/*
 * Turns keys, clicks and drags in the text box into caret positions and selections, and works out
 * what Delete and Backspace remove. The free functions read positions from the text alone, while
 * the TextView methods add laid-out rows and the session's character breaks. Navigate and the
 * mouse handlers pass their result to Select, and DeleteKey passes a range to Replace. Vertical
 * moves share m_goalX, the column they aim for, which the other navigation keys and a left press
 * reset to -1. A drag depends on the press or double click before it, which chooses in m_selectBy
 * how ExtendSelection grows the selection.
 */
#include "textbox/CaretMoves.h"

#include "textbox/TextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

namespace quillet::textbox {

namespace {

// How far word movement and selection look along a line.
constexpr qsizetype kWordWindow = 4096;

// Marks count as word characters so that a letter followed by a separate accent (e, U+0301) does
// not end the word.
bool IsWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_';
}

// CR and LF are kept out, so a run of blanks never takes in a line break.
bool IsSpace(char32_t c)
{
    return c == u' ' || c == u'\t' || (QChar::isSpace(c) && c != u'\r' && c != u'\n');
}

// The code point a UTF-16 unit of `s` belongs to, so that both halves of a pair classify alike.
char32_t CodePointAt(const QString& s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i + 1]);
    if (c.isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 1], c);
    // An ordinary character, or half of a pair whose other half is absent, stands for itself.
    return c.unicode();
}

} // namespace

qsizetype NormalizedPos(const PieceTable& doc, qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, doc.Length());
    // In "a\r\nb" position 2 becomes 1. The tests on `pos` come first because both neighbours are
    // read, and there is no character at Length().
    if (pos > 0 && pos < doc.Length() && doc.At(pos) == u'\n' && doc.At(pos - 1) == u'\r')
        --pos;
    return pos;
}

qsizetype GraphemeBoundary(const PieceTable& doc, const CharacterBreaks& breaks, qsizetype pos, bool forward)
{
    if (pos <= 0 || pos >= doc.Length())
        return pos;
    return breaks.Align(doc, pos, forward);
}

qsizetype WordLeftOf(const PieceTable& doc, qsizetype pos)
{
    if (pos <= 0)
        return 0;
    const qsizetype line = doc.LineOf(pos);
    const qsizetype ls = doc.LineStart(line);
    // `pos` is above 0 here, so a line that starts at it has a line before it. The whole break
    // counts as one step.
    if (pos == ls)
        return doc.LineEnd(line - 1);
    // Only the window is copied, so the cost does not grow with the line; a word longer than the
    // window takes several moves.
    const qsizetype from = std::max(ls, pos - kWordWindow);
    const QString s = doc.Mid(from, pos - from);
    qsizetype i = s.size();
    // Blanks go first, then one run of word characters or of punctuation: in "foo bar  " from 9,
    // the blanks take `i` to 7 and the word takes it to 4.
    while (i > 0 && IsSpace(s[i - 1].unicode()))
        --i;
    if (i > 0 && IsWordChar(s[i - 1].unicode())) {
        while (i > 0 && IsWordChar(s[i - 1].unicode()))
            --i;
    } else {
        while (i > 0 && !IsWordChar(s[i - 1].unicode()) && !IsSpace(s[i - 1].unicode()))
            --i;
    }
    return NormalizedPos(doc, from + i);
}

qsizetype WordRightOf(const PieceTable& doc, qsizetype pos)
{
    const qsizetype n = doc.Length();
    if (pos >= n)
        return n;
    const qsizetype line = doc.LineOf(pos);
    const qsizetype le = doc.LineEnd(line);
    if (pos >= le)
        return line + 1 < doc.LineCount() ? doc.LineStart(line + 1) : n;
    // `pos` lies before the line's end here, so the string holds at least one unit and s[0] can be
    // read.
    const QString s = doc.Mid(pos, std::min(le, pos + kWordWindow) - pos);
    qsizetype i = 0;
    // In "foo  bar" from 0 the word ends at 3 and the blanks after it carry the move to 5.
    // Starting on a blank, neither run advances and only the blanks are skipped.
    if (IsWordChar(s[0].unicode())) {
        while (i < s.size() && IsWordChar(s[i].unicode()))
            ++i;
    } else {
        while (i < s.size() && !IsWordChar(s[i].unicode()) && !IsSpace(s[i].unicode()))
            ++i;
    }
    while (i < s.size() && IsSpace(s[i].unicode()))
        ++i;
    return pos + i;
}

void WordAround(const PieceTable& doc, const CharacterBreaks& breaks, qsizetype pos, qsizetype* start, qsizetype* end)
{
    const qsizetype line = doc.LineOf(pos);
    const qsizetype ls = doc.LineStart(line), le = doc.LineEnd(line);
    const qsizetype from = std::max(ls, pos - kWordWindow), to = std::min(le, pos + kWordWindow);
    const QString s = doc.Mid(from, to - from);
    qsizetype i = pos - from;
    // At the line's end there is no character to the right, so the last one of the line decides
    // what is selected.
    if (i >= s.size() && i > 0)
        --i;
    if (s.isEmpty()) {
        *start = *end = pos;
        return;
    }
    // Word characters are 1, blanks 2 and the rest 0. Reading whole code points gives both halves
    // of a surrogate pair the same kind, so the loops below do not stop between them.
    auto kind = [&](qsizetype k) { return IsWordChar(CodePointAt(s, k)) ? 1 : IsSpace(CodePointAt(s, k)) ? 2 : 0; };
    const int here = kind(i);
    qsizetype a = i, b = i + 1;
    if (here == 0) {
        // Any other character alone, but whole: an emoji sequence, a flag, a letter and its accent.
        a = breaks.Align(doc, from + i, false) - from;
        b = std::max(breaks.Next(doc, from + i) - from, i + 1);
    } else {
        while (a > 0 && kind(a - 1) == here)
            --a;
        while (b < s.size() && kind(b) == here)
            ++b;
    }
    *start = from + a;
    *end = from + b;
}

// ---- the view's moves

qsizetype TextView::CharLeft(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    const qsizetype line = m_doc.LineOf(pos);
    // A break is one step, CR LF included: in "ab\r\ncd" the caret goes from 4 to 2, and CharRight
    // takes it back from 2 to 4.
    if (pos == m_doc.LineStart(line))
        return m_doc.LineEnd(line - 1);
    return m_session.Breaks().Previous(m_doc, pos);
}

qsizetype TextView::CharRight(qsizetype pos) const
{
    const qsizetype n = m_doc.Length();
    if (pos >= n)
        return n;
    const qsizetype line = m_doc.LineOf(pos);
    if (pos >= m_doc.LineEnd(line))
        return line + 1 < m_doc.LineCount() ? m_doc.LineStart(line + 1) : n;
    return m_session.Breaks().Next(m_doc, pos);
}

qsizetype TextView::CharacterAt(const QPoint& point) const
{
    // PositionAt gives the nearest caret place: right of a character's middle, that is after it.
    const qsizetype pos = PositionAt(point);
    const QRect r = PositionRect(pos);
    // A point left of the caret place is on the character before it. The row start test keeps a
    // point left of a row's first character from picking the last character of the row above.
    if (pos > 0 && !r.isNull() && point.x() < r.x() && m_rows.RowOf(pos).Start() < pos)
        return CharLeft(pos);
    return pos;
}

qsizetype TextView::Vertical(qsizetype pos, qsizetype rows)
{
    ViewRow r = m_rows.RowOf(pos);
    // The column is taken only when none is held, so passing through a short row does not lose it
    // for the longer rows beyond.
    if (m_goalX < 0)
        m_goalX = r.Line().cursorToX(int(r.LayoutPos(pos)));
    qsizetype moved = 0;
    // Stops at the first step that fails, so a page move near the top or bottom goes as far as
    // there are rows.
    for (; moved < std::abs(rows) && m_rows.Step(r, rows > 0 ? 1 : -1); ++moved) {
    }
    if (moved == 0)
        return pos;
    const QTextLine line = r.Line();
    int lp = line.xToCursor(m_goalX);
    // On a row that wraps, the place after its last character is also where the next row starts,
    // so the caret stops one character earlier to stay on this row.
    if (r.row + 1 < r.layout->lineCount() && lp >= line.textStart() + line.textLength() && lp > line.textStart())
        lp = r.layout->previousCursorPosition(line.textStart() + line.textLength());
    return Normalized(r.TextPos(lp));
}

qsizetype TextView::RowHome(qsizetype pos) const
{
    return m_rows.RowOf(pos).Start();
}

qsizetype TextView::RowEnd(qsizetype pos) const
{
    const ViewRow r = m_rows.RowOf(pos);
    const QTextLine line = r.Line();
    int lp = line.textStart() + line.textLength();
    // A wrapped row ends before the character the next row starts after.
    if (r.row + 1 < r.layout->lineCount() && lp > line.textStart())
        lp = r.layout->previousCursorPosition(lp);
    return r.TextPos(lp);
}

void TextView::Navigate(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    qsizetype pos = Caret();
    bool vertical = false;
    switch (event->key()) {
    case Qt::Key_Left:
        // A plain Left with a selection only collapses it to its start. With Ctrl or Shift the
        // move sets out from the caret itself.
        pos = (!shift && !ctrl && HasSelection()) ? SelectionStart()
              : ctrl                              ? WordLeftOf(m_doc, Caret())
                                                  : CharLeft(Caret());
        break;
    case Qt::Key_Right:
        pos = (!shift && !ctrl && HasSelection()) ? SelectionEnd()
              : ctrl                              ? WordRightOf(m_doc, Caret())
                                                  : CharRight(Caret());
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Extending the selection past the first or last row takes it to the very start or end.
        const bool down = event->key() == Qt::Key_Down;
        // This copy only tests whether a row lies beyond; Vertical makes the actual move from the
        // caret.
        ViewRow r = m_rows.RowOf(Caret());
        if (shift && !m_rows.Step(r, down ? 1 : -1))
            pos = down ? m_doc.Length() : 0;
        else
            pos = Vertical(Caret(), down ? 1 : -1);
        vertical = true;
        break;
    }
    case Qt::Key_Home:
        pos = ctrl ? 0 : RowHome(Caret());
        break;
    case Qt::Key_End:
        pos = ctrl ? m_doc.Length() : RowEnd(Caret());
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = event->key() == Qt::Key_PageUp ? -VisibleRows() : VisibleRows();
        pos = Vertical(Caret(), rows);
        m_rows.ScrollRows(rows);
        vertical = true;
        break;
    }
    default:
        return;
    }
    if (!vertical)
        m_goalX = -1;
    // With Shift the anchor stays and the caret moves; otherwise both land on `pos` and nothing
    // stays selected.
    Select(shift ? Anchor() : pos, pos);
}

// ---- Delete and Backspace, which take what Right and Left step over

void TextView::DeleteKey(bool backward)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (backward) {
        if (Caret() == 0)
            return;
        const qsizetype line = m_doc.LineOf(Caret());
        qsizetype at;
        if (Caret() == m_doc.LineStart(line)) {
            at = m_doc.LineEnd(line - 1); // the whole break, CR LF included
        } else {
            // An emoji sequence, a flag or a keycap goes whole; a letter loses its last mark
            // (or jamo, or the last part of a cluster) and keeps the rest to be typed again.
            at = CharLeft(Caret());
            // For e and U+0301 at 4 and 5 with the caret at 6, CharLeft gives 4, but `at` becomes
            // 5 and only the accent goes. If that last unit is the second half of a surrogate
            // pair, the first half goes with it.
            if (!BackspaceTakesWhole(m_doc.Mid(at, Caret() - at))) {
                at = Caret() - 1;
                if (at > 0 && m_doc.At(at).isLowSurrogate() && m_doc.At(at - 1).isHighSurrogate())
                    --at;
            }
        }
        Replace(at, Caret() - at, QString(), EditKind::Backspace);
    } else {
        if (Caret() >= m_doc.Length())
            return;
        // One whole character, however the line is cut into laid-out segments.
        Replace(Caret(), CharRight(Caret()) - Caret(), QString(), EditKind::Delete);
    }
}

// ---- the mouse

void TextView::mousePressEvent(QMouseEvent* event)
{
    EndComposition();
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return;
    ResetBlink();
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        // The X11 primary selection goes in where the click is, as plain text.
        if (m_readOnly || IsLoading() || !QGuiApplication::clipboard()->supportsSelection())
            return;
        // The caret is placed first because Paste is given only the clipboard mode, not a
        // position.
        const qsizetype pos = PositionAt(point);
        Select(pos, pos);
        Paste(QClipboard::Selection);
        return;
    }
    m_goalX = -1;
    m_selecting = true;
    // A third click soon after a double-click, where it was, selects the line with its break.
    const QStyleHints* hints = QGuiApplication::styleHints();
    // The timer is valid only after a double click. Invalidating it below makes a fourth quick
    // press an ordinary one.
    if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < hints->mouseDoubleClickInterval() &&
        (point - m_doubleClickAt).manhattanLength() <= hints->startDragDistance()) {
        m_sinceDoubleClick.invalidate();
        const qsizetype line = m_doc.LineOf(PositionAt(point));
        m_grabStart = m_doc.LineStart(line);
        m_grabEnd = line + 1 < m_doc.LineCount() ? m_doc.LineStart(line + 1) : m_doc.Length();
        m_selectBy = SelectBy::Lines;
        Select(m_grabStart, m_grabEnd);
        return;
    }
    // A press places the caret, inside the selection too: a Windows edit box drags nothing.
    m_selectBy = SelectBy::Characters;
    const qsizetype pos = PositionAt(point);
    Select((event->modifiers() & Qt::ShiftModifier) ? Anchor() : pos, pos);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastMouse = event->position().toPoint();
    if (m_lastMouse.y() < 0 || m_lastMouse.y() > viewport()->height()) {
        // Started only when idle, since a restart on each mouse move would keep putting off the
        // next tick.
        if (!m_autoScroll.isActive())
            m_autoScroll.start(50, this);
    } else {
        m_autoScroll.stop();
    }
    const QPoint inside(m_lastMouse.x(), std::clamp(m_lastMouse.y(), 0, viewport()->height() - 1));
    ExtendSelection(PositionAt(inside));
}

void TextView::ExtendSelection(qsizetype pos)
{
    // After a double or triple click the selection grows by whole words or lines, and keeps
    // the first one.
    qsizetype start = pos, end = pos;
    switch (m_selectBy) {
    case SelectBy::Characters:
        Select(Anchor(), pos, false);
        return;
    case SelectBy::Words:
        WordAround(m_doc, m_session.Breaks(), pos, &start, &end);
        break;
    case SelectBy::Lines: {
        const qsizetype line = m_doc.LineOf(pos);
        start = m_doc.LineStart(line);
        end = line + 1 < m_doc.LineCount() ? m_doc.LineStart(line + 1) : m_doc.Length();
        break;
    }
    }
    // With "two" grabbed at 4 to 7 in "one two three", dragging to 1 selects from 7 back to 0, and
    // dragging to 9 selects from 4 to 13. The anchor changes sides so that the grabbed word stays
    // selected either way.
    if (start < m_grabStart)
        Select(m_grabEnd, start, false);
    else
        Select(m_grabStart, std::max(end, m_grabEnd), false);
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_selecting = false;
        // The timer has to stop here too, as a drag may end outside the viewport with it still
        // running.
        m_autoScroll.stop();
        OfferPrimary();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ResetBlink();
    const QPoint point = event->position().toPoint();
    // CharacterAt is used because a click on the right half of a word's last letter has its
    // nearest caret place after the word, which would select the blank there instead.
    WordAround(m_doc, m_session.Breaks(), CharacterAt(point), &m_grabStart, &m_grabEnd);
    m_selectBy = SelectBy::Words;
    m_selecting = true;
    Select(m_grabStart, m_grabEnd);
    // Starts the clock that mousePressEvent reads to recognise a third click, together with the
    // place of this one.
    m_sinceDoubleClick.start();
    m_doubleClickAt = point;
}

} // namespace quillet::textbox
