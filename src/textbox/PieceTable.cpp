/*
 * Keeps the text as pieces of two buffers, the loaded one and one that is only appended to, held
 * in a binary tree ordered by place in the text. Each node sums the lengths and line breaks below
 * it, so offsets and lines are found by walking down from the root. An edit splits the tree around
 * its range, merges the new text in and hands the removed nodes to the Edit, which later swaps
 * them back. Removed stretches live in the same node array as the text, so each must be released
 * while the table stands and before Reset clears that array.
 */
#include "textbox/PieceTable.h"

#include <algorithm>

namespace quillet::textbox {

namespace {

// Records where the next line starts: after an LF, or after a CR with no LF behind it. "a\r\nb\rc"
// gives 3 and 5. The look at p[i + 1] may pass `to` but not n, so a CR LF lying across two chunks
// still counts once.
template <typename Unit>
void IndexUnits(const Unit* p, qsizetype n, qsizetype from, qsizetype to, std::vector<qsizetype>& starts)
{
    for (qsizetype i = from; i < to; ++i) {
        const Unit c = p[i];
        // Nearly all text is above CR, so one comparison disposes of most characters.
        if (c > Unit('\r'))
            continue;
        if (c == Unit('\n') || (c == Unit('\r') && (i + 1 >= n || p[i + 1] != Unit('\n'))))
            starts.push_back(i + 1);
    }
}

// The line breaks that start in [from, to) of the n units at p.
template <typename Unit> qsizetype CountBreaks(const Unit* p, qsizetype from, qsizetype to, qsizetype n)
{
    // The test must stay the same as in IndexUnits, as Reset sizes the index by this count.
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i) {
        const Unit c = p[i];
        if (c <= Unit('\r') && (c == Unit('\n') || (c == Unit('\r') && (i + 1 >= n || p[i + 1] != Unit('\n')))))
            ++count;
    }
    return count;
}

} // namespace

TextSpan TextSpan::mid(qsizetype from, qsizetype length) const
{
    // `from` is clamped first, so that m_size - from cannot be negative when it bounds the length.
    from = std::clamp<qsizetype>(from, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - from);
    return m_latin1 ? TextSpan(QLatin1StringView(m_latin1 + from, length))
                    : TextSpan(QStringView(m_utf16 + from, length));
}

void TextSpan::AppendTo(QString& out) const
{
    if (m_latin1)
        out.append(Latin1());
    else
        out.append(Utf16());
}

StoredText StoredText::FromLatin1(const QByteArray& latin1)
{
    StoredText t;
    t.m_latin1 = latin1;
    t.m_isLatin1 = true;
    return t;
}

TextSpan StoredText::Span() const
{
    return m_isLatin1 ? TextSpan(QLatin1StringView(m_latin1)) : TextSpan(QStringView(m_utf16));
}

// Adds to the end of `starts`, so ranges must be indexed in ascending order and once each: the
// lookups are binary searches and need it sorted.
void PieceTable::Buffer::Index(qsizetype from, qsizetype to)
{
    if (narrow)
        IndexUnits(reinterpret_cast<const uchar*>(latin1.constData()), latin1.size(), from, to, starts);
    else
        IndexUnits(reinterpret_cast<const char16_t*>(text.constData()), text.size(), from, to, starts);
}

PieceTable::PieceTable() = default;

PieceTable::~PieceTable() = default;

PieceTable::Stretch::Stretch(Stretch&& other) noexcept
    : owner(other.owner)
    , root(other.root)
{
    // The source lets go of the nodes, else both destructors would put the same ones on the free
    // list.
    other.owner = nullptr;
    other.root = -1;
}

PieceTable::Stretch& PieceTable::Stretch::operator=(Stretch&& other) noexcept
{
    // Moving a stretch onto itself must not release the nodes it is about to keep.
    if (this != &other) {
        Release();
        owner = other.owner;
        root = other.root;
        other.owner = nullptr;
        other.root = -1;
    }
    return *this;
}

PieceTable::Stretch::~Stretch()
{
    Release();
}

void PieceTable::Stretch::Release()
{
    if (owner && root >= 0)
        owner->Free(root);
    owner = nullptr;
    root = -1;
}

// Takes over the text's buffer, its line index when it brings one, and makes one piece of the
// whole. Until that piece exists the table reads as empty, also to a `progress` callback that
// looks at it.
void PieceTable::Reset(const StoredText& text, const std::function<void(qsizetype, qsizetype)>& progress,
                       qsizetype chunk)
{
    m_nodes.clear();
    m_free.clear();
    m_root = -1;
    m_added = Buffer();
    m_original = Buffer();
    m_original.narrow = text.IsLatin1();
    if (m_original.narrow)
        m_original.latin1 = text.Latin1();
    else
        m_original.text = text.Utf16();
    const qsizetype n = text.size();
    if (text.lineStarts) {
        // An index held by this text alone is moved out of it, which spares a copy but leaves the
        // caller's text without it; one shared with others is copied.
        m_original.starts = text.lineStarts.use_count() == 1 ? std::move(*text.lineStarts) : *text.lineStarts;
        if (n > 0)
            m_root = NewNode(false, 0, n);
        return;
    }
    // The index is sized once: grown by doubling it would take up to twice its size, and
    // three times while it moves. The breaks are counted in chunks too, with progress (none
    // indexed yet) between them, so that a long text does not hold up the caller in one go.
    const qsizetype step = std::max<qsizetype>(chunk, 1);
    qsizetype breaks = 0;
    for (qsizetype pos = 0; pos < n;) {
        const qsizetype end = std::min(n, pos + step);
        breaks += m_original.narrow
                      ? CountBreaks(reinterpret_cast<const uchar*>(text.Latin1().constData()), pos, end, n)
                      : CountBreaks(text.Utf16().utf16(), pos, end, n);
        pos = end;
        // Called between chunks, not after the last: 10 characters in steps of 4 report (0, 10)
        // twice while counting, then (4, 10) and (8, 10) while indexing.
        if (progress && pos < n)
            progress(0, n);
    }
    m_original.starts.reserve(size_t(breaks));
    for (qsizetype pos = 0; pos < n;) {
        const qsizetype end = std::min(n, pos + step);
        m_original.Index(pos, end);
        pos = end;
        if (progress && pos < n)
            progress(pos, n);
    }
    // Only now, as NewNode counts the piece's breaks from the finished index. An empty text has no
    // node at all.
    if (n > 0)
        m_root = NewNode(false, 0, n);
}

qsizetype PieceTable::Length() const
{
    return SumLength(m_root);
}

// One more than the breaks, so an empty text has one line and a text ending in a break has an
// empty last line.
qsizetype PieceTable::LineCount() const
{
    return SumBreaks(m_root) + 1;
}

// A start s stands for a break whose last character is at s - 1, so the breaks of [start, end) are
// the starts in (start, end]. With "a\r\nb" in the buffer, the piece "a\r" finds no start but gets
// one from the check of its last character, and the piece "\nb" finds 3: each is right once other
// text stands between them.
qsizetype PieceTable::BreaksIn(const Buffer& b, qsizetype start, qsizetype length) const
{
    if (length <= 0)
        return 0;
    const qsizetype end = start + length;
    const auto first = std::upper_bound(b.starts.begin(), b.starts.end(), start);
    const auto last = std::upper_bound(first, b.starts.end(), end);
    qsizetype count = last - first;
    // A CR that the buffer follows with an LF, but the piece does not.
    if (b.Unit(end - 1) == u'\r' && end < b.Size() && b.Unit(end) == u'\n')
        ++count;
    return count;
}

// The buffer must be indexed up to the piece's end before this. Adding a node may move the array,
// so no Node reference may be held across the call.
int PieceTable::NewNode(bool added, qsizetype start, qsizetype length)
{
    // A pseudo-random priority, by which Merge picks roots, keeps the tree shallow on average
    // whatever order the edits come in.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    Node n;
    n.added = added;
    n.start = start;
    n.length = length;
    n.priority = m_seed;
    n.breaks = BreaksIn(added ? m_added : m_original, start, length);
    int id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
        m_nodes[size_t(id)] = n;
    } else {
        id = int(m_nodes.size());
        m_nodes.push_back(n);
    }
    Update(id);
    return id;
}

void PieceTable::Free(int node)
{
    if (node < 0)
        return;
    // Iterative, so a stretch of many pieces cannot exhaust the stack.
    std::vector<int> stack{node};
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        const Node& n = m_nodes[size_t(id)];
        if (n.left >= 0)
            stack.push_back(n.left);
        if (n.right >= 0)
            stack.push_back(n.right);
        m_free.push_back(id);
    }
}

// Reads the sums of the children, so after a change nodes are updated from the bottom up.
void PieceTable::Update(int node)
{
    Node& n = m_nodes[size_t(node)];
    n.sumLength = n.length + SumLength(n.left) + SumLength(n.right);
    n.sumBreaks = n.breaks + SumBreaks(n.left) + SumBreaks(n.right);
}

// Divides the tree so that `left` holds the first `offset` characters and `right` the rest. A cut
// at the edge of a piece only relinks nodes; an offset at or beyond either end leaves one side
// empty (-1).
void PieceTable::Split(int node, qsizetype offset, int& left, int& right)
{
    if (node < 0) {
        left = right = -1;
        return;
    }
    const qsizetype leftLength = SumLength(m_nodes[size_t(node)].left);
    if (offset <= leftLength) {
        int l, r;
        Split(m_nodes[size_t(node)].left, offset, l, r);
        m_nodes[size_t(node)].left = r;
        Update(node);
        left = l;
        right = node;
        return;
    }
    const qsizetype pieceLength = m_nodes[size_t(node)].length;
    if (offset >= leftLength + pieceLength) {
        int l, r;
        Split(m_nodes[size_t(node)].right, offset - leftLength - pieceLength, l, r);
        m_nodes[size_t(node)].right = l;
        Update(node);
        left = node;
        right = r;
        return;
    }
    // The offset falls inside this node's piece: it keeps the first part, a new node the rest.
    const qsizetype cut = offset - leftLength;
    // A copy, since NewNode may move the array; the reference is taken after it. With 5 characters
    // to the left and a piece [10, 18), offset 8 gives a cut of 3: the node keeps [10, 13) and the
    // tail gets [13, 18).
    const Node copy = m_nodes[size_t(node)];
    const int tail = NewNode(copy.added, copy.start + cut, copy.length - cut);
    Node& n = m_nodes[size_t(node)];
    n.length = cut;
    n.breaks = BreaksIn(BufferOf(n), n.start, n.length);
    // The old right subtree follows the cut in the text, so it goes with the tail.
    m_nodes[size_t(tail)].right = n.right;
    n.right = -1;
    Update(tail);
    Update(node);
    left = node;
    right = tail;
}

// Joins two trees, all of `left` coming before all of `right` in the text. The root with the
// higher priority stays on top and the other tree is merged into its inner side.
int PieceTable::Merge(int left, int right)
{
    if (left < 0)
        return right;
    if (right < 0)
        return left;
    if (m_nodes[size_t(left)].priority > m_nodes[size_t(right)].priority) {
        const int merged = Merge(m_nodes[size_t(left)].right, right);
        m_nodes[size_t(left)].right = merged;
        Update(left);
        return left;
    }
    const int merged = Merge(left, m_nodes[size_t(right)].left);
    m_nodes[size_t(right)].left = merged;
    Update(right);
    return right;
}

// Typing appends to the buffer right after the piece it extends, so a run of keystrokes
// stays one piece.
bool PieceTable::ExtendLast(int node, qsizetype start, qsizetype length)
{
    if (node < 0)
        return false;
    Node& n = m_nodes[size_t(node)];
    // The last piece is at the end of the right-hand links. Sums are updated on the way back, and
    // only if it was extended, so a refusal changes nothing.
    if (n.right >= 0) {
        if (!ExtendLast(n.right, start, length))
            return false;
    } else {
        // Only a piece of the added buffer that ends where the new text begins can grow: [0, 2)
        // takes a character appended at 2 and becomes [0, 3).
        if (!n.added || n.start + n.length != start)
            return false;
        n.length += length;
        n.breaks = BreaksIn(m_added, n.start, n.length);
    }
    Update(node);
    return true;
}

// Copies `text`, which must not be empty, to the end of the added buffer and returns where it
// begins there. Nothing already in the buffer moves to another offset, so existing pieces stay
// valid, those of removed stretches included.
qsizetype PieceTable::Append(QStringView text, bool* extendable)
{
    QString& b = m_added.text;
    // A spacer keeps a CR that ends the buffer from pairing with an LF appended after it.
    *extendable = true;
    if (!b.isEmpty() && b.back() == u'\r' && text.front() == u'\n') {
        // No piece covers the spacer, so it never shows in the text, but the piece before it
        // cannot grow across it.
        b.append(QChar(0));
        *extendable = false;
    }
    const qsizetype start = b.size();
    b.append(text);
    m_added.Index(start, b.size());
    return start;
}

// Puts `text` at the end of the tree `left` and returns the new root, which callers must use in
// place of the old one.
int PieceTable::Insert(int left, QStringView text)
{
    if (text.isEmpty())
        return left;
    bool extendable;
    const qsizetype start = Append(text, &extendable);
    if (extendable && ExtendLast(left, start, text.size()))
        return left;
    return Merge(left, NewNode(true, start, text.size()));
}

// Where a CR and an LF meet at a piece boundary of the tree under `root` (the text, or a
// removed stretch), they are put into one new piece, so that each piece's own count of
// breaks stays right.
void PieceTable::Heal(int& root, qsizetype at)
{
    // Apart, the CR and the LF would each count as a break, making two lines of one.
    if (at <= 0 || at >= SumLength(root) || CharIn(root, at - 1) != u'\r' || CharIn(root, at) != u'\n')
        return;
    int left, middle, right;
    // Cuts out just the two characters and inserts them anew as one string. The text and its
    // length stay as they were, so offsets the caller holds remain good.
    Split(root, at - 1, left, right);
    Split(right, 2, middle, right);
    Free(middle);
    left = Insert(left, u"\r\n");
    root = Merge(left, right);
}

// Cuts the range down to the part inside the text: at -2 with length 5 becomes [0, 3). Comparing
// the length with total - at avoids a sum that could overflow when the length is huge.
void PieceTable::ClampRange(qsizetype total, qsizetype& at, qsizetype& length)
{
    const qsizetype from = std::clamp<qsizetype>(at, 0, total);
    qsizetype to = from;
    if (length > 0)
        to = at < 0 ? std::clamp<qsizetype>(at + length, 0, total) : length >= total - at ? total : at + length;
    at = from;
    length = std::max(to, from) - from;
}

PieceTable::Edit PieceTable::Replace(qsizetype at, qsizetype length, QStringView text)
{
    ClampRange(Length(), at, length);
    Edit edit;
    edit.at = at;
    // Set even when nothing changes, since Combine takes only edits that name this table as owner.
    edit.removed.owner = this;
    if (length == 0 && text.isEmpty())
        return edit;
    int left, middle, right;
    Split(m_root, at, left, right);
    Split(right, length, middle, right);
    edit.insertedLength = text.size();
    edit.removed.owner = this;
    // The removed pieces are handed over, not copied, so the cost does not grow with the
    // characters removed.
    edit.removed.root = middle;
    m_root = Merge(Insert(left, text), right);
    // A CR and an LF can newly meet at either end of the inserted text, hence the two checks.
    Heal(m_root, at);
    Heal(m_root, at + text.size());
    return edit;
}

// Swaps the inserted text with the removed one and leaves `edit` describing the reverse, so a
// second call redoes it. With 2 characters put in for 3, it takes out the 2, restores the 3 and
// sets insertedLength to 3. The text must be as the edit left it, or the offsets point elsewhere.
void PieceTable::Revert(Edit& edit)
{
    int left, middle, right;
    Split(m_root, edit.at, left, right);
    Split(right, edit.insertedLength, middle, right);
    const int restored = edit.removed.root;
    edit.insertedLength = SumLength(restored);
    edit.removed.owner = this;
    edit.removed.root = middle;
    m_root = Merge(Merge(left, restored), right);
    Heal(m_root, edit.at);
    Heal(m_root, edit.at + edit.insertedLength);
}

// Joins `later`, made directly after `earlier`, into it so that one Revert undoes both. False
// leaves both as they were.
bool PieceTable::Combine(Edit& earlier, Edit& later)
{
    if (earlier.removed.owner != this || later.removed.owner != this)
        return false;
    const qsizetype laterRemoved = SumLength(later.removed.root);
    // Typing on: 3 characters inserted at 5, then one at 8, become 4 at 5. What the earlier edit
    // removed stays with it, so typing over a selection is still one step.
    if (laterRemoved == 0 && later.at == earlier.at + earlier.insertedLength) {
        earlier.insertedLength += later.insertedLength;
        return true;
    }
    if (earlier.insertedLength != 0 || later.insertedLength != 0)
        return false;
    // The two removed stretches become one; where they meet, a CR of one and an LF of the
    // other must share a piece, as in the text.
    if (later.at + laterRemoved == earlier.at) {
        // Backspacing: the later text stood before the earlier, as when 7 and then 6 is removed,
        // so it goes in front and the edit now begins at 6.
        earlier.removed.root = Merge(later.removed.root, earlier.removed.root);
        earlier.at = later.at;
        Heal(earlier.removed.root, laterRemoved);
    } else if (later.at == earlier.at) {
        // Deleting forward: the position stays and the later text followed the earlier. The length
        // is read before the merge because it is where the two meet.
        const qsizetype earlierRemoved = SumLength(earlier.removed.root);
        earlier.removed.root = Merge(earlier.removed.root, later.removed.root);
        Heal(earlier.removed.root, earlierRemoved);
    } else {
        return false;
    }
    // The nodes belong to `earlier` now; left here, they would be freed along with `later`.
    later.removed.root = -1;
    later.removed.owner = nullptr;
    return true;
}

qsizetype PieceTable::LineStart(qsizetype line) const
{
    if (line <= 0)
        return 0;
    if (line > SumBreaks(m_root))
        return Length();
    qsizetype offset = 0;
    int id = m_root;
    while (id >= 0) {
        const Node& n = m_nodes[size_t(id)];
        const qsizetype leftBreaks = SumBreaks(n.left);
        if (line <= leftBreaks) {
            id = n.left;
            continue;
        }
        line -= leftBreaks;
        offset += SumLength(n.left);
        if (line <= n.breaks) {
            const Buffer& b = BufferOf(n);
            const auto first = std::upper_bound(b.starts.begin(), b.starts.end(), n.start);
            const qsizetype inside = std::upper_bound(first, b.starts.end(), n.start + n.length) - first;
            // A buffer start becomes a text offset by its distance from the piece's start: start
            // 14 in a piece from 10 that begins at 20 in the text gives 24. A break beyond those
            // inside is the piece's closing CR, so the line starts right after the piece.
            if (line <= inside)
                return offset + (*(first + (line - 1)) - n.start);
            return offset + n.length;
        }
        line -= n.breaks;
        offset += n.length;
        id = n.right;
    }
    return offset;
}

qsizetype PieceTable::LineEnd(qsizetype line) const
{
    if (line + 1 >= LineCount())
        return Length();
    const qsizetype next = LineStart(line + 1);
    if (At(next - 1) == u'\n' && next >= 2 && At(next - 2) == u'\r')
        return next - 2;
    return next - 1;
}

qsizetype PieceTable::LineOf(qsizetype offset) const
{
    qsizetype breaks = 0;
    int id = m_root;
    while (id >= 0) {
        const Node& n = m_nodes[size_t(id)];
        const qsizetype leftLength = SumLength(n.left);
        if (offset < leftLength) {
            id = n.left;
            continue;
        }
        breaks += SumBreaks(n.left);
        offset -= leftLength;
        if (offset < n.length) {
            const Buffer& b = BufferOf(n);
            const auto first = std::upper_bound(b.starts.begin(), b.starts.end(), n.start);
            // A closing CR without its LF needs no care here, as its break ends at the piece's end
            // and the offset lies before that.
            return breaks + (std::upper_bound(first, b.starts.end(), n.start + offset) - first);
        }
        breaks += n.breaks;
        offset -= n.length;
        id = n.right;
    }
    return breaks;
}

QChar PieceTable::At(qsizetype offset) const
{
    return CharIn(m_root, offset);
}

QChar PieceTable::CharIn(int root, qsizetype offset) const
{
    qsizetype start = 0;
    const TextSpan span = SpanIn(root, offset, &start);
    // Outside the text this is the null character, so a caller that must tell it from a real one
    // checks the range itself.
    return span.isEmpty() ? QChar() : span.at(offset - start);
}

TextSpan PieceTable::SpanAt(qsizetype offset, qsizetype* spanStart) const
{
    return SpanIn(m_root, offset, spanStart);
}

// Gives the whole piece around the offset and, in `spanStart`, where it begins in the tree's text,
// so a caller can read on without another search. Outside the text the span is empty. It points
// into a buffer, so it must not be kept across an edit.
TextSpan PieceTable::SpanIn(int root, qsizetype offset, qsizetype* spanStart) const
{
    qsizetype base = 0;
    int id = root;
    while (id >= 0 && offset >= 0) {
        const Node& n = m_nodes[size_t(id)];
        const qsizetype leftLength = SumLength(n.left);
        if (offset < leftLength) {
            id = n.left;
            continue;
        }
        offset -= leftLength;
        base += leftLength;
        if (offset < n.length) {
            *spanStart = base;
            return BufferOf(n).Span(n.start, n.length);
        }
        offset -= n.length;
        base += n.length;
        id = n.right;
    }
    *spanStart = 0;
    return {};
}

// Visits the pieces in text order until `visit` returns false, and then returns false itself. The
// visitor must not change the text, as node references and spans are in use.
bool PieceTable::ForEachSpan(const std::function<bool(TextSpan)>& visit) const
{
    // In order, with an explicit stack: a long run of edits can make the tree deep locally.
    std::vector<int> stack;
    int id = m_root;
    while (id >= 0 || !stack.empty()) {
        while (id >= 0) {
            stack.push_back(id);
            id = m_nodes[size_t(id)].left;
        }
        id = stack.back();
        stack.pop_back();
        const Node& n = m_nodes[size_t(id)];
        if (!visit(BufferOf(n).Span(n.start, n.length)))
            return false;
        id = n.right;
    }
    return true;
}

// `from` and `to` count from the start of this subtree, and only parts that overlap them are
// entered. With 5 characters on the left and a piece of 4, the range [3, 7) takes the last 2 of
// the left and the first 2 of the piece.
void PieceTable::AppendRange(int node, qsizetype from, qsizetype to, QString& out) const
{
    if (node < 0 || from >= to)
        return;
    const Node& n = m_nodes[size_t(node)];
    const qsizetype leftLength = SumLength(n.left);
    if (from < leftLength)
        AppendRange(n.left, from, std::min(to, leftLength), out);
    const qsizetype a = std::max(from, leftLength), b = std::min(to, leftLength + n.length);
    if (a < b)
        BufferOf(n).Span(n.start + a - leftLength, b - a).AppendTo(out);
    if (to > leftLength + n.length)
        AppendRange(n.right, std::max<qsizetype>(0, from - leftLength - n.length), to - leftLength - n.length, out);
}

QString PieceTable::Mid(qsizetype offset, qsizetype length) const
{
    const qsizetype total = Length();
    offset = std::clamp<qsizetype>(offset, 0, total);
    length = std::clamp<qsizetype>(length, 0, total - offset);
    QString out;
    out.reserve(length);
    AppendRange(m_root, offset, offset + length, out);
    return out;
}

QString PieceTable::Text() const
{
    QString out;
    // A single piece as long as the original buffer can only be all of it, so its start needs no
    // check.
    if (!m_original.narrow && m_root >= 0 && m_nodes[size_t(m_root)].left < 0 && m_nodes[size_t(m_root)].right < 0 &&
        !m_nodes[size_t(m_root)].added && m_nodes[size_t(m_root)].length == m_original.text.size())
        return m_original.text; // untouched since loading: shared, no copy
    out.reserve(Length());
    ForEachSpan([&out](TextSpan span) {
        span.AppendTo(out);
        return true;
    });
    return out;
}

StoredText PieceTable::Stored() const
{
    // Untouched Latin-1 text goes back as its own shared bytes; once edited, it is built as UTF-16
    // by Text.
    if (m_original.narrow && m_root >= 0 && m_nodes[size_t(m_root)].left < 0 && m_nodes[size_t(m_root)].right < 0 &&
        !m_nodes[size_t(m_root)].added && m_nodes[size_t(m_root)].length == m_original.latin1.size())
        return StoredText::FromLatin1(m_original.latin1);
    return Text();
}

} // namespace quillet::textbox
