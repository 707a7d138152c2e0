#include "textbox/TextView.h"

#include "textbox/TextAccessible.h"

#include "platform/MsgBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quillet::textbox {

namespace {

constexpr int kMargin = 4;
// The caret stops blinking after this long without input, so an idle window costs nothing.
constexpr qint64 kBlinkIdleMs = 10000;
// Screen readers are told the text of an edit up to this size, and that the text changed
// beyond it.
constexpr qsizetype kAnnounceLimit = 64 * 1024;
// How far word movement and selection look along a line.
constexpr qsizetype kWordWindow = 4096;
// How far the search for a character's edges looks: the longest cluster of marks taken whole.
constexpr qsizetype kClusterWindow = 64;
// Characters indexed between two progress calls of a load.
constexpr qsizetype kLoadChunk = qsizetype(1) << 20;

// Wrapping at word boundaries costs Qt time quadratic in the length of a word that does not
// fit on a row; a text holding such a run wraps anywhere.
constexpr qsizetype kLongRun = 16 * 1024;

struct RunScanner {
    qsizetype run = 0;
    bool found = false;
    void Scan(QStringView text)
    {
        const char16_t* p = text.utf16();
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            const char16_t c = p[i];
            if (c <= u' ' || (c >= 0x80 && QChar(c).isSpace())) {
                run = 0;
            } else if (++run > kLongRun) {
                found = true;
                return;
            }
        }
    }
};

bool HasLongUnbrokenRun(QStringView text)
{
    RunScanner scanner;
    scanner.Scan(text);
    return scanner.found;
}

bool IsWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_';
}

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
    return c.unicode();
}

// Only the text/plain form: Qt would otherwise make text of a URL list.
bool HasPlainText(const QMimeData* source)
{
    return source && (source->hasFormat(QStringLiteral("text/plain")) ||
                      source->hasFormat(QStringLiteral("text/plain;charset=utf-8")));
}

// A drag of files from a file manager inserts nothing, even where it offers their names as text.
bool Droppable(const QMimeData* source)
{
    if (!HasPlainText(source))
        return false;
    const QList<QUrl> urls = source->urls();
    return std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// What the box does with a key: a Windows multi-line edit box's keys and no others.
enum class KeyAction { Refuse, Navigate, Edit, Enter, Undo, Cut, Copy, Paste, ContextMenu };

bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

KeyAction Classify(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    if (IsNavigationKey(event->key()))
        return (mods & ~shiftCtrl) ? KeyAction::Refuse : KeyAction::Navigate;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return (mods == Qt::NoModifier || mods == Qt::ShiftModifier) ? KeyAction::Edit : KeyAction::Refuse;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier)
            return KeyAction::Edit;
        return mods == Qt::ShiftModifier ? KeyAction::Cut : KeyAction::Refuse;
    case Qt::Key_Insert:
        if (mods == Qt::ControlModifier)
            return KeyAction::Copy;
        return mods == Qt::ShiftModifier ? KeyAction::Paste : KeyAction::Refuse;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (mods & ~shiftCtrl) ? KeyAction::Refuse : KeyAction::Enter;
    case Qt::Key_Tab:
        return mods == Qt::NoModifier ? KeyAction::Edit : KeyAction::Refuse;
    case Qt::Key_Z:
        if (mods == Qt::ControlModifier)
            return KeyAction::Undo;
        break;
    case Qt::Key_F10:
        return mods == Qt::ShiftModifier ? KeyAction::ContextMenu : KeyAction::Refuse;
    default:
        break;
    }
    // Typed characters; Ctrl+Alt is how Windows reports AltGr.
    const QString text = event->text();
    if (text.isEmpty())
        return KeyAction::Refuse;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier && mods != (Qt::ControlModifier | Qt::AltModifier))
        return KeyAction::Refuse;
    const QChar c = text.at(0);
    if (c.isPrint() || c.isHighSurrogate() || c.category() == QChar::Other_Format)
        return KeyAction::Edit;
    return KeyAction::Refuse;
}

void Announce(QObject* object, qsizetype at, const QString& removed, qsizetype removedLength, const QString& inserted,
              qsizetype insertedLength)
{
    if (!QAccessible::isActive())
        return;
    const int pos = int(std::min<qsizetype>(at, INT_MAX));
    if (removedLength > kAnnounceLimit || insertedLength > kAnnounceLimit) {
        QAccessibleEvent event(object, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    } else if (removedLength > 0 && insertedLength > 0) {
        QAccessibleTextUpdateEvent event(object, pos, removed, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (insertedLength > 0) {
        QAccessibleTextInsertEvent event(object, pos, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (removedLength > 0) {
        QAccessibleTextRemoveEvent event(object, pos, removed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

qsizetype TextView::Row::Start() const
{
    return cache->TextPos(unit, layout->lineAt(row).textStart());
}

qsizetype TextView::Row::End() const
{
    const QTextLine line = layout->lineAt(row);
    return cache->TextPos(unit, line.textStart() + line.textLength());
}

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , layout_(doc_)
{
    InstallTextAccessibleFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, as a Windows box with a vertical scroll bar shows it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TextView::OnScrollAction);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextView::OnScrollValue);
    sinceInput_.start();
    ApplyFormat();
    UpdateScrollBar();
}

TextView::~TextView() = default;

QString TextView::SelectedText() const
{
    return doc_.Mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

qsizetype TextView::Normalized(qsizetype pos) const
{
    pos = std::clamp<qsizetype>(pos, 0, doc_.Length());
    if (pos > 0 && pos < doc_.Length() && doc_.At(pos) == u'\n' && doc_.At(pos - 1) == u'\r')
        --pos;
    return pos;
}

qsizetype TextView::Boundary(qsizetype pos, bool forward) const
{
    pos = Normalized(pos);
    if (pos <= 0 || pos >= doc_.Length())
        return pos;
    // Below U+0300 only CR LF joins two units into one character, and Normalized took it.
    if (doc_.At(pos).unicode() < 0x300 && doc_.At(pos - 1).unicode() < 0x300)
        return pos;
    const qsizetype line = doc_.LineOf(pos);
    const qsizetype ls = doc_.LineStart(line), le = doc_.LineEnd(line);
    if (pos <= ls || pos >= le)
        return pos;
    const qsizetype from = std::max(ls, pos - kClusterWindow), to = std::min(le, pos + kClusterWindow);
    const QString s = doc_.Mid(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(pos - from);
    if (finder.isAtBoundary())
        return pos;
    const qsizetype edge = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return edge < 0 ? pos : from + edge;
}

void TextView::Select(qsizetype anchor, qsizetype caret, bool ensureVisible)
{
    // Whole characters only, whoever places the caret: a selection grows to take in every
    // character it touches, a caret inside one goes to its start.
    const bool forward = caret > anchor;
    anchor = Boundary(anchor, !forward && anchor != caret);
    caret = Boundary(caret, forward);
    // Typing or deleting after the caret was placed is a step of its own.
    if (undo_)
        undo_->open = false;
    const bool moved = anchor != anchor_ || caret != caret_;
    const bool hadSelection = HasSelection();
    anchor_ = anchor;
    caret_ = caret;
    if (moved) {
        viewport()->update();
        OfferPrimary();
        CaretMoved();
        if (hadSelection || HasSelection())
            AnnounceSelection();
    }
    if (ensureVisible)
        EnsureVisible(caret_);
}

void TextView::CaretMoved()
{
    caretShown_ = true;
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(std::min<qsizetype>(caret_, INT_MAX)));
        QAccessible::updateAccessibility(&event);
    }
}

void TextView::AnnounceSelection()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextSelectionEvent event(this, int(std::min<qsizetype>(SelectionStart(), INT_MAX)),
                                        int(std::min<qsizetype>(SelectionEnd(), INT_MAX)));
    event.setCursorPosition(int(std::min<qsizetype>(caret_, INT_MAX)));
    QAccessible::updateAccessibility(&event);
}

void TextView::Assign(const QString& text, const std::function<void(int)>& progress)
{
    loading_ = true;
    const bool wasReadOnly = readOnly_;
    if (progress)
        readOnly_ = true;
    const qsizetype oldLength = doc_.Length();
    const QString oldText = QAccessible::isActive() && oldLength <= kAnnounceLimit ? doc_.Text() : QString();

    undo_.reset(); // its pieces belong to the text being replaced
    layout_.Clear();
    caret_ = anchor_ = 0;
    top_ = 0;
    maxTop_ = -1;
    RunScanner runs;
    qsizetype scanned = 0;
    doc_.Reset(
        text,
        [&](qsizetype done, qsizetype total) {
            if (!runs.found)
                runs.Scan(QStringView(text).mid(scanned, done - scanned));
            scanned = done;
            if (progress)
                progress(int(done * 1000 / total));
        },
        kLoadChunk);
    if (!runs.found)
        runs.Scan(QStringView(text).mid(scanned));
    wrap_ = runs.found ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    layout_.SetPreedit(-1, QString(), {});
    layout_.Clear();
    ApplyFormat();
    caret_ = anchor_ = 0;
    top_ = 0;
    maxTop_ = -1;
    shown_ = -1;
    goalX_ = -1;
    UpdateScrollBar();
    viewport()->update();
    if (progress)
        progress(1000); // still taking no input
    readOnly_ = wasReadOnly;
    loading_ = false;
    // One change for screen readers, however long the text.
    Announce(this, 0, oldText, oldLength, text.size() <= kAnnounceLimit ? text : QString(), text.size());
    CaretMoved();
    inserted_ = &text;
    Q_EMIT EditApplied(0, oldLength, text.size());
    inserted_ = nullptr;
    Q_EMIT Edited();
}

QString TextView::WithNewLines(QStringView text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += newLine_;
        } else if (c == u'\n') {
            out += newLine_;
        } else {
            out += c;
        }
    }
    return out;
}

void TextView::setReadOnly(bool on)
{
    readOnly_ = on;
    setAttribute(Qt::WA_InputMethodEnabled, !on);
}

void TextView::Replace(qsizetype at, qsizetype length, const QString& text, EditKind kind, bool moveCaret)
{
    if (loading_)
        return;
    PieceTable::ClampRange(doc_.Length(), at, length);
    if (length == 0 && text.isEmpty())
        return;
    WholeCharacters(at, length);
    if (text.size() > length && doc_.Length() - length + text.size() > maxLength_) {
        // Every edit comes through here, so this is the one place that tells the user; a
        // beep alone would leave them guessing why what they typed or pasted is not there.
        MsgBox(QStringLiteral("The document cannot grow past %1 characters; the text was not inserted.")
                   .arg(QLocale(QLocale::English).toString(qlonglong(maxLength_))),
               48, QStringLiteral("Quillet '97"));
        return;
    }
    const qsizetype oldStart = SelectionStart(), oldEnd = SelectionEnd();
    const QString removedText = QAccessible::isActive() && length <= kAnnounceLimit ? doc_.Mid(at, length) : QString();
    if (wrap_ != QTextOption::WrapAnywhere && HasLongUnbrokenRun(text)) {
        wrap_ = QTextOption::WrapAnywhere;
        ApplyFormat();
    }
    // Typing and deleting at the caret repaint only the rows they change.
    const bool atCaret = oldStart == oldEnd && (caret_ == at || caret_ == at + length);
    Before before;
    if (atCaret && layout_.Preedit().isEmpty()) {
        before.unit = layout_.UnitAt(at);
        before.layout = layout_.Cached(before.unit);
        before.caret = caret_;
    }
    const qsizetype oldTop = top_;
    PieceTable::Edit edit = doc_.Replace(at, length, text);
    const bool joined =
        undo_ && undo_->open && kind != EditKind::Command && undo_->kind == kind && doc_.Combine(undo_->edit, edit);
    if (!joined) {
        undo_.reset();
        undo_ = UndoStep{std::move(edit), kind, kind != EditKind::Command};
    }
    const qsizetype delta = text.size() - length;
    auto adjust = [&](qsizetype p) { return Normalized(p <= at ? p : p >= at + length ? p + delta : at); };
    if (moveCaret) {
        caret_ = anchor_ = Normalized(at + text.size());
    } else {
        caret_ = adjust(caret_);
        anchor_ = adjust(anchor_);
    }
    inserted_ = &text;
    Changed(at, length, removedText, text.size());
    inserted_ = nullptr;
    if (!before.layout || top_ != oldTop || at < top_)
        viewport()->update();
    else
        UpdateEditedRows(before, at, delta);
    Announce(this, at, removedText, length, text, text.size());
    // A selection that the edit removed or moved is a change of the selection too.
    if (oldStart != oldEnd && (SelectionStart() != oldStart || SelectionEnd() != oldEnd))
        AnnounceSelection();
    if (moveCaret) {
        goalX_ = -1;
        CaretMoved();
        EnsureVisible(caret_);
    }
    Q_EMIT Edited();
}

void TextView::WholeCharacters(qsizetype& at, qsizetype& length) const
{
    // Never half of a surrogate pair, whatever the caller counted: it would be saved as U+FFFD.
    auto inPair = [this](qsizetype p) {
        return p > 0 && p < doc_.Length() && doc_.At(p).isLowSurrogate() && doc_.At(p - 1).isHighSurrogate();
    };
    const qsizetype end = at + length;
    if (inPair(at)) {
        --at;
        if (length > 0)
            ++length;
    }
    if (length > 0 && inPair(end))
        ++length;
}

void TextView::ReplaceSelection(const QString& text, EditKind kind)
{
    Replace(SelectionStart(), SelectionEnd() - SelectionStart(), text, kind, true);
}

void TextView::Changed(qsizetype at, qsizetype removed, const QString&, qsizetype added)
{
    Q_EMIT EditApplied(at, removed, added);
    const qsizetype delta = added - removed;
    layout_.Edited(at, removed, added);
    // The last page moves along with an edit above it; one reaching into it is found again.
    if (maxTop_ >= 0 && at + removed < maxTopUnit_) {
        maxTop_ += delta;
        maxTopUnit_ += delta;
    } else {
        maxTop_ = -1;
    }
    qsizetype top = top_;
    if (at + removed <= top)
        top += delta;
    else if (at < top)
        top = at;
    top = std::clamp<qsizetype>(top, 0, doc_.Length());
    const qsizetype oldTop = top_;
    top_ = RowOf(top).Start();
    top_ = std::min(top_, MaxTop());
    if (top_ != oldTop + (at + removed <= oldTop ? delta : 0))
        shown_ = -1;
    else if (shown_ >= 0 && at + removed > top_ && at <= top_ + shown_)
        shown_ = std::max<qsizetype>(1, shown_ + delta);
    UpdateScrollBar();
}

// After an edit at `at`, with the edited unit's layout as it was before: repaints the rows
// that changed. They run from the edit's row (and the row above it when the edit touched the
// row's first word, which may now fit there) to the first row that starts where it started
// before (greedy wrapping lays out the rest the same), or to the bottom of the box when the
// rows or lines after the unit moved; the caret's old and new rows are among them.
void TextView::UpdateEditedRows(const Before& before, qsizetype at, qsizetype delta)
{
    const Unit edited = layout_.UnitAt(at);
    const qreal h = layout_.RowHeight();
    const qreal bottom = viewport()->height();
    Row r = RowOf(top_);
    qreal unitTop = kMargin - r.row * h;
    Unit u = r.unit;
    std::shared_ptr<QTextLayout> layout = r.layout;
    while (u != edited) {
        unitTop += layout->lineCount() * h;
        if (unitTop >= bottom || !layout_.Next(u))
            return; // below what is shown
        layout = layout_.Layout(u);
    }
    auto rowOf = [](const QTextLayout& l, qsizetype pos) {
        const QTextLine line = l.lineForTextPosition(int(pos));
        return line.isValid() ? line.lineNumber() : l.lineCount() - 1;
    };
    const int row = rowOf(*layout, at - u.start);
    int first = row;
    if (row > 0) {
        const qsizetype rowStart = u.start + layout->lineAt(row).textStart();
        const QString lead = doc_.Mid(rowStart, at - rowStart);
        if (!lead.contains(u' ') && !lead.contains(u'\t'))
            first = row - 1;
    }
    int last = layout->lineCount(); // rows [first, last) change; lineCount: to the bottom
    const QTextLayout& old = *before.layout;
    if (edited.start == before.unit.start && edited.end == before.unit.end + delta) {
        last = layout->lineCount() - 1;
        for (int k = row + 1; k < layout->lineCount() && k < old.lineCount(); ++k) {
            if (layout->lineAt(k).textStart() == old.lineAt(k).textStart() + delta) {
                last = k - 1;
                break;
            }
        }
        if (layout->lineCount() != old.lineCount() && last == layout->lineCount() - 1)
            last = layout->lineCount(); // the lines below move
    }
    const int oldCaretRow = before.caret >= before.unit.start && before.caret <= before.unit.end
                                ? rowOf(old, before.caret - before.unit.start)
                                : row;
    const int caretRow = caret_ >= u.start && caret_ <= u.end ? rowOf(*layout, caret_ - u.start) : row;
    first = std::min({first, oldCaretRow, caretRow});
    const qreal from = std::max<qreal>(0, unitTop + first * h);
    const qreal to = last >= layout->lineCount()
                         ? bottom
                         : std::min(bottom, unitTop + (std::max({last, oldCaretRow, caretRow}) + 1) * h + 1);
    viewport()->update(QRectF(0, from, viewport()->width(), to - from).toAlignedRect());
}

void TextView::Undo()
{
    if (loading_ || !undo_)
        return;
    PieceTable::Edit& edit = undo_->edit;
    const qsizetype at = edit.at, removed = edit.insertedLength;
    const bool hadSelection = HasSelection();
    const QString removedText =
        QAccessible::isActive() && removed <= kAnnounceLimit ? doc_.Mid(at, removed) : QString();
    doc_.Revert(edit);
    // An edit after an undo or a redo is a step of its own.
    undo_->open = false;
    const qsizetype added = edit.insertedLength;
    caret_ = anchor_ = Normalized(at + added);
    Changed(at, removed, removedText, added);
    viewport()->update();
    Announce(this, at, removedText, removed,
             QAccessible::isActive() && added <= kAnnounceLimit ? doc_.Mid(at, added) : QString(), added);
    if (hadSelection)
        AnnounceSelection();
    goalX_ = -1;
    CaretMoved();
    EnsureVisible(caret_);
    Q_EMIT Edited();
}

void TextView::Copy() const
{
    if (!HasSelection())
        return;
    QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void TextView::Cut()
{
    if (!HasSelection() || readOnly_ || loading_)
        return;
    Copy();
    DeleteSelection();
}

void TextView::Paste(QClipboard::Mode mode)
{
    if (readOnly_ || loading_)
        return;
    insertFromMimeData(QGuiApplication::clipboard()->mimeData(mode));
}

QString TextView::PlainText(const QMimeData* source)
{
    return HasPlainText(source) ? source->text() : QString();
}

void TextView::DeleteSelection()
{
    if (!HasSelection() || readOnly_ || loading_)
        return;
    ReplaceSelection(QString());
}

QMimeData* TextView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(SelectedText());
    return data;
}

void TextView::insertFromMimeData(const QMimeData* source)
{
    // Plain text only (never HTML, nor the names of copied files); its line breaks become
    // the document's line end, as typed lines do. No text over a selection removes it, as
    // the Edit menu's Paste does; at the caret it changes nothing.
    if (loading_ || readOnly_)
        return;
    const QString text = PlainText(source);
    if (text.isEmpty() && !HasSelection())
        return;
    ReplaceSelection(WithNewLines(text));
}

// ---- layout and scrolling

qsizetype TextView::LayoutPos(const Unit& unit, qsizetype pos) const
{
    qsizetype lp = pos - unit.start;
    const qsizetype at = layout_.PreeditAt();
    if (at >= unit.start && at <= unit.end && pos > at)
        lp += layout_.Preedit().size();
    return lp;
}

TextView::Row TextView::RowOf(qsizetype pos) const
{
    Row r;
    r.cache = &layout_;
    r.unit = layout_.UnitAt(pos);
    r.layout = layout_.Layout(r.unit);
    const QTextLine line = r.layout->lineForTextPosition(int(LayoutPos(r.unit, pos)));
    r.row = line.isValid() ? line.lineNumber() : r.layout->lineCount() - 1;
    return r;
}

void TextView::RowRange(qsizetype pos, qsizetype* start, qsizetype* next) const
{
    Row r = RowOf(Normalized(pos));
    *start = r.Start();
    if (r.row + 1 < r.layout->lineCount()) {
        ++r.row;
        *next = r.Start();
    } else if (r.unit.end < doc_.LineEnd(r.unit.line)) {
        *next = r.unit.end; // the line's next segment
    } else {
        *next = r.unit.line + 1 < doc_.LineCount() ? doc_.LineStart(r.unit.line + 1) : doc_.Length();
    }
}

bool TextView::Step(Row& row, int direction) const
{
    if (direction > 0) {
        if (row.row + 1 < row.layout->lineCount()) {
            ++row.row;
            return true;
        }
        Unit u = row.unit;
        if (!layout_.Next(u))
            return false;
        row.unit = u;
        row.layout = layout_.Layout(u);
        row.row = 0;
        return true;
    }
    if (row.row > 0) {
        --row.row;
        return true;
    }
    Unit u = row.unit;
    if (!layout_.Previous(u))
        return false;
    row.unit = u;
    row.layout = layout_.Layout(u);
    row.row = row.layout->lineCount() - 1;
    return true;
}

int TextView::VisibleRows() const
{
    return std::max(1, int((viewport()->height() - 2 * kMargin) / layout_.RowHeight()));
}

qsizetype TextView::MaxTop() const
{
    if (maxTop_ >= 0)
        return maxTop_;
    Row r = RowOf(doc_.Length());
    for (int i = VisibleRows() - 1; i > 0 && Step(r, -1); --i) {
    }
    maxTop_ = r.Start();
    maxTopUnit_ = r.unit.start;
    return maxTop_;
}

void TextView::SetTop(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, MaxTop());
    const qsizetype top = RowOf(offset).Start();
    if (top != top_) {
        top_ = top;
        shown_ = -1;
        viewport()->update();
    }
    UpdateScrollBar();
}

void TextView::ScrollRows(qsizetype rows)
{
    Row r = RowOf(top_);
    for (; rows > 0 && Step(r, 1); --rows) {
    }
    for (; rows < 0 && Step(r, -1); ++rows) {
    }
    SetTop(r.Start());
}

qsizetype TextView::ShownLength() const
{
    Row r = RowOf(top_);
    for (int i = VisibleRows() - 1; i > 0 && Step(r, 1); --i) {
    }
    return std::max<qsizetype>(1, r.End() - top_);
}

void TextView::UpdateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const qsizetype maxTop = MaxTop();
    constexpr qsizetype kRange = qsizetype(1) << 30;
    scrollScale_ = maxTop > kRange ? double(kRange) / double(maxTop) : 1.0;
    // The page is the text shown, so the thumb is to the trough as the text shown is to the
    // whole text, and dragging it is proportional however long the lines are.
    if (shown_ < 0)
        shown_ = ShownLength();
    const double page = double(shown_) * scrollScale_;
    const int maximum = int(std::llround(double(maxTop) * scrollScale_));
    const int pageStep = std::max(1, int(std::min<double>(INT_MAX / 2, page)));
    const int value = int(std::llround(double(top_) * scrollScale_));
    // A keystroke in a large document changes the range by less than the thumb can show:
    // the bar is left as it is rather than painted again.
    const double unseen = (double(bar->maximum()) + bar->pageStep()) / 4096;
    if (value == bar->value() && std::abs(maximum - bar->maximum()) < unseen &&
        std::abs(pageStep - bar->pageStep()) < unseen)
        return;
    settingScroll_ = true;
    bar->setRange(0, maximum);
    bar->setPageStep(pageStep);
    bar->setSingleStep(std::max(1, int(page / VisibleRows())));
    bar->setValue(value);
    settingScroll_ = false;
}

void TextView::OnScrollAction(int action)
{
    // Steps and pages go by rows, whatever characters they hold.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ScrollRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        ScrollRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollRows(VisibleRows());
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollRows(-VisibleRows());
        break;
    default:
        return;
    }
    verticalScrollBar()->setSliderPosition(int(std::llround(double(top_) * scrollScale_)));
}

void TextView::OnScrollValue(int value)
{
    if (settingScroll_)
        return;
    const qsizetype offset =
        value >= verticalScrollBar()->maximum() ? MaxTop() : qsizetype(std::llround(value / scrollScale_));
    SetTop(offset);
}

void TextView::ApplyFormat()
{
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    const qreal before = layout_.RowHeight();
    const QFont oldFont = layout_.Font();
    const qreal oldWidth = layout_.Width();
    layout_.SetFormat(font(), width, wrap_);
    if (oldFont != layout_.Font() || oldWidth != layout_.Width() || before != layout_.RowHeight()) {
        maxTop_ = -1;
        shown_ = -1;
        top_ = std::min(RowOf(top_).Start(), MaxTop());
    }
}

void TextView::EnsureVisible(qsizetype pos)
{
    const Row target = RowOf(pos);
    if (target.Start() < top_) {
        SetTop(target.Start());
        return;
    }
    Row r = RowOf(top_);
    const int rows = VisibleRows();
    for (int i = 0; i < rows; ++i) {
        if (SameRow(r, target))
            return;
        if (!Step(r, 1))
            return;
    }
    Row t = target;
    for (int i = rows - 1; i > 0 && Step(t, -1); --i) {
    }
    SetTop(t.Start());
}

QRect TextView::PositionRect(qsizetype pos) const
{
    pos = Normalized(pos);
    const Row target = RowOf(pos);
    if (target.Start() < top_)
        return {};
    Row r = RowOf(top_);
    const qreal h = layout_.RowHeight();
    const int rows = VisibleRows() + 1;
    for (int i = 0; i <= rows; ++i) {
        if (SameRow(r, target)) {
            const qreal x = r.layout->lineAt(r.row).cursorToX(int(LayoutPos(r.unit, pos)));
            return QRect(int(kMargin + x), int(kMargin + i * h), 1, int(std::ceil(h)));
        }
        if (!Step(r, 1))
            break;
    }
    return {};
}

qsizetype TextView::PositionAt(const QPoint& point) const
{
    Row r = RowOf(top_);
    const qreal y = point.y() - kMargin;
    const int index = y < 0 ? 0 : int(y / layout_.RowHeight());
    for (int i = 0; i < index && Step(r, 1); ++i) {
    }
    const QTextLine line = r.layout->lineAt(r.row);
    int lp = line.xToCursor(point.x() - kMargin);
    // Right of a wrapped row is its end, not the next row's start.
    if (r.row + 1 < r.layout->lineCount() && lp >= line.textStart() + line.textLength() && lp > line.textStart())
        lp = r.layout->previousCursorPosition(line.textStart() + line.textLength());
    qsizetype pos = r.unit.start + lp;
    const qsizetype at = layout_.PreeditAt();
    if (at >= r.unit.start && at <= r.unit.end && pos > at)
        pos = std::max(at, pos - layout_.Preedit().size());
    return Normalized(pos);
}

void TextView::paintEvent(QPaintEvent* event)
{
    if (loading_)
        return; // the text is being indexed
    QPainter p(viewport());
    const QPalette& pal = palette();
    const qreal h = layout_.RowHeight();
    const qreal bottom = viewport()->height();
    const QRectF clip = event->rect();
    const qsizetype selStart = SelectionStart(), selEnd = SelectionEnd();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    const bool drawCaret = caretShown_ && hasFocus() && !loading_;

    Row r = RowOf(top_);
    qreal y = kMargin;
    for (;;) {
        const qreal unitTop = y - r.row * h;
        QList<QTextLayout::FormatRange> selections;
        const qsizetype a = std::max(selStart, r.unit.start), b = std::min(selEnd, r.unit.end);
        if (a < b) {
            QTextLayout::FormatRange range;
            range.start = int(LayoutPos(r.unit, a));
            range.length = int(LayoutPos(r.unit, b) - range.start);
            range.format = selected;
            selections.append(range);
        }
        if (unitTop > clip.bottom())
            break; // below the part being painted
        const bool inClip = unitTop + r.layout->lineCount() * h >= clip.top();
        p.setPen(pal.color(QPalette::Text));
        // A paragraph scrolled into has rows above the top one: none of them, not even their
        // descenders or selection, shows in the margin.
        const bool cut = inClip && unitTop < kMargin;
        if (cut)
            p.setClipRect(QRectF(0, kMargin, viewport()->width(), bottom - kMargin));
        if (inClip)
            r.layout->draw(&p, QPointF(kMargin, unitTop), selections, clip);
        if (inClip && drawCaret && caret_ >= r.unit.start && caret_ <= r.unit.end && layout_.UnitAt(caret_) == r.unit) {
            int at = int(LayoutPos(r.unit, caret_));
            if (layout_.PreeditAt() == caret_)
                at += preeditCursor_;
            r.layout->drawCursor(&p, QPointF(kMargin, unitTop), at, 1);
        }
        if (cut)
            p.setClipping(false);
        y = unitTop + r.layout->lineCount() * h;
        if (y >= bottom)
            break;
        Unit u = r.unit;
        if (!layout_.Next(u))
            break;
        r.unit = u;
        r.layout = layout_.Layout(u);
        r.row = 0;
    }
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    ApplyFormat();
    maxTop_ = -1;
    shown_ = -1;
    top_ = std::min(top_, MaxTop());
    UpdateScrollBar();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFormat();
        UpdateScrollBar();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// ---- caret movement

qsizetype TextView::CharLeft(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    const qsizetype line = doc_.LineOf(pos);
    if (pos == doc_.LineStart(line))
        return doc_.LineEnd(line - 1);
    const Unit unit = layout_.UnitAt(pos - 1);
    const auto layout = layout_.Layout(unit);
    return unit.start + layout->previousCursorPosition(int(pos - unit.start));
}

qsizetype TextView::CharRight(qsizetype pos) const
{
    const qsizetype n = doc_.Length();
    if (pos >= n)
        return n;
    const qsizetype line = doc_.LineOf(pos);
    if (pos >= doc_.LineEnd(line))
        return line + 1 < doc_.LineCount() ? doc_.LineStart(line + 1) : n;
    const Unit unit = layout_.UnitAt(pos);
    const auto layout = layout_.Layout(unit);
    return unit.start + layout->nextCursorPosition(int(pos - unit.start));
}

qsizetype TextView::WordLeft(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    const qsizetype line = doc_.LineOf(pos);
    const qsizetype ls = doc_.LineStart(line);
    if (pos == ls)
        return doc_.LineEnd(line - 1);
    const qsizetype from = std::max(ls, pos - kWordWindow);
    const QString s = doc_.Mid(from, pos - from);
    qsizetype i = s.size();
    while (i > 0 && IsSpace(s[i - 1].unicode()))
        --i;
    if (i > 0 && IsWordChar(s[i - 1].unicode())) {
        while (i > 0 && IsWordChar(s[i - 1].unicode()))
            --i;
    } else {
        while (i > 0 && !IsWordChar(s[i - 1].unicode()) && !IsSpace(s[i - 1].unicode()))
            --i;
    }
    return Normalized(from + i);
}

qsizetype TextView::WordRight(qsizetype pos) const
{
    const qsizetype n = doc_.Length();
    if (pos >= n)
        return n;
    const qsizetype line = doc_.LineOf(pos);
    const qsizetype le = doc_.LineEnd(line);
    if (pos >= le)
        return line + 1 < doc_.LineCount() ? doc_.LineStart(line + 1) : n;
    const QString s = doc_.Mid(pos, std::min(le, pos + kWordWindow) - pos);
    qsizetype i = 0;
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

void TextView::WordAt(qsizetype pos, qsizetype* start, qsizetype* end) const
{
    const qsizetype line = doc_.LineOf(pos);
    const qsizetype ls = doc_.LineStart(line), le = doc_.LineEnd(line);
    const qsizetype from = std::max(ls, pos - kWordWindow), to = std::min(le, pos + kWordWindow);
    const QString s = doc_.Mid(from, to - from);
    qsizetype i = pos - from;
    if (i >= s.size() && i > 0)
        --i;
    if (s.isEmpty()) {
        *start = *end = pos;
        return;
    }
    auto kind = [&](qsizetype k) { return IsWordChar(CodePointAt(s, k)) ? 1 : IsSpace(CodePointAt(s, k)) ? 2 : 0; };
    const int here = kind(i);
    qsizetype a = i, b = i + 1;
    if (here == 0) {
        // Any other character alone, but whole: an emoji is two units, an accent follows its letter.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
        finder.setPosition(i + 1);
        if (!finder.isAtBoundary())
            b = std::max<qsizetype>(finder.toNextBoundary(), i + 1);
        finder.setPosition(i);
        if (!finder.isAtBoundary())
            a = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    } else {
        while (a > 0 && kind(a - 1) == here)
            --a;
        while (b < s.size() && kind(b) == here)
            ++b;
    }
    *start = from + a;
    *end = from + b;
}

qsizetype TextView::CharacterAt(const QPoint& point) const
{
    // PositionAt gives the nearest caret place: right of a character's middle, that is after it.
    const qsizetype pos = PositionAt(point);
    const QRect r = PositionRect(pos);
    if (pos > 0 && !r.isNull() && point.x() < r.x() && RowOf(pos).Start() < pos)
        return CharLeft(pos);
    return pos;
}

qsizetype TextView::Vertical(qsizetype pos, qsizetype rows)
{
    Row r = RowOf(pos);
    if (goalX_ < 0)
        goalX_ = r.layout->lineAt(r.row).cursorToX(int(LayoutPos(r.unit, pos)));
    qsizetype moved = 0;
    for (; moved < std::abs(rows) && Step(r, rows > 0 ? 1 : -1); ++moved) {
    }
    if (moved == 0)
        return pos;
    const QTextLine line = r.layout->lineAt(r.row);
    int lp = line.xToCursor(goalX_);
    if (r.row + 1 < r.layout->lineCount() && lp >= line.textStart() + line.textLength() && lp > line.textStart())
        lp = r.layout->previousCursorPosition(line.textStart() + line.textLength());
    return Normalized(r.unit.start + lp);
}

qsizetype TextView::RowHome(qsizetype pos) const
{
    return RowOf(pos).Start();
}

qsizetype TextView::RowEnd(qsizetype pos) const
{
    const Row r = RowOf(pos);
    const QTextLine line = r.layout->lineAt(r.row);
    int lp = line.textStart() + line.textLength();
    // A wrapped row ends before the character the next row starts after.
    if (r.row + 1 < r.layout->lineCount() && lp > line.textStart())
        lp = r.layout->previousCursorPosition(lp);
    return r.unit.start + lp;
}

void TextView::Navigate(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    qsizetype pos = caret_;
    bool vertical = false;
    switch (event->key()) {
    case Qt::Key_Left:
        pos = (!shift && !ctrl && HasSelection()) ? SelectionStart() : ctrl ? WordLeft(caret_) : CharLeft(caret_);
        break;
    case Qt::Key_Right:
        pos = (!shift && !ctrl && HasSelection()) ? SelectionEnd() : ctrl ? WordRight(caret_) : CharRight(caret_);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Extending the selection past the first or last row takes it to the very start or end.
        const bool down = event->key() == Qt::Key_Down;
        Row r = RowOf(caret_);
        if (shift && !Step(r, down ? 1 : -1))
            pos = down ? doc_.Length() : 0;
        else
            pos = Vertical(caret_, down ? 1 : -1);
        vertical = true;
        break;
    }
    case Qt::Key_Home:
        pos = ctrl ? 0 : RowHome(caret_);
        break;
    case Qt::Key_End:
        pos = ctrl ? doc_.Length() : RowEnd(caret_);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = event->key() == Qt::Key_PageUp ? -VisibleRows() : VisibleRows();
        pos = Vertical(caret_, rows);
        ScrollRows(rows);
        vertical = true;
        break;
    }
    default:
        return;
    }
    if (!vertical)
        goalX_ = -1;
    Select(shift ? anchor_ : pos, pos);
}

void TextView::DeleteKey(bool backward)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (backward) {
        if (caret_ == 0)
            return;
        const qsizetype line = doc_.LineOf(caret_);
        qsizetype at;
        if (caret_ == doc_.LineStart(line)) {
            at = doc_.LineEnd(line - 1); // the whole break, CR LF included
        } else {
            at = caret_ - 1;
            if (at > 0 && doc_.At(at).isLowSurrogate() && doc_.At(at - 1).isHighSurrogate())
                --at;
        }
        Replace(at, caret_ - at, QString(), EditKind::Backspace);
    } else {
        if (caret_ >= doc_.Length())
            return;
        Replace(caret_, CharRight(caret_) - caret_, QString(), EditKind::Delete);
    }
}

// ---- events

bool TextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the box does not handle are left to the window's shortcuts (Cut, Copy, Paste,
        // Select all, Bold, ... on the menu items), even while the box has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (Classify(key) == KeyAction::Refuse)
            key->ignore();
        else
            key->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TextView::viewportEvent(QEvent* event)
{
    if (loading_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::Wheel:
            event->accept();
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::Paint) {
        const bool done = QAbstractScrollArea::viewportEvent(event);
        PaintOverText();
        return done;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TextView::PaintOverText()
{
    if (loading_ || (!HasSelection() && dropCaret_ < 0))
        return;
    QPainter p(viewport());
    const QPalette& pal = palette();
    const qsizetype selStart = SelectionStart(), selEnd = SelectionEnd();
    const qreal h = layout_.RowHeight();
    Row r = RowOf(top_);
    const int rows = VisibleRows() + 1;
    for (int i = 0; HasSelection() && i <= rows; ++i) {
        // Qt highlights a row's glyphs only: the spaces a row wraps after and the break
        // that ends a line are selected too, and show it (an empty line as a space's width).
        const QTextLine line = r.layout->lineAt(r.row);
        const bool lastRow = r.row + 1 == r.layout->lineCount();
        const qsizetype start = r.unit.start + line.textStart(), end = start + line.textLength();
        const bool breakAfter =
            lastRow && r.unit.end == doc_.LineEnd(r.unit.line) && r.unit.line + 1 < doc_.LineCount();
        const qsizetype reach = breakAfter ? end + 1 : end;
        const qreal y = kMargin + i * h;
        if (selStart < reach && selEnd > start && layout_.PreeditAt() < 0) {
            const qreal glyphs = line.x() + line.naturalTextWidth();
            const qreal from = std::max(glyphs, line.cursorToX(int(std::max(selStart, start) - r.unit.start)));
            qreal to = line.cursorToX(int(std::min(selEnd, end) - r.unit.start));
            if (breakAfter && selEnd > end)
                to = std::max(to, glyphs) + QFontMetricsF(font()).horizontalAdvance(u' ');
            if (to > from)
                p.fillRect(QRectF(kMargin + from, y, to - from, h), pal.brush(QPalette::Highlight));
        }
        if (y + h >= viewport()->height() || !Step(r, 1))
            break;
    }
    if (dropCaret_ >= 0) {
        const QRect caret = PositionRect(dropCaret_);
        if (!caret.isNull())
            p.fillRect(caret.adjusted(0, 0, 1, 0), pal.brush(QPalette::Text));
    }
}

bool TextView::focusNextPrevChild(bool)
{
    return false; // Tab is typed into the text
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    const KeyAction action = Classify(event);
    if (action == KeyAction::Refuse) {
        event->ignore();
        return;
    }
    event->accept();
    if (loading_)
        return;
    ResetBlink();
    const bool editable = !readOnly_;
    switch (action) {
    case KeyAction::Navigate:
        Navigate(event);
        break;
    case KeyAction::Edit:
        if (!editable)
            break;
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
            DeleteKey(event->key() == Qt::Key_Backspace);
        else if (event->key() == Qt::Key_Tab)
            ReplaceSelection(QStringLiteral("\t"), EditKind::Typing);
        else
            ReplaceSelection(event->text(), EditKind::Typing);
        break;
    case KeyAction::Enter:
        if (editable)
            ReplaceSelection(newLine_);
        break;
    case KeyAction::Undo:
        if (editable)
            Undo();
        break;
    case KeyAction::Cut:
        Cut();
        break;
    case KeyAction::Copy:
        Copy();
        break;
    case KeyAction::Paste:
        Paste();
        break;
    case KeyAction::ContextMenu: {
        // At the caret, or in the box's corner while the caret is out of view.
        const QRect caret = PositionRect(caret_);
        const QPoint at = caret.isNull() ? QPoint(kMargin, kMargin) : caret.bottomLeft();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
        break;
    }
    case KeyAction::Refuse:
        break;
    }
}

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
    if (loading_ || readOnly_)
        return;
    ResetBlink();
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        qsizetype from = SelectionStart(), length = SelectionEnd() - from;
        if (length == 0) {
            from = std::clamp<qsizetype>(caret_ + event->replacementStart(), 0, doc_.Length());
            length = std::clamp<qsizetype>(event->replacementLength(), 0, doc_.Length() - from);
        }
        // A committed line break gets the default line end, like a typed Enter. A plain
        // commit (a dead key's character, a composed word) is typing and joins the run.
        const bool typed = event->replacementLength() == 0 && !commit.contains(u'\r') && !commit.contains(u'\n');
        Replace(from, length, WithNewLines(commit), typed ? EditKind::Typing : EditKind::Command);
    }
    QList<QTextLayout::FormatRange> formats;
    preeditCursor_ = event->preeditString().size();
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
            if (f.isValid())
                formats.append({a.start, a.length, f});
        } else if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = a.start;
        }
    }
    layout_.SetPreedit(caret_, event->preeditString(), formats);
    viewport()->update();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = doc_.LineOf(caret_);
    const qsizetype from = std::max(doc_.LineStart(line), caret_ - 512);
    const qsizetype to = std::min(doc_.LineEnd(line), caret_ + 512);
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_ && !loading_;
    case Qt::ImCursorRectangle: {
        const QRect r = PositionRect(caret_);
        return r.isNull() ? QRect() : r.translated(viewport()->pos());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(caret_ - from);
    case Qt::ImAnchorPosition:
        return int(std::clamp(anchor_, from, to) - from);
    case Qt::ImSurroundingText:
        return doc_.Mid(from, to - from);
    case Qt::ImCurrentSelection:
        return doc_.Mid(SelectionStart(), std::min<qsizetype>(SelectionEnd() - SelectionStart(), kAnnounceLimit));
    case Qt::ImTextBeforeCursor:
        return doc_.Mid(from, caret_ - from);
    case Qt::ImTextAfterCursor:
        return doc_.Mid(caret_, to - caret_);
    case Qt::ImAbsolutePosition:
        return qlonglong(caret_);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return readOnly_;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    EndComposition();
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return;
    ResetBlink();
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        // The X11 primary selection goes in where the click is, as plain text.
        if (readOnly_ || loading_ || !QGuiApplication::clipboard()->supportsSelection())
            return;
        const qsizetype pos = PositionAt(point);
        Select(pos, pos);
        Paste(QClipboard::Selection);
        return;
    }
    goalX_ = -1;
    selecting_ = true;
    // A third click soon after a double-click, where it was, selects the line with its break.
    const QStyleHints* hints = QGuiApplication::styleHints();
    if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < hints->mouseDoubleClickInterval() &&
        (point - doubleClickAt_).manhattanLength() <= hints->startDragDistance()) {
        sinceDoubleClick_.invalidate();
        const qsizetype line = doc_.LineOf(PositionAt(point));
        grabStart_ = doc_.LineStart(line);
        grabEnd_ = line + 1 < doc_.LineCount() ? doc_.LineStart(line + 1) : doc_.Length();
        selectBy_ = SelectBy::Lines;
        Select(grabStart_, grabEnd_);
        return;
    }
    // A press places the caret, inside the selection too: a Windows edit box drags nothing.
    selectBy_ = SelectBy::Characters;
    const qsizetype pos = PositionAt(point);
    Select((event->modifiers() & Qt::ShiftModifier) ? anchor_ : pos, pos);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    lastMouse_ = event->position().toPoint();
    if (lastMouse_.y() < 0 || lastMouse_.y() > viewport()->height()) {
        if (!autoScroll_.isActive())
            autoScroll_.start(50, this);
    } else {
        autoScroll_.stop();
    }
    const QPoint inside(lastMouse_.x(), std::clamp(lastMouse_.y(), 0, viewport()->height() - 1));
    ExtendSelection(PositionAt(inside));
}

void TextView::ExtendSelection(qsizetype pos)
{
    // After a double or triple click the selection grows by whole words or lines, and keeps
    // the first one.
    qsizetype start = pos, end = pos;
    switch (selectBy_) {
    case SelectBy::Characters:
        Select(anchor_, pos, false);
        return;
    case SelectBy::Words:
        WordAt(pos, &start, &end);
        break;
    case SelectBy::Lines: {
        const qsizetype line = doc_.LineOf(pos);
        start = doc_.LineStart(line);
        end = line + 1 < doc_.LineCount() ? doc_.LineStart(line + 1) : doc_.Length();
        break;
    }
    }
    if (start < grabStart_)
        Select(grabEnd_, start, false);
    else
        Select(grabStart_, std::max(end, grabEnd_), false);
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
        autoScroll_.stop();
        OfferPrimary();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ResetBlink();
    const QPoint point = event->position().toPoint();
    WordAt(CharacterAt(point), &grabStart_, &grabEnd_);
    selectBy_ = SelectBy::Words;
    selecting_ = true;
    Select(grabStart_, grabEnd_);
    sinceDoubleClick_.start();
    doubleClickAt_ = point;
}

void TextView::EndComposition()
{
    if (layout_.Preedit().isEmpty())
        return;
    // The input method commits what it was composing where it was composing it, before the
    // caret moves; one that does not is told to drop it, as Qt's own text boxes do.
    QGuiApplication::inputMethod()->commit();
    if (layout_.Preedit().isEmpty())
        return;
    layout_.SetPreedit(-1, QString(), {});
    preeditCursor_ = 0;
    QGuiApplication::inputMethod()->reset();
    viewport()->update();
}

void TextView::OfferPrimary()
{
    // On X11 whatever is selected is the primary selection, which a middle click elsewhere
    // pastes. Set once the selection settles, not on every step of a drag.
    if (!selecting_ && HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        primaryTimer_.start(0, this);
}

void TextView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    if (steps != 0)
        ScrollRows(-qsizetype(steps) * QApplication::wheelScrollLines());
    event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (loading_)
        return;
    const bool editable = !readOnly_;
    const bool selected = HasSelection();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const QString& text, const char* name, const QKeySequence& keys, bool enabled, auto slot) {
        QString caption = text;
        if (!keys.isEmpty())
            caption += u'\t' + keys.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(caption, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        return action;
    };
    add(QStringLiteral("&Undo"), "edit-undo", QKeySequence::Undo, editable && CanUndo(), [this] { Undo(); });
    menu->addSeparator();
    add(QStringLiteral("Cu&t"), "edit-cut", QKeySequence::Cut, editable && selected, [this] { Cut(); });
    add(QStringLiteral("&Copy"), "edit-copy", QKeySequence::Copy, selected, [this] { Copy(); });
    add(QStringLiteral("&Paste"), "edit-paste", QKeySequence::Paste,
        editable && !PlainText(QGuiApplication::clipboard()->mimeData()).isEmpty(), [this] { Paste(); });
    add(QStringLiteral("Delete"), "edit-delete", QKeySequence(), editable && selected, [this] { DeleteSelection(); });
    menu->addSeparator();
    // No shortcut shown: Ctrl+A is not the box's (the window's Select all has none either).
    add(QStringLiteral("Select All"), "select-all", QKeySequence(), doc_.Length() > 0,
        [this] { Select(0, doc_.Length()); });
    menu->popup(event->globalPos());
}

void TextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (loading_ || readOnly_ || !Droppable(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (loading_ || readOnly_ || !Droppable(event->mimeData())) {
        event->ignore();
        SetDropCaret(-1);
        return;
    }
    event->acceptProposedAction();
    SetDropCaret(PositionAt(event->position().toPoint()));
}

void TextView::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropCaret(-1);
    QAbstractScrollArea::dragLeaveEvent(event);
}

void TextView::SetDropCaret(qsizetype pos)
{
    if (pos == dropCaret_)
        return;
    const QRect old = dropCaret_ >= 0 ? PositionRect(dropCaret_) : QRect();
    dropCaret_ = pos;
    const QRect now = pos >= 0 ? PositionRect(pos) : QRect();
    viewport()->update(old.adjusted(-2, 0, 2, 0));
    viewport()->update(now.adjusted(-2, 0, 2, 0));
}

void TextView::dropEvent(QDropEvent* event)
{
    SetDropCaret(-1);
    if (loading_ || readOnly_ || !Droppable(event->mimeData())) {
        event->ignore();
        return;
    }
    const qsizetype pos = PositionAt(event->position().toPoint());
    Select(pos, pos);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
    setFocus();
}

void TextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    ResetBlink();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void TextView::ResetBlink()
{
    sinceInput_.restart();
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        if (sinceInput_.elapsed() > kBlinkIdleMs) {
            blink_.stop();
            caretShown_ = true;
        } else {
            caretShown_ = !caretShown_;
        }
        const QRect r = PositionRect(caret_);
        viewport()->update(r.isNull() ? viewport()->rect() : r.adjusted(-2, 0, 2, 0));
    } else if (event->timerId() == autoScroll_.timerId()) {
        ScrollRows(lastMouse_.y() < 0 ? -1 : 1);
        const QPoint inside(lastMouse_.x(), std::clamp(lastMouse_.y(), 0, viewport()->height() - 1));
        ExtendSelection(PositionAt(inside));
    } else if (event->timerId() == primaryTimer_.timerId()) {
        primaryTimer_.stop();
        if (HasSelection())
            QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace quillet::textbox
