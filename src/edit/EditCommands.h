#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>

namespace quillet {

class Quillet;
class TextBox;

// The clipboard's plain text; empty when it holds none (a picture, a list of copied files).
QString ClipboardPlainText();

// Pastes the clipboard's plain text over the box's selection, its CR LF, LF and CR breaks
// made the document's line end: the box's own paste, which Shift+Ins, its context menu,
// the middle button and drops use too. Edit > Paste, Ctrl+V and the Paste button all paste
// through it.
void PasteClipboard(TextBox& box);

// The Edit menu's Cut, Copy, Paste, Select all, Delete and Insert time/date on the
// document's text box. The clipboard is the system clipboard, plain text only.
// (Undo lives in the toolbar's Undo button, Insert character in its own window.)
class EditCommands : public QObject {
    Q_OBJECT
public:
    explicit EditCommands(Quillet& window);

    // Where Insert time/date reads the current date and time.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // The locale's general date form: short date, one space, long time, or the date alone
    // at exactly midnight.
    static QString GeneralDate(const QDateTime& when, const QLocale& locale = QLocale::system());

    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    void Delete();
    void InsertTimeDate();

private:
    Quillet& w;
};

} // namespace quillet
