#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace quillet::textbox {

// Consecutive units of the text as a buffer holds them: one byte a unit (Latin-1, every unit
// below U+0100) or UTF-16. Either way it is the same text, unit for unit.
class TextSpan {
public:
    TextSpan() = default;
    TextSpan(QStringView utf16)
        : m_utf16(utf16.utf16())
        , m_size(utf16.size())
    {
    }
    TextSpan(QLatin1StringView latin1)
        : m_latin1(latin1.data())
        , m_size(latin1.size())
    {
    }
    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    QChar at(qsizetype i) const { return m_latin1 ? QChar(uchar(m_latin1[i])) : QChar(m_utf16[i]); }
    QChar back() const { return at(m_size - 1); }
    TextSpan mid(qsizetype from, qsizetype length) const;
    bool IsLatin1() const { return m_latin1 != nullptr; }
    QLatin1StringView Latin1() const { return QLatin1StringView(m_latin1, m_size); }
    QStringView Utf16() const { return QStringView(m_utf16, m_size); }
    void AppendTo(QString& out) const;

private:
    const char* m_latin1 = nullptr;
    const char16_t* m_utf16 = nullptr;
    qsizetype m_size = 0;
};

// A whole text as the piece table takes it, shared and never copied: one byte a unit where
// every unit is below U+0100, else UTF-16. A reader that found the line breaks already hands
// their index along (the offsets just past each break, a CR LF counted once).
class StoredText {
public:
    StoredText() = default;
    StoredText(const QString& utf16) // implicit: every text can be stored as UTF-16
        : m_utf16(utf16)
    {
    }
    static StoredText FromLatin1(const QByteArray& latin1);
    bool IsLatin1() const { return m_isLatin1; }
    qsizetype size() const { return m_isLatin1 ? m_latin1.size() : m_utf16.size(); }
    TextSpan Span() const;
    const QString& Utf16() const { return m_utf16; } // empty when IsLatin1()
    const QByteArray& Latin1() const { return m_latin1; }

    std::shared_ptr<std::vector<qsizetype>> lineStarts; // null: not indexed yet

private:
    QString m_utf16;
    QByteArray m_latin1;
    bool m_isLatin1 = false;
};

// The document text as pieces of two buffers: the text it was loaded with (shared, never
// copied; one byte a unit where it can be) and an append-only UTF-16 buffer of everything
// inserted since. The pieces sit in a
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
    // (`done` characters indexed; 0 while the breaks are first counted), unless the text
    // comes with it (taken over then).
    void Reset(const StoredText& text, const std::function<void(qsizetype, qsizetype)>& progress = {},
               qsizetype chunk = qsizetype(4) << 20);
    // Whether the loaded text is held one byte a unit.
    bool LoadedAsLatin1() const { return m_original.narrow; }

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
    TextSpan SpanAt(qsizetype offset, qsizetype* spanStart) const;
    QString Mid(qsizetype offset, qsizetype length) const;
    QString Text() const;
    // The text as it is held: the loaded text itself (shared, one byte a unit where it was
    // loaded so) while it is untouched, else Text().
    StoredText Stored() const;
    // Calls `visit` with the text's pieces in order, until it returns false; false then.
    bool ForEachSpan(const std::function<bool(TextSpan)>& visit) const;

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
        QByteArray latin1; // the units instead, when `narrow`
        bool narrow = false;
        // Offsets just past each line break, in order.
        std::vector<qsizetype> starts;
        qsizetype Size() const { return narrow ? latin1.size() : text.size(); }
        char16_t Unit(qsizetype i) const { return narrow ? char16_t(uchar(latin1[i])) : text[i].unicode(); }
        TextSpan Span(qsizetype start, qsizetype length) const
        {
            return narrow ? TextSpan(QLatin1StringView(latin1.constData() + start, length))
                          : TextSpan(QStringView(text).mid(start, length));
        }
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
    TextSpan SpanIn(int root, qsizetype offset, qsizetype* spanStart) const;
    void AppendRange(int node, qsizetype from, qsizetype to, QString& out) const;

    Buffer m_original;
    Buffer m_added;
    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
    quint32 m_seed = 0x9E3779B9u;
};

} // namespace quillet::textbox
