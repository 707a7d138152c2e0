#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>

namespace quillet {

class Quillet;
class TextBox;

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
