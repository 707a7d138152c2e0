#include "textbox/TextView.h"

#include "textbox/TextAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextCharFormat>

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

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || (c.isSpace() && c != u'\r' && c != u'\n');
}

// What the box does with a key: a Windows multi-line edit box's keys and no others.
enum class KeyAction { Refuse, Navigate, Edit, Enter, Undo, Cut, Copy, Paste };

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
    return unit.start + layout->lineAt(row).textStart();
}

qsizetype TextView::Row::End() const
{
    const QTextLine line = layout->lineAt(row);
    return unit.start + line.textStart() + line.textLength();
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

void TextView::Select(qsizetype anchor, qsizetype caret, bool ensureVisible)
{
    anchor = Normalized(anchor);
    caret = Normalized(caret);
    // Typing or deleting after the caret was placed is a step of its own.
    if (undo_)
        undo_->open = false;
    const bool moved = anchor != anchor_ || caret != caret_;
    const bool hadSelection = HasSelection();
    anchor_ = anchor;
    caret_ = caret;
    if (moved) {
        viewport()->update();
        CaretMoved();
        if (QAccessible::isActive() && (hadSelection || HasSelection())) {
            QAccessibleTextSelectionEvent event(this, int(std::min<qsizetype>(SelectionStart(), INT_MAX)),
                                                int(std::min<qsizetype>(SelectionEnd(), INT_MAX)));
            event.setCursorPosition(int(std::min<qsizetype>(caret_, INT_MAX)));
            QAccessible::updateAccessibility(&event);
        }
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
    at = std::clamp<qsizetype>(at, 0, doc_.Length());
    length = std::clamp<qsizetype>(length, 0, doc_.Length() - at);
    if (length == 0 && text.isEmpty())
        return;
    const QString removedText = QAccessible::isActive() && length <= kAnnounceLimit ? doc_.Mid(at, length) : QString();
    if (wrap_ != QTextOption::WrapAnywhere && HasLongUnbrokenRun(text)) {
        wrap_ = QTextOption::WrapAnywhere;
        ApplyFormat();
    }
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
    Announce(this, at, removedText, length, text, text.size());
    if (moveCaret) {
        goalX_ = -1;
        CaretMoved();
        EnsureVisible(caret_);
    }
    Q_EMIT Edited();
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
    top_ = RowOf(top).Start();
    top_ = std::min(top_, MaxTop());
    UpdateScrollBar();
    viewport()->update();
}

void TextView::Undo()
{
    if (loading_ || !undo_)
        return;
    PieceTable::Edit& edit = undo_->edit;
    const qsizetype at = edit.at, removed = edit.insertedLength;
    const QString removedText =
        QAccessible::isActive() && removed <= kAnnounceLimit ? doc_.Mid(at, removed) : QString();
    doc_.Revert(edit);
    // An edit after an undo or a redo is a step of its own.
    undo_->open = false;
    const qsizetype added = edit.insertedLength;
    caret_ = anchor_ = Normalized(at + added);
    Changed(at, removed, removedText, added);
    Announce(this, at, removedText, removed,
             QAccessible::isActive() && added <= kAnnounceLimit ? doc_.Mid(at, added) : QString(), added);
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

void TextView::Paste()
{
    if (readOnly_ || loading_)
        return;
    insertFromMimeData(QGuiApplication::clipboard()->mimeData());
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
    // Plain text only (never HTML from a drop or paste); its line breaks become the
    // document's line end, as typed lines do.
    if (loading_ || readOnly_ || !source || !source->hasText())
        return;
    const QString text = source->text();
    if (text.isEmpty())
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
    r.unit = layout_.UnitAt(pos);
    r.layout = layout_.Layout(r.unit);
    const QTextLine line = r.layout->lineForTextPosition(int(LayoutPos(r.unit, pos)));
    r.row = line.isValid() ? line.lineNumber() : r.layout->lineCount() - 1;
    return r;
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

void TextView::UpdateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const qsizetype maxTop = MaxTop();
    constexpr qsizetype kRange = qsizetype(1) << 30;
    scrollScale_ = maxTop > kRange ? double(kRange) / double(maxTop) : 1.0;
    const qsizetype lines = doc_.LineCount();
    const double perRow = std::max<double>(1, double(doc_.Length()) / double(lines));
    settingScroll_ = true;
    bar->setRange(0, int(std::llround(double(maxTop) * scrollScale_)));
    bar->setPageStep(std::max(1, int(std::min<double>(INT_MAX / 2, perRow * VisibleRows() * scrollScale_))));
    bar->setSingleStep(std::max(1, int(perRow * scrollScale_)));
    bar->setValue(int(std::llround(double(top_) * scrollScale_)));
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
        p.setPen(pal.color(QPalette::Text));
        r.layout->draw(&p, QPointF(kMargin, unitTop), selections, clip);
        if (drawCaret && caret_ >= r.unit.start && caret_ <= r.unit.end && layout_.UnitAt(caret_) == r.unit) {
            int at = int(LayoutPos(r.unit, caret_));
            if (layout_.PreeditAt() == caret_)
                at += preeditCursor_;
            r.layout->drawCursor(&p, QPointF(kMargin, unitTop), at, 1);
        }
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
    while (i > 0 && IsSpace(s[i - 1]))
        --i;
    if (i > 0 && IsWordChar(s[i - 1])) {
        while (i > 0 && IsWordChar(s[i - 1]))
            --i;
    } else {
        while (i > 0 && !IsWordChar(s[i - 1]) && !IsSpace(s[i - 1]))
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
    if (IsWordChar(s[0])) {
        while (i < s.size() && IsWordChar(s[i]))
            ++i;
    } else {
        while (i < s.size() && !IsWordChar(s[i]) && !IsSpace(s[i]))
            ++i;
    }
    while (i < s.size() && IsSpace(s[i]))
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
    auto same = [&](QChar c) {
        if (IsWordChar(s[i]))
            return IsWordChar(c);
        if (IsSpace(s[i]))
            return IsSpace(c);
        return false;
    };
    qsizetype a = i, b = i + 1;
    while (a > 0 && same(s[a - 1]))
        --a;
    while (b < s.size() && same(s[b]))
        ++b;
    *start = from + a;
    *end = from + b;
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
    return QAbstractScrollArea::viewportEvent(event);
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
        // A committed line break gets the default line end, like a typed Enter.
        Replace(from, length, WithNewLines(commit), EditKind::Command);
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
    if (event->button() != Qt::LeftButton)
        return;
    ResetBlink();
    // A press places the caret, inside the selection too: a Windows edit box drags nothing.
    const qsizetype pos = PositionAt(event->position().toPoint());
    goalX_ = -1;
    Select((event->modifiers() & Qt::ShiftModifier) ? anchor_ : pos, pos);
    selecting_ = true;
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
    Select(anchor_, PositionAt(inside), false);
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
        autoScroll_.stop();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ResetBlink();
    qsizetype start, end;
    WordAt(PositionAt(event->position().toPoint()), &start, &end);
    Select(start, end);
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
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    add(QStringLiteral("&Paste"), "edit-paste", QKeySequence::Paste, editable && clip && clip->hasText(),
        [this] { Paste(); });
    add(QStringLiteral("Delete"), "edit-delete", QKeySequence(), editable && selected, [this] { DeleteSelection(); });
    menu->addSeparator();
    add(QStringLiteral("Select All"), "select-all", QKeySequence::SelectAll, doc_.Length() > 0,
        [this] { Select(0, doc_.Length()); });
    menu->popup(event->globalPos());
}

void TextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (loading_ || readOnly_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (loading_ || readOnly_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TextView::dropEvent(QDropEvent* event)
{
    if (loading_ || readOnly_ || !event->mimeData()->hasText()) {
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
        Select(anchor_, PositionAt(inside), false);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace quillet::textbox
