#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quillet {

class SpellingResponder;

// Writes text in a format to an absolute path; false, with the reason, when nothing was written.
using DocumentWriter = std::function<bool(const QString& text, int format, const QString& path, QString* error)>;

// What a WordBasic command reports: whether it worked, and why not.
struct WordResult {
    bool ok = true;
    QString error;

    explicit operator bool() const { return ok; }
    static WordResult Failed(const QString& why) { return WordResult{false, why}; }
};

// The user's documents folder, where bare export names go: XDG_DOCUMENTS_DIR from the
// environment, else the one the user's desktop settings name, else ~/Documents.
QString DocumentsFolder();

// Our own word processor behind the commands the program was designed to give one. An
// object is made for one operation and released at its end; it keeps one active document
// of its own, apart from the editor's, which the commands work on.
class WordBasic {
public:
    // What the word processor works with; the defaults are the real writers, the Hunspell
    // dictionaries of the system and the user's personal word list.
    struct Services {
        DocumentWriter writer;
        std::function<QStringList()> dictionaryFolders;
        std::function<QString()> personalWordList;
        // Who answers the questions of one spelling check (by default the Spelling dialog).
        std::function<std::unique_ptr<SpellingResponder>()> spellingResponder;
    };
    static Services DefaultServices();

    explicit WordBasic(Services services = DefaultServices());

    // A new, empty active document (any previous one is dropped unsaved).
    WordResult FileNew();
    // Inserts the clipboard's plain text at the caret of the active document.
    WordResult EditPaste();
    // Writes the active document under name in the format of that number; a bare or
    // relative name goes into the user's documents folder, made if missing.
    WordResult FileSaveAs(const QString& name, int format);
    // Closes the active document; 2 closes it without saving, the only way offered.
    WordResult FileClose(int save);
    // The interactive spelling check of the whole active document with the dictionary of
    // the user's locale; returns when the user ends it. Fails when it could not run.
    WordResult ToolsSpelling();
    WordResult EditSelectAll();
    // Puts the selection on the clipboard as plain text.
    WordResult EditCopy();

    // The absolute path a FileSaveAs name is written to.
    static QString ResolvedPath(const QString& name);

    // The active document's text; none when no document is open.
    std::optional<QString> ActiveText() const;
    // How many words the last spelling check changed.
    int SpellingChanges() const { return m_spellingChanges; }

private:
    struct Document {
        QString text;
        qsizetype selStart = 0;
        qsizetype selLength = 0;
    };

    Services m_services;
    std::optional<Document> m_document;
    int m_spellingChanges = 0;
};

} // namespace quillet
