/*
 * Carries out the Edit menu's commands on the main window's text box. Cut, Delete and Insert
 * time/date all work by replacing the selection, either with an empty string or with the new text.
 * Cut and Copy share one helper for the clipboard, and the inserted date is built from the
 * locale's own formats.
 */
#include "edit/EditCommands.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace quillet {

namespace {

// Drops the time-zone field (and the spaces before it) from a time format: the general
// date form names no zone.
QString WithoutTimeZone(const QString& format)
{
    // Walks the format once, so HH:mm:ss t becomes HH:mm:ss. Quotes are kept in the result because
    // it is used as a format again, and a t between quotes is literal text, not a zone field.
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            continue;
        }
        out += c;
    }
    // Covers a zone that stood first: t HH:mm leaves a leading space, which goes here.
    return out.trimmed();
}

void PutOnClipboard(const QString& text)
{
    // The old content is cleared whatever the text is, so an empty text still discards it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

EditCommands::EditCommands(Quillet& window)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("EditCommands"));
    connect(w.mnuEditCut, &QAction::triggered, this, &EditCommands::Cut);
    connect(w.mnuEditCopy, &QAction::triggered, this, &EditCommands::Copy);
    connect(w.mnuEditPaste, &QAction::triggered, this, &EditCommands::Paste);
    connect(w.mnuEditSelect, &QAction::triggered, this, &EditCommands::SelectAll);
    connect(w.mnuEditDelete, &QAction::triggered, this, &EditCommands::Delete);
    connect(w.mnuEdit4thDimension, &QAction::triggered, this, &EditCommands::InsertTimeDate);
}

QString EditCommands::GeneralDate(const QDateTime& when, const QLocale& locale)
{
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    // Milliseconds are not tested: 00:00:00.400 gives the date alone, 00:00:01 gives date and
    // time.
    const QTime time = when.time();
    // The clock counts whole seconds; a time of 00:00:00 is the date alone.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(time, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

void EditCommands::Cut()
{
    // Must come before the replacement, which removes the text being copied.
    PutOnClipboard(w.Text1->SelText());
    w.Text1->SetSelText(QString());
}

void EditCommands::Copy()
{
    PutOnClipboard(w.Text1->SelText());
}

void EditCommands::Paste()
{
    w.Text1->Paste();
}

void EditCommands::SelectAll()
{
    // The start goes first, since setting it leaves nothing selected; the length then extends the
    // selection to the end.
    w.Text1->SetSelStart(0);
    w.Text1->SetSelLength(w.Text1->Length());
}

void EditCommands::Delete()
{
    w.Text1->SetSelText(QString());
}

void EditCommands::InsertTimeDate()
{
    w.Text1->SetSelText(GeneralDate(Clock()));
}

} // namespace quillet
