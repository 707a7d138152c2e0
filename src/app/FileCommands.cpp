#include "app/FileCommands.h"

#include "app/DocumentSettings.h"
#include "app/DocumentStorage.h"
#include "app/Quillet.h"
#include "platform/CommonDialog.h"
#include "platform/FileNames.h"
#include "platform/MsgBox.h"
#include "platform/PlainText.h"
#include "textbox/TextBox.h"
#include "ui/ComboClick.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>

namespace quillet {

const QString FileCommands::SaveFilter = QStringLiteral("All files (*.*)|*.*|Quillet documents (*.Qlt)|*.Qlt");
const QString FileCommands::OpenFilter = QStringLiteral(
    "Text documents (*.Txt)|*.Txt|Quillet documents (*.Qlt)|*.Qlt|HTML documents (*.Htm)|*.Htm|All files (*.*)|*.*|");

FileCommands::FileCommands(Quillet& window)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("FileCommands"));
    connect(w.mnuFileNew, &QAction::triggered, this, &FileCommands::New);
    connect(w.mnuFileOpen, &QAction::triggered, this, &FileCommands::Open);
    connect(w.mnuFileClose, &QAction::triggered, this, &FileCommands::Close);
    connect(w.mnuFileSave, &QAction::triggered, this, &FileCommands::Save);
    connect(w.mnuFileSaveAs, &QAction::triggered, this, &FileCommands::SaveAs);
    connect(w.mnuFileRecent, &QAction::triggered, this, &FileCommands::OpenRecent);
}

bool FileCommands::SaveChangesPrompt()
{
    if (!w.Modified())
        return true;
    Document& doc = w.document();
    const QString text = QStringLiteral("The file (") + ShownFileName(doc.DialogFileName()) +
                         QStringLiteral(") has changed.Do you want to save the changes?");
    switch (MsgBox(text, 51, doc.Caption())) {
    case MsgResult::Yes:
        w.CMDialog1->Filter = SaveFilter;
        w.CMDialog1->FilterIndex = 2;
        if (!w.CMDialog1->ShowSave())
            return false;
        {
            const bool saved = SaveDocumentText(w, doc.DialogFileName());
            WriteDocumentSettings(w, doc.DialogFileName());
            // The edits are not on disk: the caller must not discard them.
            return saved;
        }
    case MsgResult::No:
        return true;
    default:
        return false;
    }
}

void FileCommands::New()
{
    if (!SaveChangesPrompt())
        return;
    w.Text1->show();
    w.Text1->SetText(QString());
    w.Text1->SetEncoding(TextEncoding::Utf8);
    w.Text1->SetDefaultLineEnd(LineEnd::CrLf);
    w.document().MakeUntitled();
    w.Text1->SetFontSize(12);
    SetComboText(w.Combo1, QStringLiteral("12"));
    w.mnuFontsSize12->setChecked(true);
    ResetLook();
    w.SetModified(false);
}

void FileCommands::ResetLook()
{
    w.Text1->SetFontName(QStringLiteral("Times New Roman"));
    w.Label6->setText(QStringLiteral("Times New Roman"));
    w.Text1->SetFontSize(12);
    w.mnuViewReset->trigger();
    SetComboText(w.Combo5, QStringLiteral("Reset all"));
    SetComboText(w.Combo6, QStringLiteral("Reset all"));
    w.mnuFontsTypeRefresh->trigger();
    SetComboText(w.Combo4, QStringLiteral("Refresh"));
}

void FileCommands::Open()
{
    if (!SaveChangesPrompt())
        return;
    w.CMDialog1->Filter = OpenFilter;
    w.CMDialog1->FilterIndex = 2;
    // A cancelled dialog ends Open with nothing read and nothing changed, the box's
    // visibility included (after Close it stays hidden): the dialog keeps its previous
    // name, which is no choice of the user's.
    if (!w.CMDialog1->ShowOpen())
        return;
    OpenFile(w.document().DialogFileName());
}

void FileCommands::OpenFile(const QString& path)
{
    w.document().SetDialogFileName(path);
    // A file too large to hold is refused before anything changes.
    if (ReadDocumentFile(w, path) == ReadOutcome::TooLarge)
        return;
    w.Text1->show();
    if (!ReadDocumentSettings(w, path))
        return;
    RecordRecentPath(path);
    w.SetModified(false);
}

void FileCommands::Close()
{
    if (!SaveChangesPrompt())
        return;
    w.Text1->SetText(QString());
    w.document().MakeClosed();
    w.Text1->hide();
    w.SetModified(false);
}

void FileCommands::Save()
{
    // With no document open there is nothing to save; writing the empty box to the save
    // path would destroy the file that was closed.
    Document& doc = w.document();
    if (doc.IsClosed())
        return;
    // A write that failed leaves the marker shown, so that the next close still asks.
    if (doc.IsUntitled()) {
        w.CMDialog1->Filter = SaveFilter;
        w.CMDialog1->FilterIndex = 2;
        if (!w.CMDialog1->ShowSave())
            return;
        w.Text1->show();
        doc.SetSavePath(doc.DialogFileName());
        const bool saved = SaveDocumentText(w, doc.SavePath());
        WriteDocumentSettings(w, doc.SavePath());
        if (saved)
            w.SetModified(false);
    }
    const bool saved = QuickSave(w, doc.SavePath());
    WriteDocumentSettings(w, doc.SavePath());
    if (saved)
        w.SetModified(false);
}

void FileCommands::SaveAs()
{
    SaveUnderNewName(SaveFilter, true);
}

void FileCommands::SaveUnderNewName(const QString& filter, bool writeSettings)
{
    w.CMDialog1->Filter = filter;
    w.CMDialog1->FilterIndex = 2;
    // A cancelled dialog changes nothing, not even a hidden box's visibility.
    if (!w.CMDialog1->ShowSave())
        return;
    Document& doc = w.document();
    w.Text1->show();
    doc.SetSavePath(doc.DialogFileName());
    const bool saved = SaveDocumentText(w, doc.SavePath());
    if (writeSettings)
        WriteDocumentSettings(w, doc.SavePath());
    // A failed write leaves the marker shown, so that the next close still asks.
    if (saved)
        w.SetModified(false);
    doc.ShowPath(doc.SavePath());
    SetComboText(w.Combo3, QStringLiteral("Working"));
}

void FileCommands::RecordRecentPath(const QString& path)
{
    w.document().SetRecentPath(path);
}

void FileCommands::OpenRecent()
{
    const QString path = w.document().RecentPath();
    if (ReadDocumentFile(w, path) == ReadOutcome::TooLarge)
        return;
    ReadDocumentSettings(w, path);
}

void FileCommands::CheckFileChange()
{
    // The boxes below take the window's activation away and give it back: one look at a time.
    if (m_checkingFile || !w.isVisible())
        return;
    // Not in the middle of something modal (a large load's progress, another question): the
    // change waits for the next return to the window.
    if (QApplication::activeModalWidget())
        return;
    m_checkingFile = true;
    const auto done = qScopeGuard([this] { m_checkingFile = false; });
    Document& doc = w.document();
    const QString path = doc.Path();
    switch (doc.TakeFileChange()) {
    case Document::FileChange::None:
        return;
    case Document::FileChange::Removed:
        MsgBox(QStringLiteral("The file (") + ShownFileName(path) + QStringLiteral(") was removed by another program."),
               48, doc.Caption());
        return;
    case Document::FileChange::Changed: {
        QString text = QStringLiteral("The file (") + ShownFileName(path) +
                       QStringLiteral(") was changed by another program. Do you want to read it again?");
        if (doc.Modified())
            text += QStringLiteral("\nYour unsaved changes will be lost.");
        if (MsgBox(text, 36, doc.Caption()) != MsgResult::Yes)
            return;
        // As Open reads it, though the caption names it already.
        if (ReadDocumentFile(w, path, true) == ReadOutcome::TooLarge)
            return;
        if (!ReadDocumentSettings(w, path))
            return;
        w.SetModified(false);
        return;
    }
    }
}

} // namespace quillet
