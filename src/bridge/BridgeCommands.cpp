#include "bridge/BridgeCommands.h"

#include "app/Quillet.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "ui/ComboClick.h"
#include "ui/QuestionMode.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>

namespace quillet {

namespace {

const QString kExportTitle = QStringLiteral("Quillet '97 Export");

void putOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// Keeps the first failure of a row of steps; every step still runs, as designed.
struct FirstFailure {
    QString error;
    void note(const WordResult& result)
    {
        if (!result && error.isEmpty())
            error = result.error;
    }
    bool failed() const { return !error.isEmpty(); }
};

} // namespace

BridgeCommands::BridgeCommands(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_export(&window, [this](QWidget* owner) {
        auto* win = new Export(owner);
        const auto buttons = win->FormatButtons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            const ExportFormat& format = ExportFormats()[i];
            connect(buttons[i], &SSCommand::Click, this, [this, &format] { ExportDocument(format); });
        }
        return win;
    })
{
    setObjectName(QStringLiteral("BridgeCommands"));
    connect(w.mnuFileExport, &QAction::triggered, this, [this] { ShowExport(); });
}

Export& BridgeCommands::ShowExport()
{
    Export& window = m_export.Show();
    SetComboText(w.Combo3, QStringLiteral("Working"));
    return window;
}

void BridgeCommands::ExportDocument(const ExportFormat& format)
{
    if (w.InQuestionMode()) {
        ShowExplanation(format.explanation);
        return;
    }

    const QString text = w.Text1->Text();
    FirstFailure failure;
    {
        WordBasic word(Services);
        putOnClipboard(text);
        failure.note(word.FileNew());
        failure.note(word.EditPaste());
        // What reached the word processor is what gets written; another program taking the
        // clipboard in between must not end up in the file unnoticed.
        if (!failure.failed() && word.ActiveText() != text)
            failure.note(WordResult::Failed(
                QStringLiteral("The document did not reach the word processor whole through the clipboard.")));
        if (!failure.failed())
            failure.note(word.FileSaveAs(format.fileName, format.format));
        failure.note(word.FileClose(2));
    }
    if (failure.failed()) {
        MsgBox(QStringLiteral("%1 could not be written.\n\n%2")
                   .arg(QDir::toNativeSeparators(WordBasic::ResolvedPath(format.fileName)), failure.error),
               48, kExportTitle);
        return;
    }
    MsgBox(format.success, 40, kExportTitle);
}

void BridgeCommands::CheckSpelling()
{
    const QString original = w.Text1->Text();
    FirstFailure failure;
    bool changed = false;
    {
        WordBasic word(Services);
        putOnClipboard(original);
        failure.note(word.FileNew());
        failure.note(word.EditPaste());
        if (!failure.failed() && word.ActiveText() != original)
            failure.note(WordResult::Failed(
                QStringLiteral("The document did not reach the word processor whole through the clipboard.")));
        if (!failure.failed())
            failure.note(word.ToolsSpelling());
        failure.note(word.EditSelectAll());
        QGuiApplication::clipboard()->clear();
        failure.note(word.EditCopy());
        changed = word.SpellingChanges() > 0;
        failure.note(word.FileClose(2));
    }
    if (failure.failed()) {
        MsgBox(
            QStringLiteral("The spelling could not be checked; your document is unchanged.\n\n%1").arg(failure.error),
            48, kAppTitle);
        return;
    }
    // The replacement of the whole text counts as a change either way. Unchanged, the
    // document keeps its very own text rather than a copy of it back from the clipboard, and
    // a large one is not laid out again for nothing.
    if (changed)
        w.Text1->SetText(ClipboardPlainText());
    else
        Q_EMIT w.Text1->Change();
    MsgBox(QStringLiteral("Spell check complete."), 40, kAppTitle);
}

void CheckSpelling(Quillet& window)
{
    if (auto* bridge = window.findChild<BridgeCommands*>(QString(), Qt::FindDirectChildrenOnly))
        bridge->CheckSpelling();
}

} // namespace quillet
