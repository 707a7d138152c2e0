#pragma once

#include "textbox/EditSession.h"
#include "textbox/PieceTable.h"
#include "textbox/ViewRows.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QElapsedTimer>

#include <functional>

class QMimeData;

namespace quillet::textbox {

// The multi-line edit box: a view over an EditSession that lays out only the units it shows
// and behaves as a Windows multi-line edit box (keys, mouse, one-level undo, context menu,
// drops, input methods, screen readers). Its parts are objects and files of their own: the
// session (EditSession), the rows and the scroll model (ViewRows, which owns the layout
// cache), the key table (EditKeys), the caret's moves by keys and by the mouse
// (CaretMoves.cpp); TextView.cpp has the events, the painting, the clipboard and the input
// methods.
class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    const PieceTable& Document() const { return m_doc; }

    // Replaces the whole text (shared, not copied) and forgets the undo step. With a
    // `progress`, the box is read-only meanwhile and the function is called with the share
    // done (0..1000) between chunks and once with 1000 at the end. Edited is raised once.
    void Assign(const StoredText& text, const std::function<void(int)>& progress);
    bool IsLoading() const { return m_session.IsLoading(); }

    qsizetype Caret() const { return m_session.Caret(); }
    qsizetype Anchor() const { return m_session.Anchor(); }
    qsizetype SelectionStart() const { return m_session.SelectionStart(); }
    qsizetype SelectionEnd() const { return m_session.SelectionEnd(); }
    bool HasSelection() const { return m_session.HasSelection(); }
    QString SelectedText() const { return m_session.SelectedText(); }
    // A position between a CR and its LF becomes the end of that line; out of range clamps.
    qsizetype Normalized(qsizetype pos) const { return m_session.Normalized(pos); }
    // Normalized, then out of the inside of a character (a surrogate pair, a letter and its
    // marks, an emoji sequence) to its end when `forward`, else to its start.
    qsizetype Boundary(qsizetype pos, bool forward) const { return m_session.Boundary(pos, forward); }
    // Widens [at, at + length) to whole characters and whole line ends, as the keys edit.
    void WholeCharacters(qsizetype& at, qsizetype& length) const { m_session.WholeCharacters(at, length); }
    // Every selection lands on whole characters.
    void Select(qsizetype anchor, qsizetype caret, bool ensureVisible = true);

    using EditKind = EditSession::EditKind;
    // Replaces [at, at + length) (clamped to the text) with `text` as one undo step (typing and deleting runs of
    // the same kind join the step before). The caret goes after the new text when
    // `moveCaret`, else keeps its place in the text.
    void Replace(qsizetype at, qsizetype length, const QString& text, EditKind kind = EditKind::Command,
                 bool moveCaret = true);
    void ReplaceSelection(const QString& text, EditKind kind = EditKind::Command);

    // The most characters an edit may leave in the box (EditSession::SetMaxLength).
    void SetMaxLength(qsizetype characters) { m_session.SetMaxLength(characters); }

    // The one-level undo: undoes the last edit; again, redoes it.
    void Undo();
    bool CanUndo() const { return m_session.CanUndo(); }
    void ForgetUndo() { m_session.ForgetUndo(); }

    // The line end typed by Enter and given to the line breaks of pasted, dropped and
    // input-method text.
    void SetNewLine(const QString& lineEnd) { m_newLine = lineEnd; }
    QString WithNewLines(QStringView text) const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    void Copy() const;
    void Cut();
    // The one paste of the box and of the Edit menu: the clipboard's plain text (with
    // QClipboard::Selection, the X11 primary selection's) over the selection.
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard);
    // What a paste or a drop takes: the text/plain form alone, empty when there is none (a
    // picture, HTML alone, copied files).
    static QString PlainText(const QMimeData* source);
    void DeleteSelection();

    // Where a position is shown, in viewport coordinates; empty when it is out of view.
    QRect PositionRect(qsizetype pos) const { return m_rows.PositionRect(pos); }
    // The position nearest to a point of the viewport.
    qsizetype PositionAt(const QPoint& point) const { return m_rows.PositionAt(point); }
    void EnsureVisible(qsizetype pos) { m_rows.EnsureVisible(pos); }
    // The row of the box that `pos` lies in: its first offset, and where the next row begins
    // (after the line break when the row ends its line).
    void RowRange(qsizetype pos, qsizetype* start, qsizetype* next) const { m_rows.RowRange(pos, start, next); }
    // The offset of the first character of the top row.
    qsizetype TopOffset() const { return m_rows.Top(); }
    int VisibleRows() const { return m_rows.VisibleRows(); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // While Edited is raised: the inserted text when the edit was given it as one string
    // (null for an undo), so that a subscriber can share it instead of copying it.
    const QString* InsertedText() const { return m_session.InsertedText(); }

Q_SIGNALS:
    // The session's one notice of a change, as it was applied: [at, at + removed) now holds
    // `added` characters. Raised by every edit (typing, commands, undo and redo, assignments),
    // after the view has followed it.
    void Edited(qsizetype at, qsizetype removed, qsizetype added);
    // After every change of the text, once, when the edit is done: after Edited and whatever
    // its subscribers did.
    void Changed();

protected:
    virtual QMimeData* createMimeDataFromSelection() const;
    virtual void insertFromMimeData(const QMimeData* source);

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr int kMargin = ViewRows::kMargin;

    qsizetype CharLeft(qsizetype pos) const;
    qsizetype CharRight(qsizetype pos) const;
    qsizetype Vertical(qsizetype pos, qsizetype rows);
    qsizetype RowHome(qsizetype pos) const;
    qsizetype RowEnd(qsizetype pos) const;
    // The start of the character under a point of the viewport.
    qsizetype CharacterAt(const QPoint& point) const;
    void Navigate(QKeyEvent* event);
    void ExtendSelection(qsizetype pos);
    void EndComposition();
    // Where the text given to input methods around the caret begins.
    qsizetype SurroundingStart() const;
    void OfferPrimary();
    void SetDropCaret(qsizetype pos);
    // What the row painting leaves out: the selected ends of rows and lines, the drop caret.
    void PaintOverText();
    void DeleteKey(bool backward);

    void ResetBlink();
    void CaretMoved();
    void AnnounceSelection();
    // The subscribers to the session's Edited, besides the rows.
    void AnnounceEdit(qsizetype at, qsizetype removed, qsizetype added);
    void CaretEdited();
    bool IsAssignment() const { return m_session.IsAssignment(); }

    EditSession m_session;
    const PieceTable& m_doc;
    ViewRows m_rows;

    int m_wheelRemainder = 0;
    qreal m_goalX = -1; // kept through Up and Down
    QString m_newLine = QStringLiteral("\r\n");
    bool m_readOnly = false;
    bool m_selecting = false; // the left button is down
    // What a drag selects by, and the word or line a double or triple click selected first.
    enum class SelectBy { Characters, Words, Lines };
    SelectBy m_selectBy = SelectBy::Characters;
    qsizetype m_grabStart = 0;
    qsizetype m_grabEnd = 0;
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickAt;
    int m_preeditCursor = 0;
    bool m_ending = false; // EndComposition has asked the input method to commit
    QString m_endCommit;   // what it committed then
    QString m_echo;        // a commit of this text, next and soon, is the same one again
    QBasicTimer m_echoTimer;
    qsizetype m_dropCaret = -1; // where a drag would drop, shown while it moves over the box

    bool m_caretShown = true;
    QBasicTimer m_blink;
    QBasicTimer m_autoScroll;
    QBasicTimer m_primaryTimer;
    QElapsedTimer m_sinceInput;
    QPoint m_lastMouse;
};

} // namespace quillet::textbox
