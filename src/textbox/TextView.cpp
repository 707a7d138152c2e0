#include "textbox/TextView.h"

#include "textbox/CaretMoves.h"
#include "textbox/EditKeys.h"
#include "textbox/TextAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextCharFormat>
#include <QUrl>

#include <algorithm>

namespace quillet::textbox {

namespace {

// The caret stops blinking after this long without input, so an idle window costs nothing.
constexpr qint64 kBlinkIdleMs = 10000;
// Screen readers are told the text of an edit up to this size, and that the text changed
// beyond it.
constexpr qsizetype kAnnounceLimit = 64 * 1024;
// How long after a composition ends a second commit of its text is taken for an echo.
constexpr int kEchoMs = 1000;
// Characters indexed between two progress calls of a load.
constexpr qsizetype kLoadChunk = qsizetype(1) << 20;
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
    // One local file among the URLs is enough to refuse the drag. An empty list passes, so
    // ordinary dragged text is accepted, and so is a web link that comes with plain text.
    const QList<QUrl> urls = source->urls();
    return std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// Picks the one event that fits the edit: update when text was both removed and inserted, else
// insert or remove, and nothing when both lengths are 0. The lengths are passed apart from the
// strings because the caller leaves a string empty when it is over the limit; the length then
// leads to the general event, which carries no text.
void Announce(QObject* object, qsizetype at, const QString& removed, qsizetype removedLength, const QString& inserted,
              qsizetype insertedLength)
{
    if (!QAccessible::isActive())
        return;
    // The accessibility interface counts in int, so larger offsets are held at INT_MAX instead of
    // wrapping to negative ones.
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

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_doc(m_session.Document())
    , m_rows(m_session, *this)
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
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { m_rows.OnScrollAction(action); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { m_rows.OnScrollValue(value); });
    m_sinceInput.start();
    // Every change of the text is told once, and each part of the view follows it in turn:
    // the laid-out units, the rows and scroll bar, screen readers, the caret; then the box's
    // own subscribers.
    m_session.SetRemovedTextWanted(
        [](qsizetype length) { return QAccessible::isActive() && length <= kAnnounceLimit; });
    connect(&m_session, &EditSession::Edited, this,
            [this](qsizetype at, qsizetype removed, qsizetype added) { m_rows.Edited(at, removed, added); });
    connect(&m_session, &EditSession::Edited, this, &TextView::AnnounceEdit);
    connect(&m_session, &EditSession::Edited, this, &TextView::CaretEdited);
    connect(&m_session, &EditSession::Edited, this, &TextView::Edited);
    m_rows.FontChanged();
}

TextView::~TextView() = default;

// Repainting, the primary selection and the announcements depend on Place returning true, but
// scrolling does not: selecting the same place again still brings a caret that was scrolled away
// back into view.
void TextView::Select(qsizetype anchor, qsizetype caret, bool ensureVisible)
{
    // Read before Place, so that dropping a selection is announced as well as making one.
    const bool hadSelection = HasSelection();
    if (m_session.Place(anchor, caret)) {
        viewport()->update();
        OfferPrimary();
        CaretMoved();
        if (hadSelection || HasSelection())
            AnnounceSelection();
    }
    if (ensureVisible)
        EnsureVisible(Caret());
}

void TextView::CaretMoved()
{
    // A caret that has just moved is drawn at once, even if the blink had it hidden.
    m_caretShown = true;
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(std::min<qsizetype>(Caret(), INT_MAX)));
        QAccessible::updateAccessibility(&event);
    }
}

void TextView::AnnounceSelection()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextSelectionEvent event(this, int(std::min<qsizetype>(SelectionStart(), INT_MAX)),
                                        int(std::min<qsizetype>(SelectionEnd(), INT_MAX)));
    event.setCursorPosition(int(std::min<qsizetype>(Caret(), INT_MAX)));
    QAccessible::updateAccessibility(&event);
}

// Runs after the edit, so the inserted text can be read back from the document when the session
// does not hold it. Text over the limit is not fetched at all, since Announce would not send it.
void TextView::AnnounceEdit(qsizetype at, qsizetype removed, qsizetype added)
{
    if (!QAccessible::isActive())
        return;
    const QString* inserted = m_session.InsertedText();
    const QString text = added > kAnnounceLimit ? QString() : inserted ? *inserted : m_doc.Mid(at, added);
    Announce(this, at, m_session.RemovedText(), removed, text, added);
    // A selection that the edit removed or moved is a change of the selection too.
    const qsizetype start = m_session.SelectionStartBefore(), end = m_session.SelectionEndBefore();
    // Compares the selection before the edit with the one after it. A mere caret (start equal to
    // end) is skipped here, as CaretMoved reports it.
    if (start != end && (SelectionStart() != start || SelectionEnd() != end))
        AnnounceSelection();
}

void TextView::CaretEdited()
{
    if (!m_session.CaretPlaced())
        return;
    m_goalX = -1;
    CaretMoved();
    if (!IsAssignment())
        m_rows.EnsureVisible(Caret());
}

void TextView::Assign(const StoredText& text, const std::function<void(int)>& progress)
{
    const bool wasReadOnly = m_readOnly;
    if (progress)
        m_readOnly = true;
    m_rows.Forget();
    LongRunScan runs;
    qsizetype scanned = 0;
    const auto indexed = [&](qsizetype done, qsizetype total) {
        if (!runs.Found())
            runs.Scan(text.Span().mid(scanned, done - scanned));
        scanned = done;
        if (progress)
            progress(int(done * 1000 / total));
    };
    const auto settled = [&] {
        if (!runs.Found())
            runs.Scan(text.Span().mid(scanned, text.size() - scanned));
        m_rows.Settle(runs.Found());
        m_goalX = -1;
        viewport()->update();
        if (progress)
            progress(1000); // still taking no input
        m_readOnly = wasReadOnly;
    };
    // One change for screen readers, however long the text.
    m_session.Assign(text, indexed, kLoadChunk, settled);
    Q_EMIT Changed();
}

// Turns every CR LF, lone CR and lone LF into m_newLine. With LF as the new line, "a", CR LF, "b",
// CR, "c" becomes "a", LF, "b", LF, "c".
QString TextView::WithNewLines(QStringView text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // Steps over the LF of a pair, which would otherwise add a second line break.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += m_newLine;
        } else if (c == u'\n') {
            out += m_newLine;
        } else {
            out += c;
        }
    }
    return out;
}

// Stops the user's edits, not the program's: the key, paste, drop and input method handlers test
// the flag, while Replace and Assign go ahead without it. Input methods are switched off along
// with it, so that no composition starts in a box that would refuse the result.
void TextView::setReadOnly(bool on)
{
    m_readOnly = on;
    setAttribute(Qt::WA_InputMethodEnabled, !on);
}

void TextView::Replace(qsizetype at, qsizetype length, const QString& text, EditKind kind, bool moveCaret)
{
    if (!m_session.Admit(at, length, text))
        return;
    m_rows.WillInsert(text);
    m_rows.BeginEdit(at, !HasSelection() && (Caret() == at || Caret() == at + length));
    m_session.Apply(at, length, text, kind, moveCaret);
    m_rows.EndEdit();
    Q_EMIT Changed();
}

// With nothing selected the length is 0, and the text goes in at the caret.
void TextView::ReplaceSelection(const QString& text, EditKind kind)
{
    Replace(SelectionStart(), SelectionEnd() - SelectionStart(), text, kind, true);
}

void TextView::Undo()
{
    if (m_session.Undo())
        Q_EMIT Changed();
}

// Returns early without a selection, so the clipboard keeps what it had.
void TextView::Copy() const
{
    if (!HasSelection())
        return;
    QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void TextView::Cut()
{
    if (!HasSelection() || m_readOnly || IsLoading())
        return;
    // Has to come first: Copy reads the selection that the next call removes.
    Copy();
    DeleteSelection();
}

void TextView::Paste(QClipboard::Mode mode)
{
    if (m_readOnly || IsLoading())
        return;
    insertFromMimeData(QGuiApplication::clipboard()->mimeData(mode));
}

// Also takes a null source and gives an empty string for it.
QString TextView::PlainText(const QMimeData* source)
{
    return HasPlainText(source) ? source->text() : QString();
}

void TextView::DeleteSelection()
{
    if (!HasSelection() || m_readOnly || IsLoading())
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
    if (IsLoading() || m_readOnly)
        return;
    const QString text = PlainText(source);
    if (text.isEmpty() && !HasSelection())
        return;
    ReplaceSelection(WithNewLines(text));
}

void TextView::paintEvent(QPaintEvent* event)
{
    if (IsLoading())
        return; // the text is being indexed
    QPainter p(viewport());
    const QPalette& pal = palette();
    const qreal h = m_rows.RowHeight();
    const qreal bottom = viewport()->height();
    const QRectF clip = event->rect();
    const qsizetype selStart = SelectionStart(), selEnd = SelectionEnd();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    const bool drawCaret = m_caretShown && hasFocus() && !IsLoading();

    ViewRow r = m_rows.RowOf(m_rows.Top());
    qreal y = kMargin;
    for (;;) {
        const qreal unitTop = y - r.row * h;
        QList<QTextLayout::FormatRange> selections;
        const qsizetype a = std::max(selStart, r.unit.start), b = std::min(selEnd, r.unit.end);
        if (a < b) {
            QTextLayout::FormatRange range;
            range.start = int(r.LayoutPos(a));
            range.length = int(r.LayoutPos(b) - range.start);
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
        if (inClip && drawCaret && Caret() >= r.unit.start && Caret() <= r.unit.end &&
            m_rows.UnitAt(Caret()) == r.unit) {
            int at = int(r.LayoutPos(Caret()));
            if (m_rows.PreeditAt() == Caret())
                at += m_preeditCursor;
            r.layout->drawCursor(&p, QPointF(kMargin, unitTop), at, 1);
        }
        if (cut)
            p.setClipping(false);
        y = unitTop + r.layout->lineCount() * h;
        if (y >= bottom || !m_rows.NextUnit(r))
            break;
    }
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_rows.Resized();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_rows.FontChanged();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// ---- events

bool TextView::event(QEvent* event)
{
    // An accepted ShortcutOverride makes Qt deliver the key as a normal press instead of firing a
    // shortcut. ClassifyKey decides both here and in keyPressEvent, which keeps the two in
    // agreement.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the box does not handle are left to the window's shortcuts (Cut, Copy, Paste,
        // Select all, Bold, ... on the menu items), even while the box has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (ClassifyKey(key) == KeyAction::Refuse)
            key->ignore();
        else
            key->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// During a load, input is accepted and dropped here. Ignoring it instead would pass it on to the
// parent widget, where a wheel turn could scroll something else.
bool TextView::viewportEvent(QEvent* event)
{
    if (IsLoading()) {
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
        // Painted only after the base class has finished paintEvent, since a second painter must
        // not be active on the viewport at the same time.
        PaintOverText();
        return done;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TextView::PaintOverText()
{
    if (IsLoading() || (!HasSelection() && m_dropCaret < 0))
        return;
    QPainter p(viewport());
    const QPalette& pal = palette();
    const qsizetype selStart = SelectionStart(), selEnd = SelectionEnd();
    const qreal h = m_rows.RowHeight();
    ViewRow r = m_rows.RowOf(m_rows.Top());
    const int rows = VisibleRows() + 1;
    for (int i = 0; HasSelection() && i <= rows; ++i) {
        // Qt highlights a row's glyphs only: the spaces a row wraps after and the break
        // that ends a line are selected too, and show it (an empty line as a space's width).
        const QTextLine line = r.layout->lineAt(r.row);
        const bool lastRow = r.row + 1 == r.layout->lineCount();
        const qsizetype start = r.unit.start + line.textStart(), end = start + line.textLength();
        const bool breakAfter =
            lastRow && r.unit.end == m_doc.LineEnd(r.unit.line) && r.unit.line + 1 < m_doc.LineCount();
        const qsizetype reach = breakAfter ? end + 1 : end;
        const qreal y = kMargin + i * h;
        if (selStart < reach && selEnd > start && m_rows.PreeditAt() < 0) {
            const qreal glyphs = line.x() + line.naturalTextWidth();
            const qreal from = std::max(glyphs, line.cursorToX(int(std::max(selStart, start) - r.unit.start)));
            qreal to = line.cursorToX(int(std::min(selEnd, end) - r.unit.start));
            if (breakAfter && selEnd > end)
                to = std::max(to, glyphs) + QFontMetricsF(font()).horizontalAdvance(u' ');
            if (to > from)
                p.fillRect(QRectF(kMargin + from, y, to - from, h), pal.brush(QPalette::Highlight));
        }
        if (y + h >= viewport()->height() || !m_rows.Step(r, 1))
            break;
    }
    if (m_dropCaret >= 0) {
        const QRect caret = PositionRect(m_dropCaret);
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
    m_echo.clear(); // a key is new input: an input method's next commit is typing
    const KeyAction action = ClassifyKey(event);
    if (action == KeyAction::Refuse) {
        event->ignore();
        return;
    }
    event->accept();
    if (IsLoading())
        return;
    ResetBlink();
    const bool editable = !m_readOnly;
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
            ReplaceSelection(m_newLine);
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
        const QRect caret = PositionRect(Caret());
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
    if (IsLoading() || m_readOnly)
        return;
    ResetBlink();
    const QString commit = event->commitString();
    // Told to commit what it composed, an input method that then resets (ibus) may commit it a
    // second time a moment later, where the click that ended the composition put the caret.
    // An event that only hides the composition (as ibus sends before such a commit) leaves
    // the echo awaited.
    if (!m_echo.isEmpty() && (!commit.isEmpty() || !event->preeditString().isEmpty() || event->replacementLength())) {
        const bool echo = commit == m_echo && event->preeditString().isEmpty() && event->replacementLength() == 0;
        m_echo.clear();
        m_echoTimer.stop();
        if (echo)
            return;
    }
    if (m_ending && !commit.isEmpty())
        m_endCommit += commit;
    // Offsets of a selection the input method asks for count from the start of the text it was
    // given (inputMethodQuery's surrounding text).
    const qsizetype surrounding = SurroundingStart();
    // The composed text is no part of the text: it goes before the commit is applied, so that
    // the rows and the top offset are found again without it.
    m_rows.SetPreedit(-1, QString(), {});
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        qsizetype from = SelectionStart(), length = SelectionEnd() - from;
        if (length == 0) {
            from = std::clamp<qsizetype>(Caret() + event->replacementStart(), 0, m_doc.Length());
            length = std::clamp<qsizetype>(event->replacementLength(), 0, m_doc.Length() - from);
        }
        // A committed line break gets the default line end, like a typed Enter. A plain
        // commit (a dead key's character, a composed word) is typing and joins the run.
        const bool typed = event->replacementLength() == 0 && !commit.contains(u'\r') && !commit.contains(u'\n');
        Replace(from, length, WithNewLines(commit), typed ? EditKind::Typing : EditKind::Command);
    }
    QList<QTextLayout::FormatRange> formats;
    m_preeditCursor = event->preeditString().size();
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
            if (f.isValid())
                formats.append({a.start, a.length, f});
        } else if (a.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = a.start;
        } else if (a.type == QInputMethodEvent::Selection) {
            // A selection in the text around the caret (a reconversion, a deleted word).
            const qsizetype anchor = surrounding + a.start;
            Select(anchor, anchor + a.length);
        }
    }
    m_preeditCursor = std::clamp<int>(m_preeditCursor, 0, int(event->preeditString().size()));
    m_rows.SetPreedit(Caret(), event->preeditString(), formats);
    viewport()->update();
}

qsizetype TextView::SurroundingStart() const
{
    return std::max(m_doc.LineStart(m_doc.LineOf(Caret())), Caret() - 512);
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = m_doc.LineOf(Caret());
    const qsizetype from = SurroundingStart();
    const qsizetype to = std::min(m_doc.LineEnd(line), Caret() + 512);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly && !IsLoading();
    case Qt::ImCursorRectangle: {
        const QRect r = PositionRect(Caret());
        return r.isNull() ? QRect() : r.translated(viewport()->pos());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(Caret() - from);
    case Qt::ImAnchorPosition:
        return int(std::clamp(Anchor(), from, to) - from);
    case Qt::ImSurroundingText:
        return m_doc.Mid(from, to - from);
    case Qt::ImCurrentSelection:
        return m_doc.Mid(SelectionStart(), std::min<qsizetype>(SelectionEnd() - SelectionStart(), kAnnounceLimit));
    case Qt::ImTextBeforeCursor:
        return m_doc.Mid(from, Caret() - from);
    case Qt::ImTextAfterCursor:
        return m_doc.Mid(Caret(), to - Caret());
    case Qt::ImAbsolutePosition:
        return qlonglong(Caret());
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return m_readOnly;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TextView::EndComposition()
{
    if (m_rows.Preedit().isEmpty())
        return;
    // The input method commits what it was composing where it was composing it, before the
    // caret moves; one that does not is told to drop it, as Qt's own text boxes do.
    m_ending = true;
    m_endCommit.clear();
    QGuiApplication::inputMethod()->commit();
    m_ending = false;
    if (!m_endCommit.isEmpty()) {
        // What it committed it may commit again once it has reset (ibus does): that copy is
        // dropped if it comes before anything else does.
        m_echo = m_endCommit;
        m_echoTimer.start(kEchoMs, this);
    }
    if (m_rows.Preedit().isEmpty())
        return;
    m_rows.SetPreedit(-1, QString(), {});
    m_preeditCursor = 0;
    QGuiApplication::inputMethod()->reset();
    viewport()->update();
}

void TextView::OfferPrimary()
{
    // On X11 whatever is selected is the primary selection, which a middle click elsewhere
    // pastes. Set once the selection settles, not on every step of a drag.
    if (!m_selecting && HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        m_primaryTimer.start(0, this);
}

void TextView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        m_rows.ScrollRows(-qsizetype(steps) * QApplication::wheelScrollLines());
    event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (IsLoading())
        return;
    const bool editable = !m_readOnly;
    const bool selected = HasSelection();
    // On the heap, since popup returns at once and the menu outlives this call; it deletes itself
    // on closing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The keys are only text after a tab in the caption. They are not registered as shortcuts, so
    // they do not clash with those of the window.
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
    add(QStringLiteral("Select All"), "select-all", QKeySequence(), m_doc.Length() > 0,
        [this] { Select(0, m_doc.Length()); });
    menu->popup(event->globalPos());
}

void TextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsLoading() || m_readOnly || !Droppable(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsLoading() || m_readOnly || !Droppable(event->mimeData())) {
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

// Moves the drop mark, with -1 for none, and repaints just its old and new places. The extra 2
// pixels on each side cover the wider line PaintOverText draws. A place out of view gives an empty
// rectangle, which repaints nothing.
void TextView::SetDropCaret(qsizetype pos)
{
    if (pos == m_dropCaret)
        return;
    const QRect old = m_dropCaret >= 0 ? PositionRect(m_dropCaret) : QRect();
    m_dropCaret = pos;
    const QRect now = pos >= 0 ? PositionRect(pos) : QRect();
    viewport()->update(old.adjusted(-2, 0, 2, 0));
    viewport()->update(now.adjusted(-2, 0, 2, 0));
}

void TextView::dropEvent(QDropEvent* event)
{
    SetDropCaret(-1);
    if (IsLoading() || m_readOnly || !Droppable(event->mimeData())) {
        event->ignore();
        return;
    }
    const qsizetype pos = PositionAt(event->position().toPoint());
    // Drops any selection first, so that the text is inserted at the drop point and replaces
    // nothing.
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
    m_blink.stop();
    // paintEvent draws the caret only with the focus, so this repaint takes it away.
    viewport()->update();
}

// Called on input and on gaining the focus: shows the caret and starts its cycle afresh. The flash
// time covers one showing and one hiding, so the timer runs at half of it; 0 or less means a caret
// that does not blink.
void TextView::ResetBlink()
{
    m_sinceInput.restart();
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blink.timerId()) {
        if (m_sinceInput.elapsed() > kBlinkIdleMs) {
            m_blink.stop();
            m_caretShown = true;
        } else {
            m_caretShown = !m_caretShown;
        }
        const QRect r = PositionRect(Caret());
        viewport()->update(r.isNull() ? viewport()->rect() : r.adjusted(-2, 0, 2, 0));
    } else if (event->timerId() == m_autoScroll.timerId()) {
        m_rows.ScrollRows(m_lastMouse.y() < 0 ? -1 : 1);
        const QPoint inside(m_lastMouse.x(), std::clamp(m_lastMouse.y(), 0, viewport()->height() - 1));
        ExtendSelection(PositionAt(inside));
    } else if (event->timerId() == m_echoTimer.timerId()) {
        m_echoTimer.stop();
        m_echo.clear();
    } else if (event->timerId() == m_primaryTimer.timerId()) {
        m_primaryTimer.stop();
        if (HasSelection())
            QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace quillet::textbox
