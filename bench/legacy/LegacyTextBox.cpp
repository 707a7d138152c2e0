#include "legacy/LegacyTextBox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstring>

namespace quillet::legacy {

namespace {

// How QTextDocument stores text: one block per line, each block break a single separator,
// whatever character made it. QTextCursor::insertText breaks a block at CR LF, LF, CR,
// U+2029 and the two frame markers U+FDD0/U+FDD1; everything else (NUL, no-break space,
// U+2028, ...) stays inside the block as it is. So the exact text is the blocks' raw text
// plus, for every block break, which of these six it was.
enum class Term : quint8 { CrLf, Lf, Cr, ParaSep, FrameStart, FrameEnd };
constexpr int kTermKinds = 6;

// Where a block break's kind is kept: in the format of the block after the break. Measured on
// Qt 6.4: a split (insertBlock) leaves the old block node with the first half and gives the
// new node the format passed in; a join removes the second node; the undo stack restores the
// format of every block it brings back. So a block's format records "the break before this
// block" through edits, undo and redo, with one exception that Impl::Remove() repairs. The
// first block's format means nothing.
constexpr int kTermProperty = QTextFormat::UserProperty + 0x7151;

int TermLength(Term t)
{
    return t == Term::CrLf ? 2 : 1;
}

char16_t TermChar(Term t)
{
    switch (t) {
    case Term::Lf:
        return u'\n';
    case Term::Cr:
        return u'\r';
    case Term::ParaSep:
        return 0x2029;
    case Term::FrameStart:
        return 0xFDD0;
    case Term::FrameEnd:
        return 0xFDD1;
    case Term::CrLf:
        break;
    }
    return u'\n';
}

Term TermOf(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::Lf:
        return Term::Lf;
    case LineEnd::Cr:
        return Term::Cr;
    case LineEnd::CrLf:
    case LineEnd::None:
        break;
    }
    return Term::CrLf;
}

// The separator starting at text[i], if any, and its length.
bool SeparatorAt(const char16_t* p, qsizetype n, qsizetype i, Term* term, int* length)
{
    *length = 1;
    switch (p[i]) {
    case u'\r':
        if (i + 1 < n && p[i + 1] == u'\n') {
            *term = Term::CrLf;
            *length = 2;
        } else {
            *term = Term::Cr;
        }
        return true;
    case u'\n':
        *term = Term::Lf;
        return true;
    case 0x2029:
        *term = Term::ParaSep;
        return true;
    case 0xFDD0:
        *term = Term::FrameStart;
        return true;
    case 0xFDD1:
        *term = Term::FrameEnd;
        return true;
    default:
        return false;
    }
}

bool FirstTerm(QStringView text, Term* term)
{
    const char16_t* p = text.utf16();
    int length;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (SeparatorAt(p, text.size(), i, term, &length))
            return true;
    }
    return false;
}

bool ContainsSeparator(QStringView text)
{
    Term term;
    return FirstTerm(text, &term);
}

// Counts of the blocks that carry a TermData, per kind; shared by the data objects, which
// may outlive the text box (the document goes after it), hence the reference count.
struct TermCounters {
    int refs = 1;
    qsizetype marked[kTermKinds] = {};
    qsizetype total = 0;
    void Release()
    {
        if (--refs == 0)
            delete this;
    }
};

// A cache of a block's break kind, attached only where it differs from the document's most
// common kind, so that a uniform document carries none. Its constructor and destructor keep
// the counts that make Length() constant-time: QTextDocument deletes a block's user data
// with the block, so removals are counted without our seeing them.
class TermData final : public QTextBlockUserData {
public:
    TermData(TermCounters* counters, Term term)
        : counters_(counters)
        , term_(term)
    {
        ++counters_->refs;
        ++counters_->marked[int(term_)];
        ++counters_->total;
    }
    ~TermData() override
    {
        --counters_->marked[int(term_)];
        --counters_->total;
        counters_->Release();
    }
    Term term() const { return term_; }

private:
    TermCounters* counters_;
    Term term_;
};

QColor FromWindowsColour(quint32 colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// What the box does with a key: a Windows multi-line edit box's keys and no others.
enum class KeyAction { Refuse, Pass, Enter, Undo, Cut, Copy, Paste };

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
        return (mods & ~shiftCtrl) ? KeyAction::Refuse : KeyAction::Pass;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return (mods == Qt::NoModifier || mods == Qt::ShiftModifier) ? KeyAction::Pass : KeyAction::Refuse;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier)
            return KeyAction::Pass;
        return mods == Qt::ShiftModifier ? KeyAction::Cut : KeyAction::Refuse;
    case Qt::Key_Insert:
        if (mods == Qt::ControlModifier)
            return KeyAction::Copy;
        return mods == Qt::ShiftModifier ? KeyAction::Paste : KeyAction::Refuse;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (mods & ~shiftCtrl) ? KeyAction::Refuse : KeyAction::Enter;
    case Qt::Key_Tab:
        return mods == Qt::NoModifier ? KeyAction::Pass : KeyAction::Refuse;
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
        return KeyAction::Pass;
    return KeyAction::Refuse;
}

} // namespace

struct LegacyTextBox::Impl {
    explicit Impl(LegacyTextBox* box)
        : q(box)
        , doc(box->document())
    {
        for (int t = 1; t < kTermKinds; ++t)
            formats[t].setProperty(kTermProperty, t);
    }
    ~Impl() { counters->Release(); }

    LegacyTextBox* q;
    QTextDocument* doc;
    TermCounters* counters = new TermCounters;
    // The break kind of blocks without TermData; chosen at every assignment of the whole text.
    Term unmarked = Term::CrLf;
    QTextBlockFormat formats[kTermKinds]; // formats[CrLf] is the plain default format
    LineEnd defaultLineEnd = LineEnd::CrLf;
    TextEncoding encoding = TextEncoding::Utf8;
    quint32 foreColour = 0x000000;
    quint32 backColour = 0xFFFFFF;
    bool loading = false;       // inside SetText/LoadText: no input, no Change until the end
    bool changePending = false; // a text change seen, Change not yet raised
    bool inUndo = false;
    bool lastWasUndo = false; // the next Undo() redoes

    Term DefaultTerm() const { return TermOf(defaultLineEnd); }

    static Term FormatTerm(const QTextBlock& block)
    {
        const int v = block.blockFormat().intProperty(kTermProperty);
        return (v > 0 && v < kTermKinds) ? Term(v) : Term::CrLf;
    }
    Term CachedTerm(const QTextBlock& block) const
    {
        const auto* data = static_cast<const TermData*>(block.userData());
        return data ? data->term() : unmarked;
    }

    void Sync(QTextBlock block)
    {
        const Term t = FormatTerm(block);
        const auto* data = static_cast<const TermData*>(block.userData());
        if (t == unmarked) {
            if (data)
                block.setUserData(nullptr);
        } else if (!data || data->term() != t) {
            block.setUserData(new TermData(counters, t));
        }
    }
    void SyncRange(QTextBlock from, const QTextBlock& to)
    {
        for (; from.isValid(); from = from.next()) {
            Sync(from);
            if (from == to)
                break;
        }
    }

    // True when every block break is of the unmarked kind.
    bool NoMarks() const
    {
        return counters->total == 0 || (counters->total == 1 && doc->firstBlock().userData() != nullptr);
    }

    qsizetype CrLfSeparators() const
    {
        qsizetype all =
            unmarked == Term::CrLf ? doc->blockCount() - counters->total : counters->marked[int(Term::CrLf)];
        if (CachedTerm(doc->firstBlock()) == Term::CrLf)
            --all; // the first block has no break before it
        return all;
    }

    // CR LF breaks between block a and block b (the breaks before a's successors up to b).
    qsizetype CrLfBetween(const QTextBlock& a, const QTextBlock& b) const
    {
        if (NoMarks())
            return unmarked == Term::CrLf ? b.blockNumber() - a.blockNumber() : 0;
        qsizetype n = 0;
        for (QTextBlock it = a; it.isValid() && it != b;) {
            it = it.next();
            if (it.isValid() && CachedTerm(it) == Term::CrLf)
                ++n;
        }
        return n;
    }

    qsizetype ExactFromDoc(int pos) const { return pos + CrLfBetween(doc->firstBlock(), doc->findBlock(pos)); }

    // A position inside a CR LF goes to the end of its line.
    int DocFromExact(qsizetype exact) const
    {
        if (exact <= 0)
            return 0;
        const int maxPos = doc->characterCount() - 1;
        if (NoMarks()) {
            if (unmarked != Term::CrLf)
                return int(qMin<qsizetype>(exact, maxPos));
            // Block k starts at position(k) + k in the exact text: binary search for it.
            int lo = 0, hi = doc->blockCount() - 1;
            while (lo < hi) {
                const int mid = lo + (hi - lo + 1) / 2;
                if (doc->findBlockByNumber(mid).position() + qsizetype(mid) <= exact)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            const QTextBlock b = doc->findBlockByNumber(lo);
            const qsizetype offset = exact - (b.position() + qsizetype(lo));
            return b.position() + int(qMin<qsizetype>(offset, b.length() - 1));
        }
        qsizetype start = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid();) {
            const int length = b.length() - 1;
            if (exact <= start + length)
                return b.position() + int(exact - start);
            const QTextBlock next = b.next();
            if (!next.isValid())
                return b.position() + length;
            const int termLength = TermLength(CachedTerm(next));
            if (exact < start + length + termLength)
                return b.position() + length;
            start += length + termLength;
            b = next;
        }
        return maxPos;
    }

    // Raw document text (block breaks as U+2029, as toRawText and selectedText give it)
    // whose first character lies in `block`, turned into the exact text of `size` characters.
    QString ExactText(QString raw, QTextBlock block, qsizetype size) const
    {
        const QChar sep(QChar::ParagraphSeparator);
        if (NoMarks() && unmarked != Term::CrLf) {
            if (unmarked != Term::ParaSep)
                raw.replace(sep, QChar(TermChar(unmarked)));
            return raw;
        }
        const bool uniform = NoMarks();
        QString out(size, Qt::Uninitialized);
        char16_t* w = reinterpret_cast<char16_t*>(out.data());
        char16_t* const wend = w + size;
        const char16_t* r = reinterpret_cast<const char16_t*>(raw.constData());
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = raw.indexOf(sep, from);
            const qsizetype runEnd = at < 0 ? raw.size() : at;
            const qsizetype run = qMin<qsizetype>(runEnd - from, wend - w);
            std::memcpy(w, r + from, size_t(run) * sizeof(char16_t));
            w += run;
            if (at < 0)
                break;
            Term t = unmarked;
            if (!uniform) {
                block = block.next();
                t = CachedTerm(block);
            }
            if (t == Term::CrLf) {
                if (wend - w >= 2) {
                    *w++ = u'\r';
                    *w++ = u'\n';
                }
            } else if (w < wend) {
                *w++ = TermChar(t);
            }
            from = at + 1;
        }
        out.truncate(w - reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

    // Inserts text at the cursor with every line break of its own kind (typed: CR LF, LF and
    // CR become the default line end). Runs of breaks that match the current block's format
    // go through QTextCursor::insertText in one piece, since it gives each new block the
    // current block's format; at a change of kind, insertBlock sets the new one. Returns
    // whether any break differs from the unmarked kind (and so needs TermData).
    bool InsertExact(QTextCursor& cursor, QStringView text, bool typed)
    {
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        Term current = FormatTerm(cursor.block());
        bool marked = false;
        qsizetype segment = 0;
        auto flush = [&](qsizetype end) {
            if (end > segment)
                cursor.insertText(QString::fromRawData(reinterpret_cast<const QChar*>(p + segment), end - segment));
        };
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if ((c > u'\r' && c < 0x2029) || (c > 0x2029 && c < 0xFDD0) || c > 0xFDD1)
                continue; // the common case, tested first: 100 MB go through this loop on loading
            Term t;
            int length;
            if (!SeparatorAt(p, n, i, &t, &length))
                continue;
            if (typed && (t == Term::CrLf || t == Term::Lf || t == Term::Cr))
                t = DefaultTerm();
            if (t != unmarked)
                marked = true;
            if (t != current) {
                flush(i);
                cursor.insertBlock(formats[int(t)]);
                current = t;
                segment = i + length;
            }
            i += length - 1;
        }
        flush(n);
        return marked;
    }

    // Removes the cursor's selection. Every removal of the box goes through here because of
    // one case: when a removal starts at the beginning of a block and takes that block's line
    // break, QTextDocument deletes the emptied block's node and keeps the next one, whose
    // format names the break just removed. That survivor is given back the kind of the break
    // before it, in the same undo step (undo and redo rebuild the nodes exactly).
    void Remove(QTextCursor& cursor)
    {
        if (!cursor.hasSelection())
            return;
        const int start = cursor.selectionStart();
        const QTextBlock block = doc->findBlock(start);
        const bool repair =
            start == block.position() && block != doc->firstBlock() && doc->findBlock(cursor.selectionEnd()) != block;
        if (!repair) {
            cursor.removeSelectedText();
            return;
        }
        const Term before = FormatTerm(block);
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        const QTextBlock survivor = doc->findBlock(start);
        if (FormatTerm(survivor) != before)
            QTextCursor(survivor).setBlockFormat(formats[int(before)]);
        cursor.endEditBlock();
    }

    // Backspace and Delete. Without a selection they stay QTextCursor's own single-character
    // deletions (so that Qt merges a run of them into one undo step) unless they take the
    // line break of an empty line, the case Remove() repairs.
    void DeleteKey(bool backward)
    {
        QTextCursor cursor = q->textCursor();
        if (cursor.hasSelection()) {
            Remove(cursor);
        } else {
            const int at = backward ? cursor.position() - 1 : cursor.position();
            if (at < 0 || at >= doc->characterCount() - 1)
                return;
            const QTextBlock block = doc->findBlock(at);
            if (block.position() == at && block.length() == 1 && block != doc->firstBlock()) {
                cursor.setPosition(at);
                cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
                Remove(cursor);
            } else if (backward) {
                cursor.deletePreviousChar();
            } else {
                cursor.deleteChar();
            }
        }
        q->setTextCursor(cursor);
        q->ensureCursorVisible();
    }

    // Typing over a selection: one undo step for the removal and the new characters.
    void TypeOver(const QString& text)
    {
        QTextCursor cursor = q->textCursor();
        cursor.beginEditBlock();
        Remove(cursor);
        cursor.insertText(text);
        cursor.endEditBlock();
        q->setTextCursor(cursor);
        q->ensureCursorVisible();
    }

    void CutSelection()
    {
        QTextCursor cursor = q->textCursor();
        if (!cursor.hasSelection() || q->isReadOnly())
            return;
        q->copy();
        Remove(cursor);
        q->setTextCursor(cursor);
        q->ensureCursorVisible();
    }

    void DeleteSelection()
    {
        QTextCursor cursor = q->textCursor();
        if (!cursor.hasSelection() || q->isReadOnly())
            return;
        Remove(cursor);
        q->setTextCursor(cursor);
    }

    void InsertTyped(const QString& text)
    {
        QTextCursor cursor = q->textCursor();
        cursor.beginEditBlock();
        Remove(cursor);
        InsertExact(cursor, text, true);
        cursor.endEditBlock();
        q->setTextCursor(cursor);
        q->ensureCursorVisible();
    }

    void Assign(const QString& text, const std::function<void(int)>& progress);

    void OnContentsChange(int from, int removed, int added)
    {
        if (loading || (removed == 0 && added == 0))
            return;
        QTextBlock last = doc->findBlock(from + added);
        if (!last.isValid())
            last = doc->lastBlock();
        SyncRange(doc->findBlock(from), last);
        if (!inUndo)
            lastWasUndo = false;
        changePending = true;
    }

    // contentsChanged comes after the layout has been told, so a Change handler may edit again.
    void OnContentsChanged()
    {
        if (!changePending || loading)
            return;
        changePending = false;
        Q_EMIT q->Change();
    }
};

namespace {

// Wrapping at word boundaries costs Qt time quadratic in the length of a word that does not
// fit on a line (a 256 kB one takes seconds); a text holding such a run wraps anywhere.
bool HasLongUnbrokenRun(QStringView text)
{
    constexpr qsizetype kLongRun = 16 * 1024;
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.unicode() <= u' ' || c.isSpace())
            run = 0;
        else if (++run > kLongRun)
            return true;
    }
    return false;
}

// Inserted text that holds such a run turns the whole box to wrapping anywhere.
void KeepWrappingFast(QPlainTextEdit& box, QStringView inserted)
{
    if (box.wordWrapMode() != QTextOption::WrapAnywhere && HasLongUnbrokenRun(inserted))
        box.setWordWrapMode(QTextOption::WrapAnywhere);
}

} // namespace

void LegacyTextBox::Impl::Assign(const QString& text, const std::function<void(int)>& progress)
{
    // Chunks keep each edit (and the layout's share of it) short and give the progress
    // callback its chances; a chunk never ends between the CR and the LF of a line break.
    constexpr qsizetype kChunk = qsizetype(2) << 20;

    loading = true;
    const bool wasReadOnly = q->isReadOnly();
    if (progress)
        q->setReadOnly(true);
    q->viewport()->setUpdatesEnabled(false);

    // Also forgets the undo step, as a Windows edit box does on WM_SETTEXT.
    doc->setUndoRedoEnabled(false);
    doc->clear();
    q->setWordWrapMode(HasLongUnbrokenRun(text) ? QTextOption::WrapAnywhere
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (!FirstTerm(text, &unmarked))
        unmarked = DefaultTerm();

    QTextCursor cursor(doc);
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = qMin(n, pos + kChunk);
        if (end < n && text.at(end - 1) == u'\r' && text.at(end) == u'\n')
            ++end;
        const QTextBlock first = cursor.block();
        cursor.beginEditBlock();
        const bool marked = InsertExact(cursor, QStringView(text).mid(pos, end - pos), false);
        cursor.endEditBlock();
        if (marked)
            SyncRange(first, cursor.block());
        pos = end;
        if (progress && pos < n)
            progress(int(pos * 1000 / n));
    }
    doc->setUndoRedoEnabled(true);

    q->setTextCursor(QTextCursor(doc));
    q->verticalScrollBar()->setValue(0);
    q->viewport()->setUpdatesEnabled(true);
    q->viewport()->update();
    if (progress) {
        progress(1000); // still taking no input
        q->setReadOnly(wasReadOnly);
    }
    loading = false;
    changePending = false;
    lastWasUndo = false;
    Q_EMIT q->Change();
}

LegacyTextBox::LegacyTextBox(QWidget* parent)
    : QPlainTextEdit(parent)
    , d(std::make_unique<Impl>(this))
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, as a Windows box with a vertical scroll bar shows it; it also spares a
    // relayout of every block (and a QTextLayout each) when a long text first needs it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);

    QPalette p = palette();
    p.setColor(QPalette::Text, FromWindowsColour(d->foreColour));
    p.setColor(QPalette::Base, FromWindowsColour(d->backColour));
    // HideSelection off: the selection looks the same with and without the focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);

    QFont f = font();
    f.setFamily(QStringLiteral("Times New Roman"));
    f.setPointSizeF(12);
    setFont(f);
    setTabStopDistance(8 * QFontMetricsF(f).averageCharWidth());

    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { d->OnContentsChange(from, removed, added); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { d->OnContentsChanged(); });
}

LegacyTextBox::~LegacyTextBox()
{
    disconnect(document(), nullptr, this, nullptr);
}

QString LegacyTextBox::Text() const
{
    return d->ExactText(document()->toRawText(), document()->firstBlock(), Length());
}

void LegacyTextBox::SetText(const QString& text)
{
    d->Assign(text, {});
}

void LegacyTextBox::LoadText(const QString& text, const std::function<void(int)>& progress)
{
    d->Assign(text, progress ? progress : std::function<void(int)>([](int) {}));
}

qsizetype LegacyTextBox::Length() const
{
    return document()->characterCount() - 1 + d->CrLfSeparators();
}

qsizetype LegacyTextBox::SelStart() const
{
    return d->ExactFromDoc(textCursor().selectionStart());
}

void LegacyTextBox::SetSelStart(qsizetype start)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(d->DocFromExact(start));
    setTextCursor(cursor);
    ensureCursorVisible();
}

qsizetype LegacyTextBox::SelLength() const
{
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    if (start == end)
        return 0;
    const QTextDocument* doc = document();
    return (end - start) + d->CrLfBetween(doc->findBlock(start), doc->findBlock(end));
}

void LegacyTextBox::SetSelLength(qsizetype length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = d->DocFromExact(d->ExactFromDoc(start) + qMax<qsizetype>(0, length));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString LegacyTextBox::SelText() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    const QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    QString raw = cursor.selectedText();
    const qsizetype size = raw.size() + d->CrLfBetween(first, last);
    return d->ExactText(std::move(raw), first, size);
}

void LegacyTextBox::SetSelText(const QString& text)
{
    if (d->loading)
        return;
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && text.isEmpty())
        return; // nothing changes, so no Change either
    KeepWrappingFast(*this, text);
    cursor.beginEditBlock();
    d->Remove(cursor);
    d->InsertExact(cursor, text, false);
    cursor.endEditBlock();
    cursor.clearSelection();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void LegacyTextBox::AppendText(const QString& text)
{
    if (d->loading || text.isEmpty())
        return;
    KeepWrappingFast(*this, text);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    d->InsertExact(cursor, text, false);
    cursor.endEditBlock();
}

void LegacyTextBox::Undo()
{
    if (d->loading)
        return;
    QTextDocument* doc = document();
    d->inUndo = true;
    if (d->lastWasUndo && doc->isRedoAvailable()) {
        redo();
        d->lastWasUndo = false;
    } else if (doc->isUndoAvailable()) {
        undo();
        d->lastWasUndo = true;
    }
    // Qt merges an edit into the step before it while the document counts as modified; a
    // clean mark here makes the next edit a step of its own, as after an undo on Windows.
    doc->setModified(false);
    d->inUndo = false;
    ensureCursorVisible();
}

void LegacyTextBox::ForgetUndo()
{
    document()->clearUndoRedoStacks();
    d->lastWasUndo = false;
}

LineEnd LegacyTextBox::DefaultLineEnd() const
{
    return d->defaultLineEnd;
}

void LegacyTextBox::SetDefaultLineEnd(LineEnd lineEnd)
{
    d->defaultLineEnd = lineEnd == LineEnd::None ? LineEnd::CrLf : lineEnd;
}

TextEncoding LegacyTextBox::Encoding() const
{
    return d->encoding;
}

void LegacyTextBox::SetEncoding(TextEncoding encoding)
{
    d->encoding = encoding;
}

QString LegacyTextBox::FontName() const
{
    return font().family();
}

void LegacyTextBox::SetFontName(const QString& name)
{
    QFont f = font();
    f.setFamily(name);
    setFont(f);
    setTabStopDistance(8 * QFontMetricsF(f).averageCharWidth());
}

qreal LegacyTextBox::FontSize() const
{
    return font().pointSizeF();
}

bool LegacyTextBox::SetFontSize(qreal points)
{
    if (!std::isfinite(points) || points <= 0 || points > 2000)
        return false;
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    setTabStopDistance(8 * QFontMetricsF(f).averageCharWidth());
    return true;
}

bool LegacyTextBox::FontBold() const
{
    return font().bold();
}

void LegacyTextBox::SetFontBold(bool on)
{
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

bool LegacyTextBox::FontItalic() const
{
    return font().italic();
}

void LegacyTextBox::SetFontItalic(bool on)
{
    QFont f = font();
    f.setItalic(on);
    setFont(f);
}

bool LegacyTextBox::FontUnderline() const
{
    return font().underline();
}

void LegacyTextBox::SetFontUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

quint32 LegacyTextBox::ForeColor() const
{
    return d->foreColour;
}

void LegacyTextBox::SetForeColor(quint32 colour)
{
    d->foreColour = colour & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Text, FromWindowsColour(d->foreColour));
    setPalette(p);
}

quint32 LegacyTextBox::BackColor() const
{
    return d->backColour;
}

void LegacyTextBox::SetBackColor(quint32 colour)
{
    d->backColour = colour & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Base, FromWindowsColour(d->backColour));
    setPalette(p);
}

bool LegacyTextBox::event(QEvent* event)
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
    return QPlainTextEdit::event(event);
}

bool LegacyTextBox::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !d->loading) {
        // A press inside the selection would start dragging it, and Qt removes a dragged-away
        // selection on its own, past Remove(). A Windows edit box drags nothing: the press
        // just places the caret.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QTextCursor cursor = textCursor();
        if (mouse->button() == Qt::LeftButton && cursor.hasSelection() && !(mouse->modifiers() & Qt::ShiftModifier)) {
            const int at = cursorForPosition(mouse->position().toPoint()).position();
            if (at >= cursor.selectionStart() && at <= cursor.selectionEnd()) {
                QTextCursor caret = cursor;
                caret.setPosition(at);
                setTextCursor(caret);
            }
        }
    }
    if (d->loading) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QPlainTextEdit::viewportEvent(event);
}

void LegacyTextBox::keyPressEvent(QKeyEvent* event)
{
    const KeyAction action = Classify(event);
    if (action == KeyAction::Refuse) {
        event->ignore();
        return;
    }
    event->accept();
    if (d->loading)
        return;
    const bool editable = !isReadOnly();
    switch (action) {
    case KeyAction::Pass:
        if (editable && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete))
            d->DeleteKey(event->key() == Qt::Key_Backspace);
        else if (editable && textCursor().hasSelection() && !event->text().isEmpty() && !IsNavigationKey(event->key()))
            d->TypeOver(event->text());
        else
            QPlainTextEdit::keyPressEvent(event);
        break;
    case KeyAction::Enter:
        if (editable) {
            QTextCursor cursor = textCursor();
            cursor.beginEditBlock();
            d->Remove(cursor);
            cursor.insertBlock(d->formats[int(d->DefaultTerm())]);
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
        }
        break;
    case KeyAction::Undo:
        Undo();
        break;
    case KeyAction::Cut:
        d->CutSelection();
        break;
    case KeyAction::Copy:
        copy();
        break;
    case KeyAction::Paste:
        paste();
        break;
    case KeyAction::Refuse:
        break;
    }
}

void LegacyTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (d->loading) {
        event->accept();
        return;
    }
    const QString commit = event->commitString();
    if (!isReadOnly() && !commit.isEmpty() && textCursor().hasSelection()) {
        QTextCursor cursor = textCursor();
        d->Remove(cursor);
        setTextCursor(cursor);
    }
    if (isReadOnly() || !ContainsSeparator(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // A committed line break must get the default line end, like a typed Enter.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&rest);
    d->InsertTyped(commit);
    event->accept();
}

void LegacyTextBox::insertFromMimeData(const QMimeData* source)
{
    // Plain text only (never HTML from a drop or paste); its line breaks become the
    // document's line end, as typed lines do.
    if (d->loading || isReadOnly() || !source || !source->hasText())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    KeepWrappingFast(*this, text);
    d->InsertTyped(text);
}

QMimeData* LegacyTextBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(SelText());
    return data;
}

void LegacyTextBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (d->loading) {
        event->accept();
        return;
    }
    // Qt's menu, with its Undo made the box's one-level toggle, no Redo, and Cut and Delete
    // going through the box's own removal.
    QMenu* menu = createStandardContextMenu(event->pos());
    const bool canUndo = document()->isUndoAvailable() || (d->lastWasUndo && document()->isRedoAvailable());
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->objectName() == QLatin1String("edit-redo")) {
            menu->removeAction(action);
        } else if (action->objectName() == QLatin1String("edit-undo")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &LegacyTextBox::Undo);
            action->setEnabled(canUndo && !isReadOnly());
        } else if (action->objectName() == QLatin1String("edit-cut")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { d->CutSelection(); });
        } else if (action->objectName() == QLatin1String("edit-delete")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { d->DeleteSelection(); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace quillet::legacy
