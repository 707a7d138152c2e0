/*
 * Holds the names, file identity and modified state of the open document, shows them in the
 * window's controls and announces each transition by a signal. Each caption change runs through
 * setCaption, which derives the path from the caption and points the file watcher anew. The
 * watcher only raises a flag; TakeFileChange later compares the disk with m_file, the identity
 * last loaded, written or restored. Since watch reads m_file, a transition that replaces it does
 * so before it calls setCaption or watch.
 */
#include "app/Document.h"

#include "platform/CommonDialog.h"
#include "platform/FileNames.h"
#include "platform/PlainText.h"
#include "textbox/TextBox.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QWidget>

namespace quillet {

Document::Document(QWidget& window, TextBox& text, QLabel& marker, QLabel& recent, QAction& recentItem,
                   CommonDialog& dialog)
    : QObject(&window)
    , m_window(window)
    , m_text(text)
    , m_marker(marker)
    , m_recent(recent)
    , m_recentItem(recentItem)
    , m_dialog(dialog)
    , m_watcher(new QFileSystemWatcher(this))
{
    setObjectName(QStringLiteral("Document"));
    // No file identity is known yet, so this watches nothing, and no signal is sent.
    setCaption(kUntitledCaption);
    // A change is only noted here; it is looked at when the user comes back to the window.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        m_fileTouched = true;
        watch(); // a file replaced by a rename is no longer watched
    });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        m_fileTouched = true;
        watch();
    });
}

Document::~Document() = default;

QByteArray Document::PathBytes() const
{
    return EncodeFileName(m_path);
}

QString Document::DialogFileName() const
{
    return m_dialog.FileName;
}

void Document::SetDialogFileName(const QString& name)
{
    m_dialog.FileName = name;
}

QString Document::RecentPath() const
{
    return m_recent.text();
}

void Document::SetRecentPath(const QString& path)
{
    m_recent.setText(path);
    m_recentItem.setEnabled(true);
    m_recentItem.setText(PlainMenuText(ShownFileName(path)));
}

bool Document::Modified() const
{
    // isHidden tells whether the label itself was hidden, so the answer holds even while the
    // window is not on screen; isVisible would then be false.
    return !m_marker.isHidden();
}

void Document::SetModified(bool shown)
{
    m_marker.setVisible(shown);
    // Sent on every call, even when the marker was already in this state.
    Q_EMIT MarkerChanged(shown);
}

int Document::Encoding() const
{
    return int(m_text.Encoding());
}

int Document::LineEnd() const
{
    return int(m_text.DefaultLineEnd());
}

void Document::setCaption(const QString& caption)
{
    m_caption = caption;
    // "Quillet '97 - /tmp/a.txt" gives "/tmp/a.txt". The untitled caption has the same prefix and
    // is ruled out by name; the closed caption lacks the " - " and gives an empty path.
    m_path = caption.startsWith(kCaptionPrefix) && caption != kUntitledCaption ? caption.mid(kCaptionPrefix.size())
                                                                               : QString();
    m_window.setWindowTitle(PlainWindowTitle(caption));
    watch();
}

void Document::MakeUntitled()
{
    setCaption(kUntitledCaption);
    Q_EMIT Renamed();
}

void Document::MakeClosed()
{
    setCaption(kAppTitle);
    Q_EMIT Closed();
}

void Document::Load(const QString& path, const FileIdentity& file)
{
    m_savePath = path;
    m_file = file;
    // Spelled exactly as the caption will have it, because watch and TakeFileChange compare the
    // two strings.
    m_file.path = path;
    m_toldOf = FileIdentity();
    m_fileTouched = false;
    setCaption(kCaptionPrefix + path);
    Q_EMIT Loaded();
}

void Document::SetSavePath(const QString& path)
{
    m_savePath = path;
}

void Document::Written(const QString& path, const FileIdentity& file)
{
    if (path != m_savePath)
        return;
    m_file = file;
    m_file.path = path;
    m_toldOf = FileIdentity();
    m_fileTouched = false;
    // The caption may still name another file, as in a save under a new name; then nothing is
    // watched until ShowPath makes the two paths agree.
    watch();
    Q_EMIT Saved();
}

void Document::ShowPath(const QString& path)
{
    setCaption(kCaptionPrefix + path);
    Q_EMIT Renamed();
}

void Document::Restore(const QString& path, const FileIdentity& file)
{
    if (path.isEmpty()) {
        MakeUntitled();
        return;
    }
    m_savePath = path;
    // Save asks, as for an opened file, when the file is no longer the one the changes were
    // made to.
    m_file = file;
    m_file.path = path;
    m_toldOf = FileIdentity();
    m_fileTouched = false;
    SetDialogFileName(path);
    setCaption(kCaptionPrefix + path);
    Q_EMIT Renamed();
}

// The file the caption names, when it is the one last read or written, and its folder (a
// file replaced by a rename or removed shows there).
void Document::watch()
{
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList wanted;
    if (!m_path.isEmpty() && m_file.known && m_file.path == m_path) {
        wanted << QFileInfo(m_path).absolutePath();
        // A missing file cannot be watched. Its folder still is, so when the file comes back
        // directoryChanged runs watch again and adds it.
        if (QFileInfo::exists(m_path))
            wanted << m_path;
    }
    for (const QString& path : watched) {
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    }
    for (const QString& path : wanted) {
        if (!watched.contains(path))
            m_watcher->addPath(path);
    }
}

Document::FileChange Document::TakeFileChange()
{
    if (!m_fileTouched || m_path.isEmpty() || !m_file.known || m_file.path != m_path)
        return FileChange::None;
    // Cleared before the look, so a change reported afterwards raises it again.
    m_fileTouched = false;
    FileIdentity now = IdentifyFile(m_path);
    if (m_toldOf.path == m_path && m_toldOf.known == now.known && (!now.known || SameFile(now, m_toldOf)))
        return FileChange::None; // told already
    if (!now.known) {
        m_toldOf = now;
        return FileChange::Removed;
    }
    if (SameFile(now, m_file))
        return FileChange::None;
    // Touched, or copied over with the same bytes: nothing to read again.
    quint32 crc = 0;
    // The size goes first because it spares reading the file: 120 bytes grown to 121 is a change
    // at once, while 120 rewritten alike costs a CRC and gives None. Without a known CRC, or when
    // it cannot be computed, a differing identity counts as changed.
    if (now.size == m_file.size && m_file.crcKnown && CrcOfFile(m_path, now, crc) && crc == m_file.crc)
        return FileChange::None;
    m_toldOf = now;
    return FileChange::Changed;
}

} // namespace quillet
