#pragma once

#include "recovery/JournalFormat.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace quillet {
class Quillet;
}

namespace quillet::recovery {

class JournalWriter;

// Keeps a journal of the main window's document so that a kill loses at most a second of
// typing, and offers what earlier runs left behind.
//
// The journal covers the changes since the modified marker was last hidden (the document
// as loaded, created or saved) or a file was read: every edit of Text1 goes to it, a hidden
// marker or a read ends it, and the first edit after that begins a new one. A clean end of the program deletes it.
class Recovery : public QObject {
    Q_OBJECT
public:
    // Documents up to this many characters keep a copy of their text in the journal, so
    // their recovery never depends on the file; larger ones replay onto their file.
    static constexpr qsizetype kSnapshotLimit = qsizetype(4) << 20;

    explicit Recovery(Quillet& window, int commitDelayMs = 100);
    ~Recovery() override;

    // Offers, newest first, each journal of this user that no running copy of the program
    // holds, from a folder that passes the check (RecoveryFolder.h), after removing what a
    // kill left there half made.
    void OfferJournals();

    // Waits until every edit so far is in the journal on disk (tests, benchmarks).
    void Flush();
    // The journal being written, empty when there is none.
    QString JournalPath() const;
    bool JournalingOff() const { return m_off; }
    // For measuring its cost: edits made while it is off are not journaled (the journal is
    // then of no use).
    void SetJournaling(bool on) { m_paused = !on; }

    static QString KeptAsideFolder();

private:
    struct Found;
    enum class Outcome { Recovered, Kept, Gone };

    void Rebase();
    bool baseOnDisk() const;
    void OnEdit(qsizetype at, qsizetype removed, qsizetype added);
    void OnRenamed();
    void RecordFacts();
    void OnFailure(const QString& reason);
    DocumentFacts CurrentFacts() const;

    Outcome Offer(Found& found);
    bool Recover(Found& found);
    void ReportBad(Found& found, const QString& why);
    bool KeepAside(Found& found);
    bool ConfirmDiscard(const QString& name);
    void Discard(Found& found);
    void DropStandIn();

    Quillet& w;
    std::unique_ptr<JournalWriter> m_writer;
    bool m_begun = false;
    bool m_off = false;
    bool m_paused = false;
    textbox::StoredText m_baseText;
    // The file the text holds as loaded or saved, while no edit has come since; and the one
    // the journal's base text is in.
    FileIdentity m_textOnDisk;
    FileIdentity m_baseFile;
    bool m_loadedText = false; // the text on disk is as the load shared it
    // A base known only by its length and CRC (a large text edited and saved).
    bool m_baseSummed = false;
    qint64 m_baseLength = 0;
    quint32 m_baseTextCrc = 0;
    DocumentFacts m_facts;
    // A recovered journal kept, and held, while this run's journal of its text is not whole
    // on disk (a full disk): it is the text's only copy until the document is saved.
    std::unique_ptr<Found> m_standIn;
};

} // namespace quillet::recovery
