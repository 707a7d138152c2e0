#include "textbox/EditSession.h"

#include "textbox/CaretMoves.h"

#include "platform/MsgBox.h"

#include <QLocale>

namespace quillet::textbox {

EditSession::EditSession(QObject* parent)
    : QObject(parent)
{
}

EditSession::~EditSession() = default;

QString EditSession::SelectedText() const
{
    return m_doc.Mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

qsizetype EditSession::Normalized(qsizetype pos) const
{
    return NormalizedPos(m_doc, pos);
}

qsizetype EditSession::Boundary(qsizetype pos, bool forward) const
{
    return GraphemeBoundary(m_doc, m_breaks, Normalized(pos), forward);
}

void EditSession::WholeCharacters(qsizetype& at, qsizetype& length) const
{
    PieceTable::ClampRange(m_doc.Length(), at, length);
    qsizetype end = at + length;
    at = Boundary(at, false);
    if (length == 0) {
        length = 0;
        return;
    }
    // An end between a CR and its LF takes the LF too.
    if (end > 0 && end < m_doc.Length() && m_doc.At(end) == u'\n' && m_doc.At(end - 1) == u'\r')
        ++end;
    end = GraphemeBoundary(m_doc, m_breaks, end, true);
    length = std::max<qsizetype>(0, end - at);
}

bool EditSession::Place(qsizetype anchor, qsizetype caret)
{
    // Whole characters only, whoever places the caret: a selection grows to take in every
    // character it touches, a caret inside one goes to its start.
    const bool forward = caret > anchor;
    anchor = Boundary(anchor, !forward && anchor != caret);
    caret = Boundary(caret, forward);
    // Typing or deleting after the caret was placed is a step of its own.
    if (m_undo)
        m_undo->open = false;
    const bool moved = anchor != m_anchor || caret != m_caret;
    m_anchor = anchor;
    m_caret = caret;
    return moved;
}

bool EditSession::Admit(qsizetype& at, qsizetype& length, const QString& text) const
{
    if (m_loading)
        return false;
    PieceTable::ClampRange(m_doc.Length(), at, length);
    if (length == 0 && text.isEmpty())
        return false;
    // Never half of a surrogate pair, whatever the caller counted: it would be saved as U+FFFD.
    auto inPair = [this](qsizetype p) {
        return p > 0 && p < m_doc.Length() && m_doc.At(p).isLowSurrogate() && m_doc.At(p - 1).isHighSurrogate();
    };
    const qsizetype end = at + length;
    if (inPair(at)) {
        --at;
        if (length > 0)
            ++length;
    }
    if (length > 0 && inPair(end))
        ++length;
    if (text.size() > length && m_doc.Length() - length + text.size() > m_maxLength) {
        // Every edit comes through here, so this is the one place that tells the user; a
        // beep alone would leave them guessing why what they typed or pasted is not there.
        MsgBox(QStringLiteral("The document cannot grow past %1 characters; the text was not inserted.")
                   .arg(QLocale(QLocale::English).toString(qlonglong(m_maxLength))),
               48, QStringLiteral("Quillet '97"));
        return false;
    }
    return true;
}

void EditSession::Apply(qsizetype at, qsizetype length, const QString& text, EditKind kind, bool moveCaret)
{
    m_startBefore = SelectionStart();
    m_endBefore = SelectionEnd();
    KeepRemoved(at, length);
    PieceTable::Edit edit = m_doc.Replace(at, length, text);
    const bool joined = m_undo && m_undo->open && kind != EditKind::Command && m_undo->kind == kind &&
                        m_doc.Combine(m_undo->edit, edit);
    if (!joined) {
        m_undo.reset();
        m_undo = UndoStep{std::move(edit), kind, kind != EditKind::Command};
    }
    const qsizetype delta = text.size() - length;
    auto adjust = [&](qsizetype p) { return Normalized(p <= at ? p : p >= at + length ? p + delta : at); };
    if (moveCaret) {
        m_caret = m_anchor = Normalized(at + text.size());
    } else {
        m_caret = adjust(m_caret);
        m_anchor = adjust(m_anchor);
    }
    Notify(at, length, text.size(), &text, moveCaret, false);
}

bool EditSession::Undo()
{
    if (m_loading || !m_undo)
        return false;
    PieceTable::Edit& edit = m_undo->edit;
    const qsizetype at = edit.at, removed = edit.insertedLength;
    m_startBefore = SelectionStart();
    m_endBefore = SelectionEnd();
    KeepRemoved(at, removed);
    m_doc.Revert(edit);
    // An edit after an undo or a redo is a step of its own.
    m_undo->open = false;
    const qsizetype added = edit.insertedLength;
    m_caret = m_anchor = Normalized(at + added);
    Notify(at, removed, added, nullptr, true, false);
    return true;
}

void EditSession::Assign(const StoredText& text, const std::function<void(qsizetype, qsizetype)>& indexed,
                         qsizetype chunk, const std::function<void()>& settled)
{
    m_loading = true;
    const qsizetype oldLength = m_doc.Length();
    // An assignment starts afresh: no selection of the old text is told as changed.
    m_startBefore = m_endBefore = 0;
    KeepRemoved(0, oldLength);
    m_undo.reset(); // its pieces belong to the text being replaced
    m_caret = m_anchor = 0;
    m_doc.Reset(text, indexed, chunk);
    if (settled)
        settled();
    m_loading = false;
    // A text held one byte a unit has no string to share: subscribers read it from the table.
    Notify(0, oldLength, text.size(), text.IsLatin1() ? nullptr : &text.Utf16(), true, true);
}

void EditSession::KeepRemoved(qsizetype at, qsizetype length)
{
    m_removedText = m_removedWanted && m_removedWanted(length) ? m_doc.Mid(at, length) : QString();
}

void EditSession::Notify(qsizetype at, qsizetype removed, qsizetype added, const QString* inserted, bool caretPlaced,
                         bool assignment)
{
    m_inserted = inserted;
    m_caretPlaced = caretPlaced;
    m_assignment = assignment;
    Q_EMIT Edited(at, removed, added);
    m_inserted = nullptr;
    m_caretPlaced = false;
    m_assignment = false;
    m_removedText.clear();
}

} // namespace quillet::textbox
