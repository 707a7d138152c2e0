#pragma once

#include "platform/FileReplace.h"
#include "textbox/PieceTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillet::recovery {

// The on-disk form of a recovery journal (described in docs/architecture.md):
//
//   "QLJ1" magic, u32 format version
//   records: u64 body size, body (u8 type, fields), u32 CRC-32 of the size and the body
//
// Version 2 added the identity of the document's file to its facts; version 1 journals are
// still read.
//
// All numbers are little-endian; texts are UTF-16LE code units, so every character of the
// document (lone surrogates and NUL included) comes back exactly. The first record is the
// header. A record whose size runs past the end of the file or whose CRC does not match ends
// the journal there: everything before it is good, the rest is dropped.

inline constexpr char kMagic[4] = {'Q', 'L', 'J', '1'};
inline constexpr quint32 kFormatVersion = 2;
// A header is small; anything larger is not one.
inline constexpr qint64 kLargestHeader = 64 * 1024;
// The text box holds fewer than 2^31 characters.
inline constexpr qint64 kLargestText = (qint64(1) << 31) - 1;

enum class RecordType : quint8 {
    Header = 1,
    Snapshot = 2, // the whole text
    Edit = 3,     // [at, at + removed) replaced with the text
    Facts = 4,    // the document's name, encoding or line end changed
};

// The document as the save needs it: its path (empty for an untitled document), the
// encoding (TextEncoding) and the line end (LineEnd) of the text box, and the file at the
// path as the program last read or wrote it (the main window's SavePathFile; unknown when
// none was), so that Save asks before it replaces a file another program changed since.
struct DocumentFacts {
    QString path;
    quint8 encoding = 0;
    quint8 lineEnd = 1;
    quillet::FileIdentity file; // its path is `path`
    bool operator==(const DocumentFacts& o) const;
    bool operator!=(const DocumentFacts& o) const { return !(*this == o); }
};

// The file a large document replays onto, as the load or save that made the base text left
// it: its place, size, time and the CRC of its bytes (FileIdentity's device, inode, size,
// modifiedNs and crc are what the journal keeps). Unknown: no file.
bool BaseFileExists(const quillet::FileIdentity& file);
// Still that file, by its place, size and time (the CRC is not taken).
bool SameBaseFile(const quillet::FileIdentity& now, const quillet::FileIdentity& base);

struct JournalHeader {
    qint64 createdMs = 0; // UTC
    qint64 pid = 0;
    DocumentFacts facts;
    // True: a Snapshot record follows the header and is the text the edits apply to.
    // False: the edits apply to the text read from basePath, which must still be `baseFile`.
    bool snapshot = true;
    QString basePath;
    quillet::FileIdentity baseFile;
    qint64 baseLength = 0;   // characters of the base text
    quint32 baseTextCrc = 0; // CRC-32 of its UTF-16LE code units
};

struct JournalRecord {
    RecordType type = RecordType::Edit;
    qint64 at = 0;
    qint64 removed = 0;
    QString text; // Snapshot, Edit
    // Instead of `text`, when set: a loaded text held one byte a unit, written as the same
    // UTF-16LE a slice at a time, so that it is never widened whole.
    std::optional<textbox::StoredText> stored;
    DocumentFacts facts; // Facts
};

// CRC-32 (zlib's) carried on from `crc`.
quint32 Crc32(QByteArrayView bytes, quint32 crc = 0);
quint32 TextCrc(QStringView text, quint32 crc = 0);
quint32 StoredTextCrc(const textbox::StoredText& text);
// The same CRC of a text taken a span at a time, carried on from `crc`.
quint32 SpanCrc(textbox::TextSpan span, quint32 crc);
// Calls `slice` with the text's UTF-16LE bytes in order, a slice at a time, until it returns false.
bool ForEachUtf16Slice(const textbox::StoredText& text, const std::function<bool(QByteArrayView)>& slice);

// The file's first bytes: magic and version, then the header record.
QByteArray EncodeStart(const JournalHeader& header);
// One framed record. The writer streams large texts in slices instead (see JournalWriter).
QByteArray EncodeRecord(const JournalRecord& record);
// A record's body before its text: type and fixed fields; the text follows as UTF-16LE.
QByteArray EncodeBodyPrefix(const JournalRecord& record);

// What reading a journal found.
struct ParsedJournal {
    enum class Status {
        Ok,
        NotJournal,  // no magic: not ours, or damaged at the start
        NewerFormat, // written by a later version
        BadHeader,   // the header record is missing, torn or inconsistent
    };
    Status status = Status::NotJournal;
    quint32 version = 0;
    JournalHeader header;
    QList<JournalRecord> records; // only with `withRecords`
    qint64 recordCount = 0;       // good records after the header
    qint64 editCount = 0;         // of which edits
    qint64 goodBytes = 0;         // the journal up to the end of its last good record
    qint64 droppedBytes = 0;      // after that: a torn or damaged tail
};

// Reads a journal held in memory (a mapped file). Without `withRecords` only the records'
// frames are checked and counted; their texts are not copied.
ParsedJournal ParseJournal(QByteArrayView bytes, bool withRecords);

// The text a journal gives back, or why it gives none.
struct Replayed {
    enum class Status {
        Ok,
        BaseChanged, // its file changed or vanished, and there is no snapshot
        Corrupt,     // a good record that does not fit the text (an edit past its end)
        TooLarge,
    };
    Status status = Status::Corrupt;
    QString text;
    DocumentFacts facts;
};

// The base text of a journal without a snapshot: the file's text if it is still the file the
// journal began on, else nothing.
std::optional<QString> ReadBaseText(const JournalHeader& header);

// Applies the records onto the base (the snapshot, else what `baseText` gives).
Replayed Replay(const ParsedJournal& journal,
                const std::function<std::optional<QString>(const JournalHeader&)>& baseText = ReadBaseText);

} // namespace quillet::recovery
