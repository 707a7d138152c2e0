/*
 * Answers screen reader queries about a TextView by reading its piece table on demand, and hands
 * selections and edits back to the view. Qt obtains the object through the installed factory and
 * reaches the text and editing calls through interface_cast. Range is the core of the reading
 * calls: it turns an offset and a boundary type into a half-open range, from which the at, before
 * and after variants are built. The document counts in qsizetype and Qt's interface in int, so
 * offsets going out are limited on the way. No text or offsets are cached between calls.
 */
#include "textbox/TextAccessible.h"

#include "textbox/TextView.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillet::textbox {

namespace {

// The whole text is given as the value only up to this size; screen readers read larger
// documents through the text interface, a piece at a time.
constexpr qsizetype kValueLimit = 1 << 20;
// Units looked at on each side of the offset, so a very long run of letters is cut at the window's
// edge instead of being read whole.
constexpr qsizetype kWordWindow = 256;
// How far a sentence is looked for in a line of no full stops.
constexpr qsizetype kSentenceWindow = 4096;

// Marks count as part of a word, so a combining accent does not split it.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// Line breaks need no test here: the word window stops at LineEnd, before the break.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Offsets beyond INT_MAX are reported as INT_MAX instead of wrapping to a negative number.
int Clamp(qsizetype v)
{
    return int(std::clamp<qsizetype>(v, 0, INT_MAX));
}

// The cast also accepts classes derived from TextView. Null tells Qt that this factory does not
// serve the object, so it goes on looking.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TextView*>(object))
        return new TextAccessible(view);
    return nullptr;
}

} // namespace

void InstallTextAccessibleFactory()
{
    // A static local is initialised once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TextAccessible::TextAccessible(TextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

TextView* TextAccessible::View() const
{
    // The cast holds because the constructor takes nothing but a TextView.
    return static_cast<TextView*>(widget());
}

void* TextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each base has its own address within the object, and void* loses the type, so the cast to
    // the exact base must come before the return.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !View()->isReadOnly();
    s.readOnly = View()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString TextAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        // A text over the limit gives an empty value rather than a cut one.
        const PieceTable& doc = View()->Document();
        return doc.Length() <= kValueLimit ? doc.Text() : QString();
    }
    return QAccessibleWidget::text(t);
}

void TextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // There is at most one selection, index 0; any other index leaves both offsets at 0.
    if (selectionIndex != 0 || !View()->HasSelection())
        return;
    *startOffset = Clamp(View()->SelectionStart());
    *endOffset = Clamp(View()->SelectionEnd());
}

int TextAccessible::selectionCount() const
{
    return View()->HasSelection() ? 1 : 0;
}

void TextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextAccessible::removeSelection(int selectionIndex)
{
    // Selecting from the caret to the caret drops the selection and leaves the caret where it is.
    if (selectionIndex == 0)
        View()->Select(View()->Caret(), View()->Caret());
}

void TextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        View()->Select(startOffset, endOffset);
}

int TextAccessible::cursorPosition() const
{
    return Clamp(View()->Caret());
}

void TextAccessible::setCursorPosition(int position)
{
    View()->Select(position, position);
}

QString TextAccessible::text(int startOffset, int endOffset) const
{
    const PieceTable& doc = View()->Document();
    // A negative end means the end of the text: in a text of 10 units, (4, -1) reads Mid(4, 6).
    // The max below turns a reversed range into an empty one.
    if (endOffset < 0 || endOffset > doc.Length())
        endOffset = Clamp(doc.Length());
    return doc.Mid(startOffset, std::max(0, endOffset - startOffset));
}

// Sets [*start, *end) to the unit of the given type around `offset`, which is first clamped to the
// text. A type that no case handles gets an empty range at the offset.
void TextAccessible::Range(int offset, QAccessible::TextBoundaryType type, qsizetype* start, qsizetype* end) const
{
    const PieceTable& doc = View()->Document();
    const qsizetype n = doc.Length();
    const qsizetype at = std::clamp<qsizetype>(offset, 0, n);
    switch (type) {
    case QAccessible::CharBoundary: {
        *start = at;
        *end = std::min(n, at + 1);
        // A surrogate pair is one character of two units. At the end of the text both ends equal
        // n, and the first test stops the lookups.
        if (*end < n && doc.At(*start).isHighSurrogate() && doc.At(*end).isLowSurrogate())
            ++*end;
        return;
    }
    case QAccessible::WordBoundary: {
        const qsizetype line = doc.LineOf(at);
        const qsizetype ls = doc.LineStart(line), le = doc.LineEnd(line);
        const qsizetype from = std::max(ls, at - kWordWindow), to = std::min(le, at + kWordWindow);
        const QString s = doc.Mid(from, to - from);
        qsizetype i = at - from;
        // The offset is on the line's break or at the end of the text, where there is no word: one
        // unit is given, or none at the very end.
        if (i >= s.size()) {
            *start = at;
            *end = std::min(n, at + 1);
            return;
        }
        // A word runs from its first character to the next word's: its blanks go with it, so
        // a blank after a word belongs to that word.
        qsizetype a = i, b = i;
        // From a blank, step back to the word that owns it. In "foo  bar" offset 4 goes back to 2,
        // the word then grows to [0, 3), and its blanks make it [0, 5).
        while (a > 0 && IsBlank(s[a]))
            --a;
        if (IsBlank(s[a])) {
            b = a; // blanks that begin the line: a word of their own
        } else if (IsWordChar(s[a])) {
            while (a > 0 && IsWordChar(s[a - 1]))
                --a;
            b = a;
            while (b < s.size() && IsWordChar(s[b]))
                ++b;
        } else {
            // Any other character, such as a comma, is a unit of its own with the blanks after it:
            // in "a, b" offset 1 gives [1, 3).
            b = a + 1;
        }
        while (b < s.size() && IsBlank(s[b]))
            ++b;
        *start = from + a;
        *end = from + std::max(b, a + 1);
        return;
    }
    case QAccessible::LineBoundary:
        // Lines are the rows on the screen, as a screen reader reads them with Up and Down.
        View()->RowRange(at, start, end);
        return;
    case QAccessible::SentenceBoundary: {
        const qsizetype line = doc.LineOf(at);
        const qsizetype ls = doc.LineStart(line);
        // The line is taken with its break, so a sentence includes it but never runs into the next
        // line.
        const qsizetype next = line + 1 < doc.LineCount() ? doc.LineStart(line + 1) : n;
        const qsizetype from = std::max(ls, at - kSentenceWindow), to = std::min(next, at + kSentenceWindow);
        const QString s = doc.Mid(from, to - from);
        const qsizetype i = at - from;
        if (s.isEmpty()) {
            *start = *end = at;
            return;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, s);
        finder.setPosition(i);
        // An offset on a boundary begins its own sentence. At the end of the text the search goes
        // back instead, so "One. Two." at offset 9 gives [5, 9) and not an empty range.
        qsizetype a = i < s.size() && finder.isAtBoundary() ? i : finder.toPreviousBoundary();
        // The search backwards moved the finder, so it is put back before looking forwards. Either
        // search may return -1, which falls back to the window's edge below.
        finder.setPosition(i);
        qsizetype b = i < s.size() ? finder.toNextBoundary() : s.size();
        *start = from + std::max<qsizetype>(a, 0);
        *end = from + (b < 0 ? s.size() : b);
        return;
    }
    case QAccessible::ParagraphBoundary: {
        const qsizetype line = doc.LineOf(at);
        *start = doc.LineStart(line);
        *end = line + 1 < doc.LineCount() ? doc.LineStart(line + 1) : n;
        return;
    }
    case QAccessible::NoBoundary:
        *start = 0;
        *end = n;
        return;
    }
    *start = *end = at;
}

QString TextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const
{
    qsizetype s, e;
    Range(offset, boundaryType, &s, &e);
    *startOffset = Clamp(s);
    *endOffset = Clamp(e);
    // Reads with the unclamped range; the clamping affects just the reported offsets.
    return View()->Document().Mid(s, e - s);
}

QString TextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    qsizetype s, e;
    Range(offset, boundaryType, &s, &e);
    if (s <= 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    // The character just before this unit lies in the previous one. For words in "foo bar", offset
    // 5 lies in [4, 7), so offset 3 is asked for and gives [0, 4).
    return textAtOffset(Clamp(s - 1), boundaryType, startOffset, endOffset);
}

QString TextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    qsizetype s, e;
    Range(offset, boundaryType, &s, &e);
    const qsizetype n = View()->Document().Length();
    if (e >= n) {
        *startOffset = *endOffset = Clamp(n);
        return {};
    }
    // The end is exclusive, so it is already the first offset of the next unit.
    return textAtOffset(Clamp(e), boundaryType, startOffset, endOffset);
}

int TextAccessible::characterCount() const
{
    return Clamp(View()->Document().Length());
}

QRect TextAccessible::characterRect(int offset) const
{
    TextView* view = View();
    QRect r = view->PositionRect(offset);
    if (r.isNull())
        return {};
    const QRect next = view->PositionRect(offset + 1);
    // The width comes from the next position if that is on the same row; otherwise the rectangle
    // stays as the view gave it. The next position may lie to the left, hence min and max. QRect's
    // right edge is inclusive: from 10 to 18 the right edge is 17 and the width 8.
    if (!next.isNull() && next.y() == r.y() && next.x() != r.x()) {
        const int left = std::min(r.x(), next.x()), right = std::max(r.x(), next.x());
        r.setLeft(left);
        r.setRight(right - 1);
    }
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int TextAccessible::offsetAtPoint(const QPoint& point) const
{
    TextView* view = View();
    const QPoint local = view->viewport()->mapFromGlobal(point);
    // A point outside the viewport has no offset, which is reported as -1.
    if (!view->viewport()->rect().contains(local))
        return -1;
    return Clamp(view->PositionAt(local));
}

void TextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The start comes last so that it has the final say when the range is too large to show whole.
    View()->EnsureVisible(endIndex);
    View()->EnsureVisible(startIndex);
}

QString TextAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font for the whole text: a single run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// A screen reader counts in UTF-16 units and may name half of a character or of a CR LF:
// its edits take whole characters and whole line ends, as the keys do.
void TextAccessible::deleteText(int startOffset, int endOffset)
{
    if (View()->isReadOnly() || endOffset <= startOffset)
        return;
    // Widened before subtracting, so that the difference cannot overflow int.
    qsizetype at = startOffset, length = qsizetype(endOffset) - startOffset;
    View()->WholeCharacters(at, length);
    View()->Replace(at, length, QString());
}

void TextAccessible::insertText(int offset, const QString& text)
{
    if (View()->isReadOnly())
        return;
    // The length is there for the call's sake; Replace gets a plain 0, so an insertion removes
    // nothing.
    qsizetype at = offset, length = 0;
    View()->WholeCharacters(at, length);
    View()->Replace(at, 0, text);
}

void TextAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (View()->isReadOnly())
        return;
    // A reversed range counts as length 0, where deleteText would do nothing at all.
    qsizetype at = startOffset, length = std::max<qsizetype>(0, qsizetype(endOffset) - startOffset);
    View()->WholeCharacters(at, length);
    View()->Replace(at, length, text);
}

} // namespace quillet::textbox
