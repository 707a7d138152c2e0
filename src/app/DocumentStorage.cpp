#include "app/DocumentStorage.h"

#include "app/Quillet.h"
#include "platform/MsgBox.h"
#include "platform/SystemFacts.h"
#include "textbox/TextBox.h"
#include "textbox/TextCodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace quillet {

namespace {

const QString kSaveError = QStringLiteral("Error saving file.");
const QString kOpenError = QStringLiteral("Error opening file. File may not exist or may be corrupt.");
const QString kTooLarge = QStringLiteral(
    "The file is too large to open. Quillet opens files smaller than 2 GB that fit in the computer's free memory.");

// Memory a load takes per byte of the file: the decoded text (two bytes a character) that the
// text box holds, a chunk of bytes at a time while it is read, and the line index. Measured
// at about 2.2; twice that leaves room for editing and the rows laid out on screen.
constexpr quint64 kMemoryPerFileByte = 4;

// Files and texts above this size load in chunks behind a progress bar.
constexpr qsizetype kChunkedLoadThreshold = 4 * 1024 * 1024;

// QSaveFile reports success after a short write, so every write is checked.
bool writeAll(QIODevice& file, QByteArrayView bytes)
{
    constexpr qint64 block = 1 << 20;
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, std::min<qint64>(block, bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The text plus the CR LF every save appends, encoded and written a slice at a time from
// the box's pieces, so a large document is neither copied nor encoded whole. The line end
// has the same two bytes in every encoding a document is written in.
bool writeDocument(QIODevice& file, const TextBox& box)
{
    const auto spans = [&box](const std::function<bool(QStringView)>& visit) {
        return box.Document().ForEachSpan(visit);
    };
    return StreamDocument(spans, box.Encoding(), [&file](QByteArrayView bytes) { return writeAll(file, bytes); }) &&
           writeAll(file, QByteArrayView("\r\n", 2));
}

bool readWholeFile(const QString& path, QByteArray& bytes)
{
    // Only a regular file: opening a named pipe waits for a writer for ever, and a device
    // has no end to read to.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    bytes.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(bytes.data() + done, size - done);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(qsizetype(done));
    // A file that grows while it is read (a log) is taken as far as it goes.
    if (!file.atEnd())
        bytes.append(file.readAll());
    return file.error() == QFileDevice::NoError;
}

// The bar of a large load, shown after a moment. No window of the program takes input until
// the whole text is in.
struct LoadProgress {
    explicit LoadProgress(Quillet& window)
        : dialog(QStringLiteral("Loading document..."), QString(), 0, 1000, &window)
    {
        dialog.setWindowTitle(kAppTitle);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setMinimumDuration(300);
        dialog.setCancelButton(nullptr);
        sinceUpdate.start();
    }
    // Each update of the bar lets events through; a score a second keep the window
    // answering and cost the load little.
    void Set(int done)
    {
        if (sinceUpdate.elapsed() < 50)
            return;
        dialog.setValue(done);
        sinceUpdate.restart();
    }
    QProgressDialog dialog;
    QElapsedTimer sinceUpdate;
};

// Reads and decodes a large file on a worker thread while the event loop goes on without
// user input (repaints, the progress bar, the window manager's pings): the first half of
// the bar.
bool readAndDecodeAside(const QString& path, LoadProgress& progress, DecodedText& decoded)
{
    bool ok = false;
    QEventLoop loop;
    std::thread worker([&] {
        // A chunk at a time, so the file's bytes and its text are never held together.
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
            ok = DecodeDocumentStream([&file](char* data, qint64 size) { return file.read(data, size); },
                                      [&file] { return file.seek(0); }, file.size(), decoded) &&
                 file.error() == QFileDevice::NoError;
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    QTimer tick;
    int shown = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { progress.Set(shown = std::min(shown + 20, 480)); });
    tick.start(50);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return ok;
}

void loadIntoBox(TextBox& box, const QString& text, LoadProgress* progress)
{
    if (!progress) {
        box.SetText(text);
        return;
    }
    box.LoadText(text, [progress](int done) { progress->Set(500 + done / 2); });
    progress->dialog.setValue(1000);
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteFileAtomically(path, [&bytes](QIODevice& file) { return writeAll(file, bytes); });
}

bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    // The file the name leads to (QSaveFile follows a symbolic link as well).
    struct stat before {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    // A file without its owner's write bit is read-only, as the settings file counts it,
    // even to root, who could otherwise replace it.
    if (existed && !(before.st_mode & S_IWUSR))
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The new file takes the old one's owner, group and mode before it replaces it, so the
    // file never shows other rights. The owner can only be kept by root, the group by a
    // member of it; where the system refuses, the file is the saving user's, as any new file
    // is. The mode comes after the owner, whose change clears the set-id bits.
    if (existed) {
        if (::fchown(file.handle(), before.st_uid, before.st_gid) != 0)
            (void)::fchown(file.handle(), uid_t(-1), before.st_gid);
        if (::fchmod(file.handle(), before.st_mode & 07777) != 0) {
            file.cancelWriting();
            return false;
        }
    }
    if (!write(file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SaveDocumentText(Quillet& window, const QString& path)
{
    const TextBox& box = *window.Text1;
    if (WriteFileAtomically(path, [&box](QIODevice& file) { return writeDocument(file, box); }))
        return true;
    MsgBox(kSaveError, 48, kAppTitle);
    return false;
}

bool DocumentFitsInMemory(qint64 fileBytes, quint64 availableMemory)
{
    if (fileBytes > kLargestDocumentBytes)
        return false;
    return quint64(fileBytes) * kMemoryPerFileByte <= availableMemory;
}

ReadOutcome ReadDocumentFile(Quillet& window, const QString& path)
{
    if (window.Caption() == kCaptionPrefix + path)
        return ReadOutcome::AlreadyShown;
    // Checked before a byte is read: loading a file the box cannot hold would end in a crash
    // or in running out of memory minutes later, behind the progress bar.
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile() &&
        !DocumentFitsInMemory(info.size(), SystemFacts::Collect().availablePhysicalMemory)) {
        MsgBox(kTooLarge, 48, kAppTitle);
        return ReadOutcome::TooLarge;
    }
    DecodedText decoded;
    std::optional<LoadProgress> progress;
    if (info.isFile() && info.size() >= kChunkedLoadThreshold) {
        progress.emplace(window);
        if (!readAndDecodeAside(path, *progress, decoded)) {
            progress.reset();
            MsgBox(kOpenError, 48, kAppTitle);
            return ReadOutcome::Failed;
        }
    } else {
        QByteArray bytes;
        if (!readWholeFile(path, bytes)) {
            MsgBox(kOpenError, 48, kAppTitle);
            return ReadOutcome::Failed;
        }
        decoded = DecodeDocument(bytes);
    }
    TextBox& box = *window.Text1;
    box.SetEncoding(decoded.encoding);
    box.SetDefaultLineEnd(decoded.firstLineEnd);
    loadIntoBox(box, decoded.text, progress ? &*progress : nullptr);
    window.SetCaption(kCaptionPrefix + path);
    window.SavePath = path;
    return ReadOutcome::Read;
}

bool QuickSave(Quillet& window, const QString& path)
{
    const TextBox& box = *window.Text1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = WriteFileAtomically(path, [&box](QIODevice& file) { return writeDocument(file, box); });
    QApplication::restoreOverrideCursor();
    if (!written) {
        MsgBox(kSaveError, 48, kAppTitle);
        return false;
    }
    window.SetCaption(kCaptionPrefix + path);
    return true;
}

} // namespace quillet
