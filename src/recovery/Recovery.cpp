#include "recovery/Recovery.h"

#include "app/Quillet.h"
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"
#include "platform/SystemFacts.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryFolder.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillet::recovery {

namespace {

const QString kTitle = QStringLiteral("Quillet '97 Recovery");

// Journals up to this size are checked record by record before they are offered, so the
// box can say how many changes they hold; a larger one is only looked at when recovered.
constexpr qint64 kCountLimit = qint64(64) << 20;

QString sizeText(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat);
}

QString documentName(const DocumentFacts& facts)
{
    return facts.path.isEmpty() ? QStringLiteral("Untitled") : facts.path;
}

} // namespace

// A journal found at start, locked so that no other copy offers it at the same time.
struct Recovery::Found {
    QString path;
    UniqueFd folder; // the checked folder it is in
    QByteArray name; // its name there
    int fd = -1;
    qint64 size = 0;
    QDateTime lastEdit;
    const char* map = nullptr;
    bool foreign = false; // another user's: never read
    bool standIn = false; // to be kept, held, after a recovery
    ParsedJournal summary;

    Found() = default;
    Found(const Found&) = delete;
    Found& operator=(const Found&) = delete;
    ~Found() { Release(); }
    QByteArrayView Bytes() const { return map ? QByteArrayView(map, size) : QByteArrayView(); }
    void Unmap()
    {
        if (map)
            ::munmap(const_cast<char*>(map), size_t(size));
        map = nullptr;
    }
    void Release()
    {
        Unmap();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

Recovery::Recovery(Quillet& window, int commitDelayMs)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("Recovery"));
    m_writer = std::make_unique<JournalWriter>(
        DefaultRecoveryPlace(),
        [this](const QString& reason) {
            QMetaObject::invokeMethod(
                this, [this, reason] { OnFailure(reason); }, Qt::QueuedConnection);
        },
        commitDelayMs);
    connect(w.Text1, &TextBox::Edited, this, &Recovery::OnEdit);
    const Document& doc = w.document();
    connect(&doc, &Document::MarkerChanged, this, [this](bool shown) {
        if (!shown)
            Rebase();
    });
    // The text just read, or just written to the save path, is what that file holds: a journal
    // of a large text replays onto the file instead of copying it. Any edit ends that.
    connect(&doc, &Document::Loaded, this, [this] {
        m_textOnDisk = w.document().SavePathFile();
        m_loadedText = true;
        Rebase();
    });
    connect(&doc, &Document::Saved, this, [this] {
        m_textOnDisk = w.document().SavePathFile();
        m_loadedText = false;
    });
    // After the start-up file, so that a recovered document is never replaced unasked.
    connect(&w, &Quillet::EditorShown, this, &Recovery::OfferJournals);
    // A load names its file and then Loaded rebases; a rename or a save keeps the journal and
    // records the new facts.
    for (const auto signal : {&Document::Loaded, &Document::Saved, &Document::Renamed, &Document::Closed})
        connect(&doc, signal, this, &Recovery::OnRenamed);
    Rebase();
}

Recovery::~Recovery()
{
    // A clean end: the document was saved or its changes let go. A kill never gets here,
    // and leaves the journal.
    m_writer->End();
    m_writer.reset();
    DropStandIn();
}

QString Recovery::KeptAsideFolder()
{
    return RecoveryFolder() + QStringLiteral("/kept");
}

void Recovery::Flush()
{
    m_writer->Flush();
}

QString Recovery::JournalPath() const
{
    return m_writer->Path();
}

DocumentFacts Recovery::CurrentFacts() const
{
    DocumentFacts facts;
    const Document& doc = w.document();
    facts.path = doc.Path();
    facts.encoding = quint8(doc.Encoding());
    facts.lineEnd = quint8(doc.LineEnd());
    // The file as Save will compare it: what was read from or written to this path.
    if (!facts.path.isEmpty() && doc.SavePathFile().path == facts.path)
        facts.file = doc.SavePathFile();
    return facts;
}

void Recovery::Rebase()
{
    // Also a journal that stopped on a write error: it is of no use once the document is saved.
    m_writer->End();
    DropStandIn();
    m_begun = false;
    m_off = false;
    // The text now is what the next journal's edits apply to. A text just loaded is
    // shared with the box, not copied.
    m_baseFile = m_textOnDisk;
    m_baseSummed = false;
    const TextBox& box = *w.Text1;
    if (!m_loadedText && box.Length() > kSnapshotLimit && baseOnDisk()) {
        // Edited and saved: the box would make its whole text anew to hand it over, when the
        // journal needs only its length and CRC, taken here a piece at a time.
        m_baseText = textbox::StoredText();
        m_baseLength = box.Length();
        m_baseTextCrc = 0;
        box.ForEachSpan([this](textbox::TextSpan span) {
            m_baseTextCrc = SpanCrc(span, m_baseTextCrc);
            return true;
        });
        m_baseSummed = true;
        return;
    }
    m_baseText = box.Stored();
}

bool Recovery::baseOnDisk() const
{
    return BaseFileExists(m_baseFile) && m_baseFile.crcKnown && !m_baseFile.path.isEmpty();
}

void Recovery::OnEdit(qsizetype at, qsizetype removed, qsizetype added)
{
    m_textOnDisk = FileIdentity();
    m_loadedText = false;
    if (m_off || m_paused)
        return;
    const TextBox& box = *w.Text1;
    if (!m_begun) {
        JournalWriter::Start start;
        JournalHeader& h = start.header;
        h.createdMs = QDateTime::currentMSecsSinceEpoch();
        h.pid = qint64(::getpid());
        h.facts = m_facts = CurrentFacts();
        const bool onDisk = baseOnDisk();
        h.basePath = onDisk ? m_baseFile.path : QString();
        h.baseFile = onDisk ? m_baseFile : FileIdentity();
        h.snapshot = !m_baseSummed && (!onDisk || m_baseText.size() <= kSnapshotLimit);
        if (m_baseSummed) {
            h.baseLength = m_baseLength;
            h.baseTextCrc = m_baseTextCrc;
            start.baseSummed = true;
        }
        start.baseText = std::exchange(m_baseText, textbox::StoredText());
        m_writer->Begin(std::move(start));
        m_begun = true;
    } else {
        const DocumentFacts now = CurrentFacts();
        if (now != m_facts) {
            JournalRecord facts;
            facts.type = RecordType::Facts;
            facts.facts = m_facts = now;
            m_writer->Append(std::move(facts));
        }
    }
    JournalRecord record;
    record.at = at;
    record.removed = removed;
    // The text the edit was given is shared, not copied (a 100 MB paste costs nothing here),
    // and so is a loaded text, as the box holds it; only an undo's text is taken from the box.
    const QString* inserted = box.InsertedText();
    if (inserted && inserted->size() == added)
        record.text = *inserted;
    else if (at == 0 && added == box.Length())
        record.stored = box.Stored();
    else
        record.text = box.Mid(at, added);
    m_writer->Append(std::move(record));
}

void Recovery::OnRenamed()
{
    // The facts are taken once the command is through (Save As names the file after writing it).
    QMetaObject::invokeMethod(this, &Recovery::RecordFacts, Qt::QueuedConnection);
}

void Recovery::RecordFacts()
{
    if (!m_begun || m_off)
        return;
    const DocumentFacts now = CurrentFacts();
    if (now == m_facts)
        return;
    JournalRecord facts;
    facts.type = RecordType::Facts;
    facts.facts = m_facts = now;
    m_writer->Append(std::move(facts));
}

void Recovery::OnFailure(const QString& reason)
{
    // Editing goes on; this document's changes are kept from its next save or load on.
    if (m_off)
        return;
    m_off = true;
    m_begun = false;
    w.Panel->SetCaption(QStringLiteral("Unsaved changes are no longer kept for recovery: ") + reason +
                        QStringLiteral(". Save to keep them."));
}

void Recovery::OfferJournals()
{
    // Only from a folder that no one else can have put anything in; one that fails the check
    // is told of when the first change is not kept.
    const CheckedFolder folder = OpenRecoveryFolder(DefaultRecoveryPlace(), false);
    if (!folder.Ok())
        return;
    RemoveLeftoverJournals(folder.fd.get());
    const QString folderPath = RecoveryFolder();
    std::vector<QByteArray> names;
    {
        const int listing = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(listing >= 0 ? ::fdopendir(listing) : nullptr, ::closedir);
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            return;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (!name.startsWith('.') && name.endsWith(".journal"))
                names.push_back(name);
        }
    }
    std::vector<std::unique_ptr<Found>> found;
    for (const QByteArray& name : names) {
        auto owned = std::make_unique<Found>();
        Found& f = *owned;
        f.path = folderPath + QLatin1Char('/') + QFile::decodeName(name);
        f.name = name;
        f.folder = UniqueFd(::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0));
        f.fd = ::openat(folder.fd.get(), name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (f.fd < 0 || f.folder.get() < 0)
            continue;
        struct stat st {
        }, again{};
        if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Another user's file names whatever file they chose: it is never read, let alone offered.
        if (st.st_uid != ::geteuid()) {
            f.foreign = true;
            f.lastEdit = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
            found.push_back(std::move(owned));
            continue;
        }
        // Held by a running copy, or replaced since it was listed: not ours to offer.
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0 ||
            ::fstatat(folder.fd.get(), name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
            again.st_ino != st.st_ino || again.st_dev != st.st_dev)
            continue;
        f.size = qint64(st.st_size);
        f.lastEdit = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        if (f.size > 0) {
            void* m = ::mmap(nullptr, size_t(f.size), PROT_READ, MAP_PRIVATE, f.fd, 0);
            if (m != MAP_FAILED)
                f.map = static_cast<const char*>(m);
        }
        const QByteArrayView bytes = f.Bytes();
        f.summary = ParseJournal(
            f.size <= kCountLimit || bytes.size() < kLargestHeader ? bytes : bytes.first(kLargestHeader), false);
        found.push_back(std::move(owned));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->lastEdit > b->lastEdit; });

    bool recovered = false;
    for (auto& f : found) {
        if (f->foreign) {
            ReportBad(*f, QStringLiteral("it belongs to another user"));
            continue;
        }
        // One document at a time: after a recovery the others wait for the next start.
        if (recovered)
            continue;
        recovered = Offer(*f) == Outcome::Recovered;
        if (f->standIn) {
            f->Unmap();
            m_standIn = std::move(f);
        } else {
            f->Release();
        }
    }
}

Recovery::Outcome Recovery::Offer(Found& f)
{
    const ParsedJournal& s = f.summary;
    if (!f.map && f.size > 0) {
        ReportBad(f, QStringLiteral("it cannot be read"));
        return Outcome::Kept;
    }
    switch (s.status) {
    case ParsedJournal::Status::Ok:
        break;
    case ParsedJournal::Status::NewerFormat:
        ReportBad(f, QStringLiteral("it was written by a newer version of Quillet '97"));
        return Outcome::Kept;
    case ParsedJournal::Status::NotJournal:
    case ParsedJournal::Status::BadHeader:
        ReportBad(f, QStringLiteral("it is damaged"));
        return Outcome::Kept;
    }
    // Replaying needs the journal's records and the text in memory at once.
    if (quint64(f.size) * 3 > SystemFacts::Collect().availablePhysicalMemory) {
        ReportBad(f, QStringLiteral("it is too large to read"));
        return Outcome::Kept;
    }
    const QString name = documentName(s.header.facts);
    const QString when = QLocale::system().toString(f.lastEdit, QLocale::ShortFormat);
    const QString amount =
        f.size <= kCountLimit
            ? QStringLiteral("%1 (%2)")
                  .arg(s.editCount == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(s.editCount))
                  .arg(sizeText(f.size))
            : sizeText(f.size);
    const QString facts = QStringLiteral("Last change: ") + when + QStringLiteral("\nKept for recovery: ") + amount;

    const bool baseGone =
        !s.header.snapshot && !SameBaseFile(quillet::IdentifyFile(s.header.basePath), s.header.baseFile);
    if (baseGone) {
        const QString text = QStringLiteral("Changes to ") + name +
                             QStringLiteral(" were not saved when Quillet '97 last ended, but they cannot be "
                                            "recovered: the file has been changed, moved or deleted since, and the "
                                            "changes fit only the file as it was.\n\n") +
                             facts + QStringLiteral("\n\nKeep aside moves the changes to ") + KeptAsideFolder() +
                             QStringLiteral(". Discard deletes them. Later keeps them until the next start.");
        switch (MsgBox(text, 35, kTitle,
                       {QStringLiteral("&Keep aside"), QStringLiteral("&Discard"), QStringLiteral("&Later")})) {
        case MsgResult::Yes:
            KeepAside(f);
            return Outcome::Kept;
        case MsgResult::No:
            if (ConfirmDiscard(name)) {
                Discard(f);
                return Outcome::Gone;
            }
            return Outcome::Kept;
        default:
            return Outcome::Kept;
        }
    }

    const QString text = QStringLiteral("Changes to ") + name +
                         QStringLiteral(" were not saved when Quillet '97 last ended.\n\n") + facts +
                         QStringLiteral("\n\nRecover opens the document with these changes. Discard deletes them. "
                                        "Later keeps them until the next start.");
    switch (
        MsgBox(text, 35, kTitle, {QStringLiteral("&Recover"), QStringLiteral("&Discard"), QStringLiteral("&Later")})) {
    case MsgResult::Yes:
        return Recover(f) ? Outcome::Recovered : Outcome::Kept;
    case MsgResult::No:
        if (ConfirmDiscard(name)) {
            Discard(f);
            return Outcome::Gone;
        }
        return Outcome::Kept;
    default:
        return Outcome::Kept;
    }
}

void Recovery::Discard(Found& f)
{
    ::unlinkat(f.folder.get(), f.name.constData(), 0);
}

void Recovery::DropStandIn()
{
    if (!m_standIn)
        return;
    Discard(*m_standIn);
    m_standIn.reset();
}

bool Recovery::ConfirmDiscard(const QString& name)
{
    return MsgBox(QStringLiteral("The unsaved changes to ") + name +
                      QStringLiteral(" will be lost for good. Do you want to discard them?"),
                  52, kTitle) == MsgResult::Yes;
}

bool Recovery::Recover(Found& f)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ParsedJournal journal = ParseJournal(f.Bytes(), true);
    Replayed replayed = Replay(journal);
    QApplication::restoreOverrideCursor();
    switch (replayed.status) {
    case Replayed::Status::Ok:
        break;
    case Replayed::Status::BaseChanged:
        // Changed between the question and the answer: ask about that instead.
        f.summary.header.baseFile.size = -2;
        return Offer(f) == Outcome::Recovered;
    case Replayed::Status::TooLarge:
        ReportBad(f, QStringLiteral("its text is too large to open"));
        return false;
    case Replayed::Status::Corrupt:
        ReportBad(f, QStringLiteral("it is damaged"));
        return false;
    }

    // The document as it was: its name, its encoding and line end, its text, changed.
    TextBox& box = *w.Text1;
    box.SetEncoding(TextEncoding(std::min<quint8>(replayed.facts.encoding, 2)));
    box.SetDefaultLineEnd(LineEnd(std::min<quint8>(replayed.facts.lineEnd, 3)));
    w.document().Restore(replayed.facts.path, replayed.facts.file);
    box.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    box.SetText(replayed.text);
    replayed.text = QString();
    w.SetModified(true);
    // This run's journal holds the text before the old one goes. Where it cannot be made
    // whole, the old one stays instead, held, until the text is saved or let go.
    const bool whole = m_writer->Flush();
    QApplication::restoreOverrideCursor();
    if (whole) {
        Discard(f);
    } else {
        m_writer->End();
        m_begun = false;
        f.standIn = true;
    }
    return true;
}

bool Recovery::KeepAside(Found& f)
{
    const CheckedFolder kept = OpenCheckedFolder(f.folder.get(), QByteArrayLiteral("kept"), true, true);
    return kept.Ok() && ::renameat(f.folder.get(), f.name.constData(), kept.fd.get(), f.name.constData()) == 0;
}

void Recovery::ReportBad(Found& f, const QString& why)
{
    // Moved aside, so it is reported once; where it cannot be moved it stays, unread.
    const bool moved = KeepAside(f);
    const QString where = moved ? QStringLiteral(" It was moved to ") + KeptAsideFolder() + QLatin1Char('.')
                                : QStringLiteral(" It was left in ") + QFileInfo(f.path).path() + QLatin1Char('.');
    MsgBox(QStringLiteral("A recovery journal could not be read: ") + why + QLatin1Char('.') + where, 48, kTitle);
}

} // namespace quillet::recovery
