#pragma once

#include "textbox/TextFormat.h"
#include "textbox/TextView.h"

#include <QString>

#include <functional>
#include <memory>

namespace quillet {

// The clipboard's plain text, by the one rule of every paste (the box's own Paste: Edit >
// Paste, Ctrl+V, the Paste button, Shift+Ins, the context menu, the middle button, drops);
// empty when it holds none (a picture, a list of copied files).
QString ClipboardPlainText();

// The multi-line text box of the main window: the members the rest of the program uses,
// on the program's own editing engine (src/textbox/).
//
// Text() is the exact document text: every line break as it was read (CR LF, LF or CR,
// mixed in one text if need be), NUL and no-break spaces kept. Positions and lengths
// count CR LF as two characters, as a Windows edit box does.
class TextBox : public textbox::TextView {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    ~TextBox() override;

    // The whole text. SetText replaces it, clears the undo step and raises Change once.
    QString Text() const;
    // The same text as it is held: a text loaded one byte a unit stays so (shared) until edited.
    textbox::StoredText Stored() const;
    void SetText(const QString& text);

    // Replaces the whole text like SetText, in chunks; `progress` is called with the share
    // done (0..1000) between chunks and once with 1000 at the end. The box is read-only and
    // takes no input (keys, mouse, drops, Undo, SetSelText) until it returns; Change is raised
    // once, after the last chunk. The text is shared, one byte a unit where a reader made it so.
    void LoadText(const textbox::StoredText& text, const std::function<void(int)>& progress);

    // Number of characters of Text(), in constant time.
    qsizetype Length() const;
    // Number of lines: one more than the line breaks of Text().
    qsizetype LineCount() const;
    // The characters [at, at + length) of Text(), clamped to it, without building Text().
    QString Mid(qsizetype at, qsizetype length) const;
    // Calls `visit` with Text() in consecutive pieces, as it is held, until it returns false;
    // false then. A save writes the text this way without copying it whole.
    bool ForEachSpan(const std::function<bool(textbox::TextSpan)>& visit) const;

    // A position between the CR and the LF of a line break goes to the end of that line;
    // positions past the end go to the end.
    qsizetype SelStart() const;
    void SetSelStart(qsizetype start); // caret there, nothing selected
    qsizetype SelLength() const;
    void SetSelLength(qsizetype length); // selects from SelStart
    QString SelText() const;
    // Replaces the selection (or inserts at the caret); the caret ends after the new text.
    // The text goes in exactly, each line break as given (commands insert CR LF markup).
    // Nothing selected and nothing to insert is no change and raises no Change.
    void SetSelText(const QString& text);
    // Appends at the end without rebuilding the text, as one edit; the selection stays
    // (a caret at the very end moves along).
    void AppendText(const QString& text);

    // One-level undo of a Windows edit box: undoes the last edit; sent again, redoes it.
    void Undo();
    // Forgets the undo step, as assigning the whole text does.
    void ForgetUndo();

    // The line end given to new lines typed or pasted: CR LF for a new document,
    // the file's first line end for an opened one. Enter inserts it, and the CR LF, LF and
    // CR breaks of pasted, dropped or input-method text become it (a user pastes lines, not
    // line-end kinds); other text keeps its own breaks.
    LineEnd DefaultLineEnd() const;
    void SetDefaultLineEnd(LineEnd lineEnd);

    TextEncoding Encoding() const;
    void SetEncoding(TextEncoding encoding);

    QString FontName() const;
    void SetFontName(const QString& name);
    qreal FontSize() const;
    // False (and nothing changes) for a size a font cannot have: outside 1 to 2000 points.
    bool SetFontSize(qreal points);
    bool FontBold() const;
    void SetFontBold(bool on);
    bool FontItalic() const;
    void SetFontItalic(bool on);
    bool FontUnderline() const;
    void SetFontUnderline(bool on);

    // Colours as Windows colour values (red in the lowest byte; the top byte is ignored).
    // Black on white at first.
    quint32 ForeColor() const;
    void SetForeColor(quint32 colour);
    quint32 BackColor() const;
    void SetBackColor(quint32 colour);

Q_SIGNALS:
    // Raised once for every change of the text: typing, editing, every assignment.
    void Change();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quillet
