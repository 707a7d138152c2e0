#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace quillet::textbox {

// The document text as pieces of two buffers: the text it was loaded with (shared, never
// copied) and an append-only buffer of everything inserted since. The pieces sit in a
// balanced tree (a treap) whose nodes sum their lengths and line breaks, so positions,
// lines and edits cost O(log n) whatever the size of the text.
//
// The text holds its own line breaks: CR LF, LF and CR, as they are. A CR LF counts as one
// break of two characters. No two pieces meet between a CR and an LF: an edit that would
// make them neighbours copies the pair into a piece of its own, so every piece counts its own breaks.
class PieceTable {
public:
    PieceTable();
    ~PieceTable();
    PieceTable(const PieceTable&) = delete;
    PieceTable& operator=(const PieceTable&) = delete;

    // Takes `text` as the whole document (sharing it) and forgets every edit. The line
    // index is built in steps of `chunk` characters with `progress(done, total)` between them
    // (`done` characters indexed; 0 while the breaks are first counted).
    void Reset(const QString& text, const std::function<void(qsizetype, qsizetype)>& progress = {},
               qsizetype chunk = qsizetype(4) << 20);

    qsizetype Length() const;
    qsizetype LineCount() const;
    // Offset of the first character of `line` (0 <= line < LineCount()).
    qsizetype LineStart(qsizetype line) const;
    // Offset where the line's break begins (its end when it has none).
    qsizetype LineEnd(qsizetype line) const;
    // The line an offset lies in; Length() lies in the last line. An offset between the CR
    // and the LF of a break lies in the line the break ends.
    qsizetype LineOf(qsizetype offset) const;

    QChar At(qsizetype offset) const; // U+0000 outside the text
    // The part of one piece that holds `offset`, without copying, and the offset it begins at;
    // empty outside the text.
    QStringView SpanAt(qsizetype offset, qsizetype* spanStart) const;
    QString Mid(qsizetype offset, qsizetype length) const;
    QString Text() const;
    // Calls `visit` with the text's pieces in order, until it returns false; false then.
    bool ForEachSpan(const std::function<bool(QStringView)>& visit) const;

    // A removed stretch of pieces, kept so that an edit can be undone without copying text.
    class Stretch {
    public:
        Stretch() = default;
        Stretch(Stretch&& other) noexcept;
        Stretch& operator=(Stretch&& other) noexcept;
        ~Stretch();

    private:
        friend class PieceTable;
        PieceTable* owner = nullptr;
        int root = -1;
        void Release();
    };

    // One edit as it was made: `removed` held [at, at + insertedLength) before it.
    struct Edit {
        qsizetype at = 0;
        qsizetype insertedLength = 0;
        Stretch removed;
    };

    // Narrows [at, at + length) to the part inside a text of `total` characters: both ends
    // are clamped, so a range that begins before the text loses only what lies outside.
    static void ClampRange(qsizetype total, qsizetype& at, qsizetype& length);

    // Replaces [at, at + length) with `text`; the range is clamped to the text.
    Edit Replace(qsizetype at, qsizetype length, QStringView text);
    // Puts back what an edit removed; `edit` becomes the edit that redoes it.
    void Revert(Edit& edit);
    // Folds `later`, made right after `earlier`, into it where the two make one edit: typing
    // that goes on where the last insertion ended, or a deletion next to the last deletion.
    bool Combine(Edit& earlier, Edit& later);

private:
    struct Node {
        qsizetype start = 0; // in its buffer
        qsizetype length = 0;
        qsizetype breaks = 0;
        qsizetype sumLength = 0;
        qsizetype sumBreaks = 0;
        quint32 priority = 0;
        int left = -1;
        int right = -1;
        bool added = false; // in the append buffer
    };
    struct Buffer {
        QString text;
        // Offsets just past each line break, in order.
        std::vector<qsizetype> starts;
        void Index(qsizetype from, qsizetype to);
    };

    Buffer& BufferOf(const Node& n) { return n.added ? m_added : m_original; }
    const Buffer& BufferOf(const Node& n) const { return n.added ? m_added : m_original; }
    qsizetype BreaksIn(const Buffer& b, qsizetype start, qsizetype length) const;
    int NewNode(bool added, qsizetype start, qsizetype length);
    void Free(int node);
    void Update(int node);
    qsizetype SumLength(int node) const { return node < 0 ? 0 : m_nodes[size_t(node)].sumLength; }
    qsizetype SumBreaks(int node) const { return node < 0 ? 0 : m_nodes[size_t(node)].sumBreaks; }
    void Split(int node, qsizetype offset, int& left, int& right);
    int Merge(int left, int right);
    bool ExtendLast(int node, qsizetype start, qsizetype length);
    qsizetype Append(QStringView text, bool* extendable);
    int Insert(int left, QStringView text);
    void Heal(int& root, qsizetype at);
    QChar CharIn(int root, qsizetype offset) const;
    // The piece of the tree under root that holds offset, and where it starts.
    QStringView SpanIn(int root, qsizetype offset, qsizetype* spanStart) const;
    void AppendRange(int node, qsizetype from, qsizetype to, QString& out) const;

    Buffer m_original;
    Buffer m_added;
    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
    quint32 m_seed = 0x9E3779B9u;
};

} // namespace quillet::textbox
