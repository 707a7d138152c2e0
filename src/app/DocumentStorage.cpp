#include "app/DocumentStorage.h"

#include "app/Quillet.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/MsgBox.h"
#include "platform/SystemFacts.h"
#include "textbox/TextBox.h"
#include "textbox/TextCodec.h"
#include "ui/WorkAside.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <thread>

namespace quillet {

namespace {

const QString kSaveError = QStringLiteral("Error saving file.");
const QString kOpenError = QStringLiteral("Error opening file. File may not exist or may be corrupt.");
const QString kTooLarge = QStringLiteral(
    "The file is too large to open. Quillet opens files smaller than 2 GB that fit in the computer's free memory.");
const QString kChangedQuestion = QStringLiteral(
    "The file (%1) was changed by another program since it was opened or saved. Do you want to replace it?");

// Memory a load takes: the file's bytes, read whole, and the text made from them. A text one
// byte a unit is made in those bytes; UTF-16 takes two bytes a unit beside them. Room for
// editing and the rows laid out on screen is as much again as the text. Each line break adds
// its entry in the line index (eight bytes) and room for the index to grow by half while the
// text is edited.
constexpr quint64 kMemoryPerLineBreak = 12;

// Files and texts above this size load in chunks behind a progress bar.
constexpr qsizetype kChunkedLoadThreshold = 4 * 1024 * 1024;

// The text plus the CR LF every save appends, encoded and written a slice at a time from
// the box's pieces, so a large document is neither copied nor encoded whole. The line end
// has the same two bytes in every encoding a document is written in.
bool writeDocument(QIODevice& file, const TextBox& box)
{
    const auto spans = [&box](const std::function<bool(textbox::TextSpan)>& visit) { return box.ForEachSpan(visit); };
    return StreamDocument(spans, box.Encoding(), [&file](QByteArrayView bytes) { return WriteAll(file, bytes); }) &&
           WriteAll(file, QByteArrayView("\r\n", 2));
}

// Whether the file the save would write (text plus CR LF) is one Open takes again. The text
// box holds at most a character for each byte Open takes, so only text long enough to encode
// to more (at most three bytes a character and a byte-order mark) is encoded once to count.
bool savedFileOpens(const TextBox& box)
{
    constexpr qint64 room = kLargestDocumentBytes - 2;
    if (qint64(box.Length()) * 3 + 3 <= room)
        return true;
    qint64 bytes = 0;
    const auto spans = [&box](const std::function<bool(textbox::TextSpan)>& visit) { return box.ForEachSpan(visit); };
    return StreamDocument(spans, box.Encoding(), [&bytes](QByteArrayView slice) {
        bytes += slice.size();
        return bytes <= room;
    });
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

// While a large file loads, the document on its way out must not change or go: a drop would
// edit it, a close request would ask about it. Both are refused until the new text is in.
class RefuseDropsAndClose : public QObject {
public:
    explicit RefuseDropsAndClose(Quillet& window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~RefuseDropsAndClose() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
        case QEvent::Close:
            if (watched != &m_window)
                return false;
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    Quillet& m_window;
};

// Reads the file's `size` bytes from its start, in parallel parts, and decodes them side by
// side in chunks split at line starts (`DecodeDocumentBytes`): the text one byte a unit in the
// bytes themselves where it can be, its line index, and the CRC-32 of the bytes. No further
// than the size that was checked: a file that grows while it is read (a log) is taken as it
// was then; one that shrinks, as far as it goes. `admit` is asked before the text is made.
// False on a read error or a refusal (`refused` says which).
bool readAndDecode(int fd, qint64 size, DecodedText& decoded, const std::function<bool(const DecodePlan&)>& admit,
                   bool& refused, qint64& read)
{
    refused = false;
    read = 0;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    constexpr qint64 kPart = qint64(8) << 20;
    const int parts = int(std::max<qint64>(1, (size + kPart - 1) / kPart));
    std::vector<qint64> got(size_t(parts), 0);
    std::atomic<bool> failed{false};
    char* const to = bytes.data(); // once, before the threads
    RunSideBySide(parts, [&](int k) {
        const qint64 from = k * kPart, end = std::min(size, from + kPart);
        qint64& done = got[size_t(k)];
        while (from + done < end) {
            const ssize_t n = ::pread(fd, to + from + done, size_t(end - from - done), off_t(from + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            done += n;
        }
    });
    if (failed)
        return false;
    for (int k = 0; k < parts; ++k) {
        read += got[size_t(k)];
        if (read < std::min(size, (k + 1) * kPart))
            break; // the file ended there
    }
    bytes.truncate(qsizetype(read));
    DecodeOptions options;
    options.latin1 = true;
    options.admit = admit;
    refused = !DecodeDocumentBytes(std::move(bytes), decoded, options);
    return !refused;
}

// Runs a large load's reading on a worker thread while the event loop goes on without user
// input (repaints, the progress bar, the window manager's pings): the first half of the bar.
bool runAside(LoadProgress& progress, const std::function<bool()>& job)
{
    bool ok = false;
    int shown = 0;
    AsideWait wait;
    wait.deferInput = true;
    wait.tick = [&] { progress.Set(shown = std::min(shown + 20, 480)); };
    wait.tickMs = 50;
    RunAside([&] { ok = job(); }, wait);
    return ok;
}

void loadIntoBox(TextBox& box, const textbox::StoredText& text, LoadProgress* progress)
{
    if (!progress) {
        box.LoadText(text, {});
        return;
    }
    box.LoadText(text, [progress](int done) { progress->Set(500 + done / 2); });
    progress->dialog.setValue(1000);
}

// Writes the document to path. Save's write to the file the document was read from or last
// saved to first makes sure the path still names that file: another program may have put
// another file (or, in a shared folder, a link to someone else's file) in its place.
enum class DocumentWrite { Written, Failed, Declined };

DocumentWrite writeDocumentFile(Quillet& window, const QString& path, bool checkSameFile)
{
    const TextBox& box = *window.Text1;
    if (!savedFileOpens(box))
        return DocumentWrite::Failed; // before the old file is touched
    const auto write = [&box](QIODevice& file) { return writeDocument(file, box); };
    const FileIdentity& last = window.document().SavePathFile();
    const bool known = checkSameFile && last.known && last.path == path;
    FileIdentity written;
    ReplaceOutcome outcome = ReplaceFile(path, write, known ? &last : nullptr, &written);
    if (outcome == ReplaceOutcome::NotTheFileRead) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const MsgResult answer = MsgBox(kChangedQuestion.arg(ShownFileName(path)), 52, kAppTitle);
        QApplication::restoreOverrideCursor();
        if (answer != MsgResult::Yes)
            return DocumentWrite::Declined;
        outcome = ReplaceFile(path, write, nullptr, &written);
    }
    if (outcome != ReplaceOutcome::Written)
        return DocumentWrite::Failed;
    window.document().Written(path, written);
    RemoveLeftoverTemporaries(path);
    return DocumentWrite::Written;
}

} // namespace

bool SaveDocumentText(Quillet& window, const QString& path)
{
    if (writeDocumentFile(window, path, false) == DocumentWrite::Written)
        return true;
    MsgBox(kSaveError, 48, kAppTitle);
    return false;
}

bool DocumentFitsInMemory(qint64 fileBytes, qint64 lineBreaks, quint64 availableMemory, qint64 wideUnits)
{
    if (fileBytes > kLargestDocumentBytes || fileBytes < 0 || lineBreaks < 0 || wideUnits < 0 ||
        wideUnits > kLargestDocumentBytes)
        return false;
    const quint64 text = wideUnits > 0 ? quint64(wideUnits) * 2 : quint64(fileBytes);
    const quint64 beside = wideUnits > 0 ? quint64(fileBytes) : 0;
    return beside + text * 2 + quint64(lineBreaks) * kMemoryPerLineBreak <= availableMemory;
}

ReadOutcome ReadDocumentFile(Quillet& window, const QString& path, bool again)
{
    if (!again && window.document().CaptionShows(path))
        return ReadOutcome::AlreadyShown;
    // Only a regular file: opening a named pipe waits for a writer for ever, and a device
    // has no end to read to.
    FileIdentity identity;
    const int fd = OpenRegularFile(path, &identity);
    if (fd < 0) {
        MsgBox(kOpenError, 48, kAppTitle);
        return ReadOutcome::Failed;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
    if (size < 0) {
        MsgBox(kOpenError, 48, kAppTitle);
        return ReadOutcome::Failed;
    }
    // Checked before a byte is read: loading a file the box cannot hold would end in a crash
    // or in running out of memory minutes later, behind the progress bar.
    const quint64 available = MemoryForThisProcess();
    if (!DocumentFitsInMemory(size, 0, available)) {
        MsgBox(kTooLarge, 48, kAppTitle);
        return ReadOutcome::TooLarge;
    }
    DecodedText decoded;
    std::optional<RefuseDropsAndClose> refusal;
    std::optional<LoadProgress> progress;
    // A file of many short lines needs more for its line index than for its text, and one
    // beyond Latin-1 two bytes a unit: checked once the bytes are, before the text is made.
    const auto admit = [size, available](const DecodePlan& plan) {
        return DocumentFitsInMemory(size, plan.lineBreaks, available, plan.latin1 ? 0 : plan.units);
    };
    bool refused = false;
    qint64 bytesRead = 0;
    const auto readFile = [&] { return readAndDecode(fd, size, decoded, admit, refused, bytesRead); };
    if (size >= kChunkedLoadThreshold) {
        refusal.emplace(window);
        progress.emplace(window);
    }
    if (!(progress ? runAside(*progress, readFile) : readFile())) {
        progress.reset();
        decoded = DecodedText();
        MsgBox(refused ? kTooLarge : kOpenError, 48, kAppTitle);
        return refused ? ReadOutcome::TooLarge : ReadOutcome::Failed;
    }
    TextBox& box = *window.Text1;
    box.SetEncoding(decoded.encoding);
    box.SetDefaultLineEnd(decoded.firstLineEnd);
    loadIntoBox(box, decoded.TakeStored(), progress ? &*progress : nullptr);
    // A file that shrank while it was read has no CRC of all its bytes; its size tells anyway.
    identity.crc = decoded.crc;
    identity.crcKnown = bytesRead == identity.size;
    window.document().Load(path, identity);
    RemoveLeftoverTemporaries(path);
    return ReadOutcome::Read;
}

bool QuickSave(Quillet& window, const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DocumentWrite written = writeDocumentFile(window, path, true);
    QApplication::restoreOverrideCursor();
    // Kept as it is at the user's word: the marker stays, and nothing more is said.
    if (written == DocumentWrite::Declined)
        return false;
    if (written == DocumentWrite::Failed) {
        MsgBox(kSaveError, 48, kAppTitle);
        return false;
    }
    window.document().ShowPath(path);
    return true;
}

} // namespace quillet
