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
    return doc_.Mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

qsizetype EditSession::Normalized(qsizetype pos) const
{
    return NormalizedPos(doc_, pos);
}

qsizetype EditSession::Boundary(qsizetype pos, bool forward) const
{
    return GraphemeBoundary(doc_, Normalized(pos), forward);
}

bool EditSession::Place(qsizetype anchor, qsizetype caret)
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
    anchor_ = anchor;
    caret_ = caret;
    return moved;
}

bool EditSession::Admit(qsizetype& at, qsizetype& length, const QString& text) const
{
    if (loading_)
        return false;
    PieceTable::ClampRange(doc_.Length(), at, length);
    if (length == 0 && text.isEmpty())
        return false;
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
    if (text.size() > length && doc_.Length() - length + text.size() > maxLength_) {
        // Every edit comes through here, so this is the one place that tells the user; a
        // beep alone would leave them guessing why what they typed or pasted is not there.
        MsgBox(QStringLiteral("The document cannot grow past %1 characters; the text was not inserted.")
                   .arg(QLocale(QLocale::English).toString(qlonglong(maxLength_))),
               48, QStringLiteral("Quillet '97"));
        return false;
    }
    return true;
}

void EditSession::Apply(qsizetype at, qsizetype length, const QString& text, EditKind kind, bool moveCaret)
{
    startBefore_ = SelectionStart();
    endBefore_ = SelectionEnd();
    KeepRemoved(at, length);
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
    Notify(at, length, text.size(), &text, moveCaret, false);
}

bool EditSession::Undo()
{
    if (loading_ || !undo_)
        return false;
    PieceTable::Edit& edit = undo_->edit;
    const qsizetype at = edit.at, removed = edit.insertedLength;
    startBefore_ = SelectionStart();
    endBefore_ = SelectionEnd();
    KeepRemoved(at, removed);
    doc_.Revert(edit);
    // An edit after an undo or a redo is a step of its own.
    undo_->open = false;
    const qsizetype added = edit.insertedLength;
    caret_ = anchor_ = Normalized(at + added);
    Notify(at, removed, added, nullptr, true, false);
    return true;
}

void EditSession::Assign(const QString& text, const std::function<void(qsizetype, qsizetype)>& indexed, qsizetype chunk,
                         const std::function<void()>& settled)
{
    loading_ = true;
    const qsizetype oldLength = doc_.Length();
    // An assignment starts afresh: no selection of the old text is told as changed.
    startBefore_ = endBefore_ = 0;
    KeepRemoved(0, oldLength);
    undo_.reset(); // its pieces belong to the text being replaced
    caret_ = anchor_ = 0;
    doc_.Reset(text, indexed, chunk);
    if (settled)
        settled();
    loading_ = false;
    Notify(0, oldLength, text.size(), &text, true, true);
}

void EditSession::KeepRemoved(qsizetype at, qsizetype length)
{
    removedText_ = removedWanted_ && removedWanted_(length) ? doc_.Mid(at, length) : QString();
}

void EditSession::Notify(qsizetype at, qsizetype removed, qsizetype added, const QString* inserted, bool caretPlaced,
                         bool assignment)
{
    inserted_ = inserted;
    caretPlaced_ = caretPlaced;
    assignment_ = assignment;
    Q_EMIT Edited(at, removed, added);
    inserted_ = nullptr;
    caretPlaced_ = false;
    assignment_ = false;
    removedText_.clear();
}

} // namespace quillet::textbox
