#pragma once

#include "textbox/CharacterBreaks.h"
#include "textbox/PieceTable.h"

#include <QObject>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace quillet::textbox {

// The text being edited and where the user is in it: the caret, the anchor of the selection,
// the one-level undo of a Windows edit box and the one path every change of the text takes.
// Each change is told once, by Edited, to the layout cache, the rows and scroll bar, the
// caret, the screen readers and whoever else subscribes (the recovery journal), in that order.
class EditSession : public QObject {
    Q_OBJECT
public:
    explicit EditSession(QObject* parent = nullptr);
    ~EditSession() override;

    const PieceTable& Document() const { return m_doc; }
    bool IsLoading() const { return m_loading; }

    qsizetype Caret() const { return m_caret; }
    qsizetype Anchor() const { return m_anchor; }
    qsizetype SelectionStart() const { return std::min(m_caret, m_anchor); }
    qsizetype SelectionEnd() const { return std::max(m_caret, m_anchor); }
    bool HasSelection() const { return m_caret != m_anchor; }
    QString SelectedText() const;
    // A position between a CR and its LF becomes the end of that line; out of range clamps.
    qsizetype Normalized(qsizetype pos) const;
    // Normalized, then out of the inside of a character (a surrogate pair, a letter and its
    // marks, an emoji sequence) to its end when `forward`, else to its start.
    qsizetype Boundary(qsizetype pos, bool forward) const;
    // Widens [at, at + length) (clamped to the text) to whole characters and whole line ends;
    // an empty range goes to the start of the character it is in.
    void WholeCharacters(qsizetype& at, qsizetype& length) const;
    const CharacterBreaks& Breaks() const { return m_breaks; }
    // Places the selection on whole characters; true when it moved. A typing run ends here.
    bool Place(qsizetype anchor, qsizetype caret);

    enum class EditKind { Command, Typing, Backspace, Delete };
    // Makes [at, at + length) a range an edit may replace with `text`: clamped to the text,
    // never half a surrogate pair. False when the edit is no change, or would grow the text
    // past MaxLength (which a message box tells the user).
    bool Admit(qsizetype& at, qsizetype& length, const QString& text) const;
    // Replaces an admitted range with `text` as one undo step (typing and deleting runs of the
    // same kind join the step before). The caret goes after the new text when `moveCaret`,
    // else keeps its place in the text.
    void Apply(qsizetype at, qsizetype length, const QString& text, EditKind kind, bool moveCaret);
    // The one-level undo: undoes the last edit; again, redoes it. False when there is none.
    bool Undo();
    bool CanUndo() const { return m_undo.has_value(); }
    void ForgetUndo() { m_undo.reset(); }

    // Replaces the whole text (shared, not copied) and forgets the undo step. The line index
    // is built in `chunk`-character steps with `indexed(done, total)` between them; `settled`
    // runs once the text is in place, still loading, before Edited is raised.
    void Assign(const StoredText& text, const std::function<void(qsizetype, qsizetype)>& indexed, qsizetype chunk,
                const std::function<void()>& settled);

    // The most characters an edit may leave in the box, as an edit box's text limit: an edit
    // that would make the text longer than this changes nothing and says so in a message box.
    // One that shrinks or keeps the length is always made, and loaded text is never cut.
    void SetMaxLength(qsizetype characters) { m_maxLength = std::max<qsizetype>(0, characters); }

    // Whether subscribers want the removed text of an edit of this many characters (it is
    // read before the edit, so only when someone needs it).
    void SetRemovedTextWanted(std::function<bool(qsizetype)> wanted) { m_removedWanted = std::move(wanted); }

    // While Edited is raised: the inserted text when the edit was given it as one string
    // (null for an undo), so that a subscriber can share it instead of copying it.
    const QString* InsertedText() const { return m_inserted; }
    // While Edited is raised: the removed text when it was wanted, else empty.
    const QString& RemovedText() const { return m_removedText; }
    // While Edited is raised: whether the edit placed the caret (after the new text, or at
    // the start of an assigned text), and the selection before it.
    bool CaretPlaced() const { return m_caretPlaced; }
    // While Edited is raised: whether the edit was an assignment of the whole text, which the
    // view has laid out afresh before it is told.
    bool IsAssignment() const { return m_assignment; }
    qsizetype SelectionStartBefore() const { return m_startBefore; }
    qsizetype SelectionEndBefore() const { return m_endBefore; }

Q_SIGNALS:
    // After every change of the text, once: [at, at + removed) now holds `added` characters.
    void Edited(qsizetype at, qsizetype removed, qsizetype added);

private:
    void Notify(qsizetype at, qsizetype removed, qsizetype added, const QString* inserted, bool caretPlaced,
                bool assignment);
    void KeepRemoved(qsizetype at, qsizetype length);

    PieceTable m_doc;
    CharacterBreaks m_breaks;
    // The one undo step. Kept after m_doc so that it goes first.
    struct UndoStep {
        PieceTable::Edit edit;
        EditKind kind = EditKind::Command;
        bool open = false; // the next edit of the same kind may join it
    };
    std::optional<UndoStep> m_undo;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    qsizetype m_maxLength = std::numeric_limits<qsizetype>::max();
    bool m_loading = false;
    std::function<bool(qsizetype)> m_removedWanted;
    const QString* m_inserted = nullptr;
    QString m_removedText;
    bool m_caretPlaced = false;
    bool m_assignment = false;
    qsizetype m_startBefore = 0;
    qsizetype m_endBefore = 0;
};

} // namespace quillet::textbox
