/*
 * Carries out word-processor commands on one in-memory document, held as an optional text with a
 * selection. FileNew creates it and FileClose discards it; the other commands in between read or
 * change that text and selection, and fail with the same message when no document is open. Files,
 * dictionaries and spelling questions are reached through the services given at construction, so
 * the command logic stays the same when these are replaced.
 */
#include "bridge/WordBasic.h"

#include "app/Quillet.h"
#include "bridge/DocumentWriters.h"
#include "bridge/SpellingCheck.h"
#include "bridge/SpellingDialog.h"
#include "bridge/SpellingDictionary.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <exception>

namespace quillet {

namespace {

const QString kNoDocument = QStringLiteral("No document is open in the word processor.");

} // namespace

QString DocumentsFolder()
{
    // A relative value is passed over, because the folder would then depend on the current
    // directory.
    const QString fromEnvironment = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    // Qt reads the desktop's user-dirs.dirs and falls back to ~/Documents.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

WordBasic::Services WordBasic::DefaultServices()
{
    // The folder and word list entries are functions, not values: they run at each spelling check,
    // so a later change in their result is picked up.
    return Services{WriteFormattedDocument, DefaultDictionaryFolders, PersonalWordListPath, OpenSpellingResponder};
}

WordBasic::WordBasic(Services services)
    : m_services(std::move(services))
{
}

WordResult WordBasic::FileNew()
{
    m_document = Document{};
    return {};
}

WordResult WordBasic::EditPaste()
{
    if (!m_document)
        return WordResult::Failed(kNoDocument);
    // Pasting replaces the selection and leaves the caret behind the new text: with "abcdef",
    // selStart 2 and selLength 3, pasting "XY" gives "abXYf" with the caret at 4. A selLength of 0
    // makes it a plain insertion.
    Document& d = *m_document;
    const QString pasted = ClipboardPlainText();
    d.text.replace(d.selStart, d.selLength, pasted);
    d.selStart += pasted.size();
    d.selLength = 0;
    return {};
}

QString WordBasic::ResolvedPath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    return QDir::cleanPath(QDir(DocumentsFolder()).absoluteFilePath(name));
}

WordResult WordBasic::FileSaveAs(const QString& name, int format)
{
    if (!m_document)
        return WordResult::Failed(kNoDocument);
    const QString path = ResolvedPath(name);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a folder that can't be made
    // stops the save.
    if (!QDir().mkpath(folder))
        return WordResult::Failed(QStringLiteral("The folder %1 does not exist and could not be made.")
                                      .arg(QDir::toNativeSeparators(folder)));
    QString error;
    if (!m_services.writer(m_document->text, format, path, &error))
        return WordResult::Failed(error.isEmpty() ? QStringLiteral("The file could not be written.") : error);
    return {};
}

WordResult WordBasic::FileClose(int save)
{
    if (!m_document)
        return WordResult::Failed(kNoDocument);
    // Any other value leaves the document open and unchanged.
    if (save != 2)
        return WordResult::Failed(QStringLiteral("The word processor only closes documents without saving them."));
    m_document.reset();
    return {};
}

WordResult WordBasic::ToolsSpelling()
{
    if (!m_document)
        return WordResult::Failed(kNoDocument);
    // Cleared before the steps that can fail, so a check that can't run doesn't report the
    // previous check's count.
    m_spellingChanges = 0;
    const QString locale = SpellingLocaleName();
    const QString aff = FindDictionary(locale, m_services.dictionaryFolders());
    if (aff.isEmpty())
        return WordResult::Failed(
            QStringLiteral("No spelling dictionary is installed for %1 or for English. Install a Hunspell "
                           "dictionary (for English, the package hunspell-en-us) and check the spelling again.")
                .arg(locale.isEmpty() ? QStringLiteral("this language") : locale));
    QString error;
    const std::unique_ptr<SpellingDictionary> dictionary =
        SpellingDictionary::Load(aff, m_services.personalWordList(), &error);
    if (!dictionary)
        return WordResult::Failed(error);

    // Nothing from Nuspell or a full memory may cross the event loop the dialog runs.
    try {
        // The check works apart from m_document, whose text is replaced only after the loop; an
        // exception therefore leaves the document's text and selection as they were.
        SpellingCheck check(m_document->text, *dictionary);
        std::unique_ptr<SpellingResponder> responder;
        while (std::optional<SpellingQuestion> question = check.Next()) {
            // Created at the first question, so a text that raises none opens no dialog.
            if (!responder)
                responder = m_services.spellingResponder();
            const SpellingAnswer answer = responder->Ask(*question);
            if (!check.Answer(answer, &error))
                MsgBox(error, 48, kAppTitle);
            // Cancel ends the questions but not the command: the result and count are still taken
            // over below, and success is returned.
            if (answer.action == SpellingAction::Cancel)
                break;
        }
        responder.reset();
        m_document->text = check.Result();
        m_spellingChanges = check.Changes();
    } catch (const std::exception& e) {
        return WordResult::Failed(
            QStringLiteral("The spelling check failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Corrections can change the text's length, so the old offsets might no longer fit it.
    m_document->selStart = 0;
    m_document->selLength = 0;
    return {};
}

WordResult WordBasic::EditSelectAll()
{
    if (!m_document)
        return WordResult::Failed(kNoDocument);
    m_document->selStart = 0;
    m_document->selLength = m_document->text.size();
    return {};
}

WordResult WordBasic::EditCopy()
{
    if (!m_document)
        return WordResult::Failed(kNoDocument);
    const QString selected = m_document->text.mid(m_document->selStart, m_document->selLength);
    QGuiApplication::clipboard()->setText(selected);
    // The clipboard belongs to the whole desktop; only what it really holds counts as copied.
    if (ClipboardPlainText() != selected)
        return WordResult::Failed(QStringLiteral("The clipboard did not take the text."));
    return {};
}

std::optional<QString> WordBasic::ActiveText() const
{
    // Keeps "no document" distinct from an open document whose text is empty.
    if (!m_document)
        return std::nullopt;
    return m_document->text;
}

} // namespace quillet
