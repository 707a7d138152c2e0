#pragma once

#include <QObject>
#include <QString>

namespace quillet {

class Quillet;

// The File menu: New, Open, Close, Save, Save As, the recent-file item, and the
// save-changes prompt that guards every command discarding a changed document.
class FileCommands : public QObject {
    Q_OBJECT
public:
    explicit FileCommands(Quillet& window);

    static const QString SaveFilter;
    static const QString OpenFilter;

    // Asks whether to save a changed document. True: the caller goes on (after saving, if
    // asked to); false: the caller stops, nothing having changed.
    bool SaveChangesPrompt();

    void New();
    void Open();
    // Open's steps after its dialog: show the box, read the file at path (which becomes the
    // dialog file name, as a confirmed choice does), apply its settings, record it as the
    // recent path and hide the marker.
    void OpenFile(const QString& path);
    void Close();
    void Save();
    void SaveAs();
    void OpenRecent();

    // Save As and Save HTML document: the Save dialog with the given filter, then the text
    // (and the font settings, when asked) under the chosen name, which the caption shows
    // even when the write failed.
    void SaveUnderNewName(const QString& filter, bool writeSettings);

    // The look of a new document: Times New Roman 12, black on white, no styles, and the
    // boxes and label that show them.
    void ResetLook();

    // The recent path: Label1 and the File menu's recent-file item, enabled from then on.
    void RecordRecentPath(const QString& path);

    // When the window is activated again: asks to read the file again if another program
    // changed it, and tells once if it removed it.
    void CheckFileChange();

private:
    Quillet& w;
    bool m_checkingFile = false;
};

} // namespace quillet
