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
#include <QComboBox>
#include <QLabel>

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
    const QString text = QStringLiteral("The file (") + ShownFileName(w.CMDialog1->FileName) +
                         QStringLiteral(") has changed.Do you want to save the changes?");
    switch (MsgBox(text, 51, w.Caption())) {
    case MsgResult::Yes:
        w.CMDialog1->Filter = SaveFilter;
        w.CMDialog1->FilterIndex = 2;
        if (!w.CMDialog1->ShowSave())
            return false;
        {
            const bool saved = SaveDocumentText(w, w.CMDialog1->FileName);
            WriteDocumentSettings(w, w.CMDialog1->FileName);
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
    w.SetCaption(kUntitledCaption);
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
    OpenFile(w.CMDialog1->FileName);
}

void FileCommands::OpenFile(const QString& path)
{
    w.CMDialog1->FileName = path;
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
    w.SetCaption(kAppTitle);
    w.Text1->hide();
    w.SetModified(false);
}

void FileCommands::Save()
{
    // With no document open there is nothing to save; writing the empty box to the save
    // path would destroy the file that was closed.
    if (w.Caption() == kAppTitle)
        return;
    // A write that failed leaves the marker shown, so that the next close still asks.
    if (w.Caption() == kUntitledCaption) {
        w.CMDialog1->Filter = SaveFilter;
        w.CMDialog1->FilterIndex = 2;
        if (!w.CMDialog1->ShowSave())
            return;
        w.Text1->show();
        w.SavePath = w.CMDialog1->FileName;
        const bool saved = SaveDocumentText(w, w.SavePath);
        WriteDocumentSettings(w, w.SavePath);
        if (saved)
            w.SetModified(false);
    }
    const bool saved = QuickSave(w, w.SavePath);
    WriteDocumentSettings(w, w.SavePath);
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
    w.Text1->show();
    w.SavePath = w.CMDialog1->FileName;
    const bool saved = SaveDocumentText(w, w.SavePath);
    if (writeSettings)
        WriteDocumentSettings(w, w.SavePath);
    // A failed write leaves the marker shown, so that the next close still asks.
    if (saved)
        w.SetModified(false);
    w.SetCaption(kCaptionPrefix + w.SavePath);
    SetComboText(w.Combo3, QStringLiteral("Working"));
}

void FileCommands::RecordRecentPath(const QString& path)
{
    w.Label1->setText(path);
    w.mnuFileRecent->setEnabled(true);
    w.mnuFileRecent->setText(PlainMenuText(ShownFileName(path)));
}

void FileCommands::OpenRecent()
{
    const QString path = w.Label1->text();
    if (ReadDocumentFile(w, path) == ReadOutcome::TooLarge)
        return;
    ReadDocumentSettings(w, path);
}

} // namespace quillet
