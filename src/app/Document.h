#pragma once

#include "platform/FileReplace.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QAction;
class QFileSystemWatcher;
class QLabel;

namespace quillet {

class CommonDialog;
class TextBox;

// Window title texts of the document.
inline const QString kAppTitle = QStringLiteral("Quillet '97");
inline const QString kCaptionPrefix = QStringLiteral("Quillet '97 - ");
inline const QString kUntitledCaption = QStringLiteral("Quillet '97 - Untitled");

// The document of the main window: the caption's path, the save path, the dialog file name,
// the recent path and the modified marker, and what is known of the file the save path names
// (its identity and the CRC of its bytes as last read or written). The designed controls show
// it (the window's caption, Label666, Label1, CMDialog1's FileName) and are set only here;
// everything that follows the document (the journal, the file watch) listens to its signals.
class Document : public QObject {
    Q_OBJECT
public:
    // `window` shows the caption; the other controls show the rest.
    Document(QWidget& window, TextBox& text, QLabel& marker, QLabel& recent, QAction& recentItem, CommonDialog& dialog);
    ~Document() override;

    // The caption as the commands compare it.
    QString Caption() const { return m_caption; }
    bool CaptionShows(const QString& path) const { return m_caption == kCaptionPrefix + path; }
    bool IsUntitled() const { return m_caption == kUntitledCaption; }
    bool IsClosed() const { return m_caption == kAppTitle; }
    // The path the caption names; empty for an untitled or closed document.
    QString Path() const { return m_path; }
    // The same name as the system's bytes.
    QByteArray PathBytes() const;

    // The file Save writes to: empty at start, set by a successful read and by saving under a
    // new name. What it named when last read or written, so that Save notices a file another
    // program put in its place.
    QString SavePath() const { return m_savePath; }
    const FileIdentity& SavePathFile() const { return m_file; }

    // The name the save-changes prompt quotes and the file dialogs offer first.
    QString DialogFileName() const;
    void SetDialogFileName(const QString& name);

    // Label1, and the File menu's recent-file item, enabled from then on.
    QString RecentPath() const;
    void SetRecentPath(const QString& path);

    // The modified marker: the visibility of Label666.
    bool Modified() const;
    void SetModified(bool shown);

    // The encoding and first line end the text was read with (the box writes them back).
    int Encoding() const;
    int LineEnd() const;

    // Transitions.
    // New: "Quillet '97 - Untitled".
    void MakeUntitled();
    // Close: "Quillet '97"; the save path stays.
    void MakeClosed();
    // A file was read whole: the caption and save path name it; `file` is what was read.
    void Load(const QString& path, const FileIdentity& file);
    // Save of an untitled document and Save As: the name chosen.
    void SetSavePath(const QString& path);
    // The text reached the file at path; `file` is what it names now.
    void Written(const QString& path, const FileIdentity& file);
    // The caption names path (a quick save that worked, Save As also after a failed write).
    void ShowPath(const QString& path);
    // A recovered document: its name as it was when it was journaled.
    void Restore(const QString& path, const FileIdentity& file);

    // Whether another program changed, replaced or removed the file the caption names since
    // it was last read or written here; asked when the window is activated again. Each change
    // is told once; a touch that leaves the size and the bytes' CRC as they were is none.
    enum class FileChange { None, Changed, Removed };
    FileChange TakeFileChange();

Q_SIGNALS:
    // A file was read whole into the box: the text is what the file holds, also where the
    // marker stays shown (the recent-file item, a stored size Open cannot apply).
    void Loaded();
    void Saved();
    void Renamed();
    void Closed();
    // Hidden: the text is the document as just loaded, created or saved (or the user chose
    // to let its changes go).
    void MarkerChanged(bool shown);

private:
    void setCaption(const QString& caption);
    void watch();

    QWidget& m_window;
    TextBox& m_text;
    QLabel& m_marker;
    QLabel& m_recent;
    QAction& m_recentItem;
    CommonDialog& m_dialog;
    QString m_caption;
    QString m_path;
    QString m_savePath;
    FileIdentity m_file;
    QFileSystemWatcher* m_watcher = nullptr;
    bool m_fileTouched = false; // the watch saw something since the last look
    FileIdentity m_toldOf;      // the change last told, so each is told once
};

} // namespace quillet
