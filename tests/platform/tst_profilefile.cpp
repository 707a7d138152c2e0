/*
 * Checks ProfileFile, a store of key=value lines under bracketed section headers, against the
 * exact bytes on disk. Most tests put raw bytes into a file in a temporary folder, call GetString
 * or WriteString, and compare both the result and the file. The rows for reading settle how names
 * match and how values are trimmed, decoded and cut; the rows for writing settle which single line
 * may change. The rest covers refused and failed writes, permissions, symbolic links and locking
 * between processes. A new folder is made before each row and removed after it, so rows share no
 * files.
 */
#include "platform/ProfileFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillet;
using quillet::test::readBytes;
using quillet::test::writeBytes;

namespace {

// A file size limit stands in for a full disk: writes past it fail with EFBIG, even for root.
class FileSizeLimit {
public:
    // Takes effect at once for the whole process, so the object should live only as long as the
    // write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The default action of SIGXFSZ ends the process; with the signal ignored, the write
        // returns an error that the code under test can handle.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back before the handler, so that no write meets the default signal action
    // while the limit is still low.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // A copy would put the limit and handler back a second time, perhaps while the first object
    // still needs them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};

// Holds no "=", bracket or line end, so as a line of its own it is neither key nor header.
const QByteArray OneMegabyte(1024 * 1024, 'x');

// The result holds LF, CR, "=", "[" and "]" as well: in a file it splits at byte 0A into two
// lines, and the second one contains "=".
QByteArray AllByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data supplies the rows
// for the slot of the same name, and init and cleanup run around each row.
class TestProfileFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readsValue_data();
    void readsValue();
    void readsDefaultWithoutFile_data();
    void readsDefaultWithoutFile();
    void readsFileAgainEachTime();

    void writeChangesOnlyOneLine_data();
    void writeChangesOnlyOneLine();
    void writeCreatesFileAndFolder();
    void writtenValueReadsBack_data();
    void writtenValueReadsBack();
    void pathsDifferingInCaseShareSection();
    void refusesWhatFormatCannotHold_data();
    void refusesWhatFormatCannotHold();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void fullDiskKeepsOldFile();
    void writeKeepsPermissions();
    void writeThroughSymlinkUpdatesTarget();
    void twoWritersAtOnceLoseNothing();
    void lockLeftByADeadWriterIsTakenOver();
    void emptyLockFileIsNoObstacle();
    void lockHeldByAStoppedCopyFailsTheWrite();

    void defaultPathIsInConfigFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Valid only between init and cleanup, as m_dir is null outside them. The file itself is not
    // made here.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("QUILLET.INI")); }
};

void TestProfileFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProfileFile::cleanup()
{
    // A row may have left the folder read-only; the temporary folder must still go away.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Deletes the folder with all that the row left in it, now rather than when the next init
    // replaces the pointer.
    m_dir.reset();
}

void TestProfileFile::readsValue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // Counted in UTF-16 units with one place kept for an end mark, so a value can have at most
    // bufferSize - 1 units: 64 keeps 63, 3 keeps 2 and 1 keeps none.
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("expected");

    const QByteArray doc = "[C:\\Docs\\Letter.Qlt]\r\nFont=Arial\r\nFontSize=20\r\n";
    const QString letter = QStringLiteral("C:\\Docs\\Letter.Qlt");
    const QString seventy = QString(70, u'n');

    QTest::newRow("exact names") << doc << letter << "Font" << 64 << "Arial";
    QTest::newRow("section and key in other case") << doc << "c:\\docs\\LETTER.QLT"
                                                   << "FONTSIZE" << 64 << "20";
    // Case is ignored beyond ASCII too: the bytes C3 A4 in the header are a small a-umlaut, and
    // the caller asks with the capital.
    QTest::newRow("non-ASCII section in other case")
        << QByteArray("[/home/\xc3\xa4rzte]\nFont=A\n") << "/HOME/\u00c4RZTE"
        << "Font" << 64 << "A";
    QTest::newRow("missing section") << doc << "C:\\Other.Qlt"
                                     << "Font" << 64 << "DEF";
    QTest::newRow("missing key") << doc << letter << "Colour" << 64 << "DEF";
    QTest::newRow("section name is not a prefix match") << doc << "C:\\Docs\\Letter"
                                                        << "Font" << 64 << "DEF";
    // The default stands for a key that is absent. A key with nothing after its "=" was found, and
    // its value is the empty string.
    QTest::newRow("empty value is a value, not the default") << QByteArray("[a]\nFont=\n") << "a"
                                                             << "Font" << 64 << "";
    QTest::newRow("70-character value keeps 63") << QByteArray("[a]\r\nFont=" + seventy.toUtf8() + "\r\n") << "a"
                                                 << "Font" << 64 << seventy.left(63);
    QTest::newRow("small buffer") << doc << letter << "Font" << 3 << "Ar";
    QTest::newRow("buffer of one holds nothing") << doc << letter << "Font" << 1 << "";
    // A buffer of 4 leaves room for three units: "a", "b" and the first half of the emoji's pair.
    // Half a pair is no character, so it is dropped too and two units remain.
    QTest::newRow("surrogate pair not split at the cut") << QByteArray("[a]\nFont=ab\xf0\x9f\x98\x80\n") << "a"
                                                         << "Font" << 4 << "ab";
    QTest::newRow("blanks around key and value") << QByteArray("[a]\n \t Font  =  Arial Black \t \n") << "a"
                                                 << "Font" << 64 << "Arial Black";
    QTest::newRow("blanks around section name") << QByteArray("  [  a  ]  \nFont=X\n") << "a"
                                                << "Font" << 64 << "X";
    QTest::newRow("quotes removed") << QByteArray("[a]\nFont=\"Arial Black\"\n") << "a"
                                    << "Font" << 64 << "Arial Black";
    // Blanks are trimmed before the quotes come off, so those outside the quotes go and those
    // inside stay.
    QTest::newRow("blanks inside quotes kept") << QByteArray("[a]\nFont=  \" Arial \"  \n") << "a"
                                               << "Font" << 64 << " Arial ";
    // Only the outer pair goes: two quotes on each side of x leave one on each side.
    QTest::newRow("one pair of quotes removed") << QByteArray("[a]\nFont=\"\"x\"\"\n") << "a"
                                                << "Font" << 64 << "\"x\"";
    QTest::newRow("unbalanced quote kept") << QByteArray("[a]\nFont=\"x\n") << "a"
                                           << "Font" << 64 << "\"x";
    // A single character cannot be both the opening and the closing quote, so nothing is removed.
    QTest::newRow("lone quote kept") << QByteArray("[a]\nFont=\"\n") << "a"
                                     << "Font" << 64 << "\"";
    // The line splits at its first "="; later ones belong to the value.
    QTest::newRow("value holding = and ]") << QByteArray("[a]\nFont=x=y]z\n") << "a"
                                           << "Font" << 64 << "x=y]z";
    // The name runs to the last "]" of the line, as a path may contain brackets: here it is
    // C:\a]b, not C:\a.
    QTest::newRow("section name holding ]") << QByteArray("[C:\\a]b]\nFont=X\n") << "C:\\a]b"
                                            << "Font" << 64 << "X";
    QTest::newRow("name before the inner ] is another section") << QByteArray("[C:\\a]b]\nFont=X\n") << "C:\\a"
                                                                << "Font" << 64 << "DEF";
    QTest::newRow("keys before the first section belong to none") << QByteArray("Font=Stray\n[a]\nFontSize=9\n") << "a"
                                                                  << "Font" << 64 << "DEF";
    QTest::newRow("first of duplicate keys wins") << QByteArray("[a]\nFont=First\nfont=Second\n") << "a"
                                                  << "Font" << 64 << "First";
    QTest::newRow("first of duplicate sections wins") << QByteArray("[a]\nFont=First\n[A]\nFont=Second\n") << "a"
                                                      << "Font" << 64 << "First";
    // The search ends with the first section of that name, even when the key is only in the
    // second. Writing follows the same rule by adding new keys to the first one.
    QTest::newRow("later duplicate section is not searched") << QByteArray("[a]\nFont=First\n[A]\nFontSize=9\n") << "a"
                                                             << "FontSize" << 64 << "DEF";
    QTest::newRow("key of the next section is not taken") << QByteArray("[a]\nX=1\n[b]\nFont=B\n") << "a"
                                                          << "Font" << 64 << "DEF";
    QTest::newRow("line without = is not a key") << QByteArray("[a]\nFont\nFont=Real\n") << "a"
                                                 << "Font" << 64 << "Real";
    // Without a closing bracket the line opens no section, so Font still belongs to [a].
    QTest::newRow("bracket line without ] is not a header") << QByteArray("[a]\n[b\nFont=A\n") << "a"
                                                            << "Font" << 64 << "A";
    QTest::newRow("LF line ends") << QByteArray("[a]\nFont=A\n") << "a"
                                  << "Font" << 64 << "A";
    QTest::newRow("last line without line end") << QByteArray("[a]\r\nFont=A") << "a"
                                                << "Font" << 64 << "A";
    // The three bytes of the mark must be skipped, or the first line would not begin with "[" and
    // its section would be missed.
    QTest::newRow("UTF-8 byte-order mark before first header") << QByteArray("\xef\xbb\xbf[a]\r\nFont=A\r\n") << "a"
                                                               << "Font" << 64 << "A";
    QTest::newRow("UTF-8 value") << QByteArray("[a]\nFont=Caf\xc3\xa9\n") << "a"
                                 << "Font" << 64 << "Caf\u00e9";
    // E9 followed by a blank is not valid UTF-8, so the line is read as Windows-1252: E9 gives
    // U+00E9 and 80 the euro sign, while 81, which has no character there, gives U+0081.
    QTest::newRow("Windows-1252 value") << QByteArray("[a]\nFont=Caf\xe9 \x80\x81\n") << "a"
                                        << "Font" << 64 << "Caf\u00e9 \u20ac\u0081";
    // The encoding is chosen line by line. Were it chosen for the whole file, the E9 in the Font
    // line would make FontSize read as two characters instead of one.
    QTest::newRow("Windows-1252 line among UTF-8 lines") << QByteArray("[a]\nFont=Caf\xe9\nFontSize=\xc3\xa9\n") << "a"
                                                         << "FontSize" << 64 << "\u00e9";
    // The length is given because the literal holds a NUL, at which the constructor would
    // otherwise stop: 4 bytes of header, 10 of "Font=Arial", the NUL, "junk" and LF make 20.
    QTest::newRow("value ends at NUL") << QByteArray("[a]\nFont=Arial\0junk\n", 20) << "a"
                                       << "Font" << 64 << "Arial";
    QTest::newRow("garbage file") << QByteArray("%%$#@!\n\x01\x02 = = =\n]]][[[\n") << "a"
                                  << "Font" << 64 << "DEF";
    QTest::newRow("section after garbage") << QByteArray("%%$#@!\n= =\n]][[\n[a]\nFont=A\n") << "a"
                                           << "Font" << 64 << "A";
    // The line end before [a] is needed so that the header starts a line; the second run of bytes
    // then lies inside the section, between its header and the key.
    QTest::newRow("binary bytes and NULs")
        << QByteArray(AllByteValues() + "\n[a]\n" + AllByteValues() + "\nFont=Z\n") << "a"
        << "Font" << 64 << "Z";
    QTest::newRow("1 MB line before the key") << QByteArray("[a]\n" + OneMegabyte + "\nFont=A\n") << "a"
                                              << "Font" << 64 << "A";
    // The value has 1048576 characters, of which the buffer of 64 keeps the first 63.
    QTest::newRow("1 MB value") << QByteArray("[a]\nFont=" + OneMegabyte + "\n") << "a"
                                << "Font" << 64 << QString(63, u'x');
    QTest::newRow("1 MB header line") << QByteArray("[" + OneMegabyte + "]\n[a]\nFont=A\n") << "a"
                                      << "Font" << 64 << "A";
}

void TestProfileFile::readsValue()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, bufferSize);
    QFETCH(QString, expected);

    writeBytes(iniPath(), file);
    QCOMPARE(ProfileFile(iniPath()).GetString(section, key, "DEF", bufferSize), expected);
    // Reading must leave the file as it is, garbage and mixed line ends included.
    QCOMPARE(readBytes(iniPath()), file);
}

void TestProfileFile::readsDefaultWithoutFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("no file") << "QUILLET.INI";
    // A null QString; the test passes it on as an empty path instead of joining it to the folder.
    QTest::newRow("empty path") << QString();
    QTest::newRow("no folder") << "missing/QUILLET.INI";
    QTest::newRow("a folder at the path") << ".";
}

void TestProfileFile::readsDefaultWithoutFile()
{
    QFETCH(QString, relativePath);
    // filePath with an empty name would give the temporary folder itself, which the last row
    // covers, so the empty path is passed unchanged.
    const ProfileFile profile(relativePath.isEmpty() ? QString() : m_dir->filePath(relativePath));
    QCOMPARE(profile.GetString("a", "Font", "Times New Roman"), QStringLiteral("Times New Roman"));
    // The default goes through the same buffer as a stored value.
    const QString seventy(70, u'n');
    // No size is given, so this also fixes the default buffer at 64: of 70 characters 63 are left.
    QCOMPARE(profile.GetString("a", "Font", seventy), seventy.left(63));
}

void TestProfileFile::readsFileAgainEachTime()
{
    // One object serves all three reads. Had it kept the contents from the first, the later text
    // and the removal would go unseen.
    const ProfileFile profile(iniPath());
    writeBytes(iniPath(), "[a]\nFont=Before\n");
    QCOMPARE(profile.GetString("a", "Font", "DEF"), QStringLiteral("Before"));
    writeBytes(iniPath(), "[a]\nFont=After\n");
    QCOMPARE(profile.GetString("a", "Font", "DEF"), QStringLiteral("After"));
    QVERIFY(QFile::remove(iniPath()));
    QCOMPARE(profile.GetString("a", "Font", "DEF"), QStringLiteral("DEF"));
}

void TestProfileFile::writeChangesOnlyOneLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Both sections hold the same Font=Arial line, so a replacement that searched for the text
    // alone, or went past the section's end, would show up in [C:\B.Qlt].
    QTest::newRow("replace keeps comments, blank lines and other sections")
        << QByteArray("; fonts per document\r\n\r\n[C:\\A.Qlt]\r\nFont=Arial\r\nFontSize=12\r\n\r\n[C:\\B.Qlt]\r\n"
                      "Font=Arial\r\n")
        << "C:\\A.Qlt"
        << "Font"
        << "Courier New"
        << QByteArray("; fonts per document\r\n\r\n[C:\\A.Qlt]\r\nFont=Courier New\r\nFontSize=12\r\n\r\n"
                      "[C:\\B.Qlt]\r\nFont=Arial\r\n");
    // The line is kept up to where the value starts, here "  font = ", and the rest is replaced.
    // The two blanks after Arial go with the old value.
    QTest::newRow("replace keeps the key's spelling and blanks before the value")
        << QByteArray("[a]\n  font = Arial  \n") << "A"
        << "Font"
        << "Courier" << QByteArray("[a]\n  font = Courier\n");
    // The replaced line takes over the old line's ending, even when that is none.
    QTest::newRow("replace keeps a missing final line end") << QByteArray("[a]\r\nFont=Arial") << "a"
                                                            << "Font"
                                                            << "Courier" << QByteArray("[a]\r\nFont=Courier");
    // Reading takes the first duplicate, so that is the one that has to change; the second stays
    // as it was.
    QTest::newRow("replace only the first duplicate key") << QByteArray("[a]\nFont=1\nFont=2\n") << "a"
                                                          << "Font"
                                                          << "3" << QByteArray("[a]\nFont=3\nFont=2\n");
    // The blank line and the comment before [b] stay next to [b]; the new line goes straight after
    // Font=Arial, not at the end of the section.
    QTest::newRow("new key goes after the last key, before blank lines and comments")
        << QByteArray("[a]\r\nFont=Arial\r\n\r\n; b follows\r\n[b]\r\nFont=B\r\n") << "a"
        << "FontSize"
        << "12" << QByteArray("[a]\r\nFont=Arial\r\nFontSize=12\r\n\r\n; b follows\r\n[b]\r\nFont=B\r\n");
    QTest::newRow("new key in a section without keys goes after its header")
        << QByteArray("[a]\n\n[b]\n") << "a"
        << "Font"
        << "X" << QByteArray("[a]\nFont=X\n\n[b]\n");
    // Put into the second section, the key would never be found, since reading looks only in the
    // first.
    QTest::newRow("new key goes into the first of duplicate sections")
        << QByteArray("[a]\nX=1\n[A]\nFont=2\n") << "a"
        << "Font"
        << "3" << QByteArray("[a]\nX=1\nFont=3\n[A]\nFont=2\n");
    // The old last line must be ended first, or the result would be Font=AFontSize=12 on one line.
    // Both line ends use the CR LF found earlier in the file.
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[a]\r\nFont=A") << "a"
        << "FontSize"
        << "12" << QByteArray("[a]\r\nFont=A\r\nFontSize=12\r\n");
    // The section is appended at the very end, after the blank line already there; no further
    // blank line is added.
    QTest::newRow("new section in a CR LF file") << QByteArray("[a]\r\nFont=A\r\n\r\n") << "b"
                                                 << "Font"
                                                 << "B" << QByteArray("[a]\r\nFont=A\r\n\r\n[b]\r\nFont=B\r\n");
    QTest::newRow("new section in an LF file") << QByteArray("[a]\nFont=A\n") << "b"
                                               << "Font"
                                               << "B" << QByteArray("[a]\nFont=A\n[b]\nFont=B\n");
    // The first line ends in LF, so the added lines do too, although the line just before them
    // ends in CR LF, which is left alone.
    QTest::newRow("first line end decides in a mixed file") << QByteArray("[a]\nFont=A\r\n") << "b"
                                                            << "Font"
                                                            << "B" << QByteArray("[a]\nFont=A\r\n[b]\nFont=B\n");
    QTest::newRow("new section after a last line without line end") << QByteArray("[a]\nFont=A") << "b"
                                                                    << "Font"
                                                                    << "B" << QByteArray("[a]\nFont=A\n[b]\nFont=B\n");
    // There is no line end to copy, so CR LF is used, also to finish the comment line before the
    // header.
    QTest::newRow("file without any line end gets CR LF") << QByteArray("; just a comment") << "b"
                                                          << "Font"
                                                          << "B" << QByteArray("; just a comment\r\n[b]\r\nFont=B\r\n");
    QTest::newRow("empty file gets CR LF") << QByteArray() << "b"
                                           << "Font"
                                           << "B" << QByteArray("[b]\r\nFont=B\r\n");
    // A key above every header belongs to no section, so Font counts as missing from [a] and a
    // second Font line is added there.
    QTest::newRow("keys before the first section stay and are not replaced")
        << QByteArray("Font=Stray\n[a]\nX=1\n") << "a"
        << "Font"
        << "A" << QByteArray("Font=Stray\n[a]\nX=1\nFont=A\n");
    // [C:\a] is only the start of the wanted name and must not be taken for it.
    QTest::newRow("new section named with ]") << QByteArray("[C:\\a]\nFont=A\n") << "C:\\a]b"
                                              << "Font"
                                              << "B" << QByteArray("[C:\\a]\nFont=A\n[C:\\a]b]\nFont=B\n");
    QTest::newRow("existing section named with ]") << QByteArray("[C:\\a]b]\nFont=A\n[C:\\a]\nFont=A\n") << "C:\\a]b"
                                                   << "Font"
                                                   << "B" << QByteArray("[C:\\a]b]\nFont=B\n[C:\\a]\nFont=A\n");
    // Reading trims blanks outside quotes, so the value has to be quoted for them to come back.
    QTest::newRow("value with surrounding blanks is quoted") << QByteArray() << "a"
                                                             << "Font"
                                                             << " Arial " << QByteArray("[a]\r\nFont=\" Arial \"\r\n");
    // Reading takes off one pair of quotes. A value with a pair of its own would lose it, so a
    // second pair is added around it.
    QTest::newRow("value in quotes is quoted again") << QByteArray() << "a"
                                                     << "Font"
                                                     << "\"Arial\"" << QByteArray("[a]\r\nFont=\"\"Arial\"\"\r\n");
    // The key is plain ASCII once the old value is gone, so nothing ties the line to Windows-1252
    // and the new value is written as UTF-8. The E9 in the line below is not touched.
    QTest::newRow("new value is UTF-8, Windows-1252 lines stay")
        << QByteArray("[a]\nFont=Caf\xe9\nOther=\xe9\n") << "a"
        << "Font"
        << "Caf\u00e9" << QByteArray("[a]\nFont=Caf\xc3\xa9\nOther=\xe9\n");
    // A line is written in one encoding, so that it reads back as written.
    QTest::newRow("Windows-1252 key line keeps its code page") << QByteArray("[a]\r\nGr\xf6\xdf"
                                                                             "e=alt\r\n")
                                                               << "a"
                                                               << "Gr\u00f6\u00dfe"
                                                               << "\u00fc"
                                                               << QByteArray("[a]\r\nGr\xf6\xdf"
                                                                             "e=\xfc\r\n");
    // As Windows-1252 the value is C3 BC, which alone would read as one UTF-8 character. The F6 DF
    // in the key is not valid UTF-8, so the whole line still reads as Windows-1252 and gives two
    // characters back.
    QTest::newRow("Windows-1252 key line, value that looks like UTF-8") << QByteArray("[a]\r\nGr\xf6\xdf"
                                                                                      "e=alt\r\n")
                                                                        << "a"
                                                                        << "Gr\u00f6\u00dfe"
                                                                        << "\u00c3\u00bc"
                                                                        << QByteArray("[a]\r\nGr\xf6\xdf"
                                                                                      "e=\xc3\xbc\r\n");
    // U+6587 has no Windows-1252 byte, so the whole line changes encoding, the key with it: F6 DF
    // becomes C3 B6 C3 9F. The blanks around "=" stay.
    QTest::newRow("Windows-1252 key line becomes UTF-8 for a value beyond the code page")
        << QByteArray("[a]\r\nGr\xf6\xdf"
                      "e = alt\r\n")
        << "a"
        << "Gr\u00f6\u00dfe"
        << "\u00fc \u6587"
        << QByteArray("[a]\r\nGr\xc3\xb6\xc3\x9f"
                      "e = \xc3\xbc \xe6\x96\x87\r\n");
    QTest::newRow("byte-order mark stays") << QByteArray("\xef\xbb\xbf[a]\r\nFont=A\r\n") << "a"
                                           << "Font"
                                           << "B" << QByteArray("\xef\xbb\xbf[a]\r\nFont=B\r\n");
    // A CR alone does not count as a line end, so this is one unfinished line and gets CR LF after
    // it. The NUL is added as a one-byte array because a literal would end at it.
    QTest::newRow("garbage without line ends stays")
        << QByteArray("\x01\xff garbage\r" + QByteArray(1, '\0') + " [") << "a"
        << "Font"
        << "A" << QByteArray("\x01\xff garbage\r" + QByteArray(1, '\0') + " [\r\n[a]\r\nFont=A\r\n");
    // The bytes include a CR inside a line and a line with "=", but no key named Font; they must
    // come through unchanged while the line after them is replaced.
    QTest::newRow("binary lines in the section stay") << QByteArray("[a]\n" + AllByteValues() + "\nFont=A\n") << "a"
                                                      << "Font"
                                                      << "B" << QByteArray("[a]\n" + AllByteValues() + "\nFont=B\n");
    QTest::newRow("1 MB line stays") << QByteArray("[a]\n" + OneMegabyte + "\nFont=A\n") << "a"
                                     << "Font"
                                     << "B" << QByteArray("[a]\n" + OneMegabyte + "\nFont=B\n");
}

void TestProfileFile::writeChangesOnlyOneLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    writeBytes(iniPath(), before);
    ProfileFile profile(iniPath());
    QVERIFY(profile.WriteString(section, key, value));
    QCOMPARE(readBytes(iniPath()), after);
    // The buffer of 1000 keeps the default cut out of the comparison, so each value must come back
    // whole as well as be written with the right bytes.
    QCOMPARE(profile.GetString(section, key, "DEF", 1000), value);
}

void TestProfileFile::writeCreatesFileAndFolder()
{
    const QString path = m_dir->filePath(QStringLiteral("new/folder/QUILLET.INI"));
    ProfileFile profile(path);
    // Neither of the two folders exists yet, so this first write has to make both as well as the
    // file; the next one adds its key under the same header.
    QVERIFY(profile.WriteString("/home/u/Letter.Qlt", "Font", "Arial"));
    QVERIFY(profile.WriteString("/home/u/Letter.Qlt", "FontSize", "20"));
    QCOMPARE(readBytes(path), QByteArray("[/home/u/Letter.Qlt]\r\nFont=Arial\r\nFontSize=20\r\n"));
}

void TestProfileFile::writtenValueReadsBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "/home/u/a.Qlt"
                           << "Times New Roman";
    QTest::newRow("empty value") << "/home/u/a.Qlt"
                                 << "";
    QTest::newRow("fraction") << "/home/u/a.Qlt"
                              << "10,5";
    QTest::newRow("blanks around") << "/home/u/a.Qlt"
                                   << "  x\t";
    QTest::newRow("quotes around") << "/home/u/a.Qlt"
                                   << "\"x\"";
    QTest::newRow("lone quote") << "/home/u/a.Qlt"
                                << "\"";
    QTest::newRow("= and ] in value") << "/home/u/a.Qlt"
                                      << "a=b]c[";
    QTest::newRow("non-ASCII") << "/home/\u00e4/\u6587.Qlt"
                               << "\u00c4rial \u20ac \U0001F600";
    QTest::newRow("] in section") << "/home/u/x]y.Qlt"
                                  << "A";
    // The header is written with one more bracket on each side. Only the outermost pair is taken
    // off when reading, so the brackets in the name stay.
    QTest::newRow("[ and ] in section") << "[/home/u/[x]y].Qlt"
                                        << "A";
    // A header may hold "=", so a line has to be tested for being a header before it is split as a
    // key.
    QTest::newRow("= in section") << "/home/u/a=b.Qlt"
                                  << "A";
    // The header is "[]". This is a real section, unlike the keys above the first header, which
    // belong to none.
    QTest::newRow("empty section") << ""
                                   << "A";
}

void TestProfileFile::writtenValueReadsBack()
{
    QFETCH(QString, section);
    QFETCH(QString, value);

    ProfileFile profile(iniPath());
    QVERIFY(profile.WriteString("/home/u/other.Qlt", "Font", "Other"));
    // Writing twice runs both ways of changing a file: the first call adds section and key, the
    // second replaces the value.
    QVERIFY(profile.WriteString(section, "Font", "first"));
    QVERIFY(profile.WriteString(section, "Font", value));
    QCOMPARE(profile.GetString(section, "Font", "DEF"), value);
    // The neighbouring section was written first and must come through the adding and the
    // replacing unchanged.
    QCOMPARE(profile.GetString("/home/u/other.Qlt", "Font", "DEF"), QStringLiteral("Other"));
}

void TestProfileFile::pathsDifferingInCaseShareSection()
{
    ProfileFile profile(iniPath());
    QVERIFY(profile.WriteString("C:\\Docs\\Letter.Qlt", "Font", "Arial"));
    QVERIFY(profile.WriteString("c:\\docs\\LETTER.QLT", "Font", "Courier"));
    QCOMPARE(profile.GetString("C:\\DOCS\\letter.qlt", "font", "DEF"), QStringLiteral("Courier"));
    // The second write finds the section in spite of its case, so there is one header, and it
    // keeps the spelling it was first written with.
    QCOMPARE(readBytes(iniPath()), QByteArray("[C:\\Docs\\Letter.Qlt]\r\nFont=Courier\r\n"));
}

// Each row would either break its line in two or read back as something else, so WriteString must
// return false rather than store it.
void TestProfileFile::refusesWhatFormatCannotHold_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("CR in value") << "a"
                                 << "Font"
                                 << "x\ry";
    QTest::newRow("LF in value") << "a"
                                 << "Font"
                                 << "x\ny";
    // The length 3 is needed, as the text would otherwise end before the NUL. Reading stops at a
    // NUL, so "y" would be lost.
    QTest::newRow("NUL in value") << "a"
                                  << "Font" << QString::fromUtf8("x\0y", 3);
    // Half of a surrogate pair has no UTF-8 form, so it could not be read back.
    QTest::newRow("lone surrogate in value") << "a"
                                             << "Font" << QString(QChar(0xD800));
    // A line feed is allowed in a Unix file name, but it would cut the header into two lines,
    // neither of them a header.
    QTest::newRow("LF in section") << "/home/u/odd\nname"
                                   << "Font"
                                   << "x";
    QTest::newRow("CR LF in section") << "/home/u/odd\r\nname"
                                      << "Font"
                                      << "x";
    // Blanks around a section name are trimmed when reading, so this name could not be told from
    // the one without the blank.
    QTest::newRow("blank after section") << "/home/u/a.Qlt "
                                         << "Font"
                                         << "x";
    QTest::newRow("CR in key") << "a"
                               << "Fo\rnt"
                               << "x";
    // Written as Fo=nt=x, the line would read back as key Fo with the value nt=x.
    QTest::newRow("= in key") << "a"
                              << "Fo=nt"
                              << "x";
    QTest::newRow("empty key") << "a"
                               << ""
                               << "x";
    QTest::newRow("blank before key") << "a"
                                      << " Font"
                                      << "x";
    // Written as [b]=x, the line would begin like a section header.
    QTest::newRow("key like a header") << "a"
                                       << "[b]"
                                       << "x";
}

void TestProfileFile::refusesWhatFormatCannotHold()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray before = "[a]\r\nFont=Old\r\n";
    writeBytes(iniPath(), before);
    QVERIFY(!ProfileFile(iniPath()).WriteString(section, key, value));
    QCOMPARE(readBytes(iniPath()), before);

    const QString newPath = m_dir->filePath(QStringLiteral("new/QUILLET.INI"));
    QVERIFY(!ProfileFile(newPath).WriteString(section, key, value));
    // The refusal also holds where there is no file yet: the bad input must not lead to an empty
    // or half-made one.
    QVERIFY(!QFileInfo::exists(newPath));
}

void TestProfileFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("read-only file") << "read-only file";
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("file in place of the folder") << "file in place of the folder";
    QTest::newRow("folder in place of the file") << "folder in place of the file";
}

void TestProfileFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, situation);

    const QByteArray before = "[a]\r\nFont=Old\r\n";
    QString path = iniPath();
    writeBytes(path, before);
    if (situation == u"read-only file") {
        // Replacing a file by renaming another over it needs write access to the folder only, so
        // the read-only mark on the file must be respected for its own sake.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (situation == u"read-only folder") {
        // Root is not bound by folder permissions, so the write would go through and the row would
        // prove nothing.
        if (geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (situation == u"file in place of the folder") {
        // The path now runs through QUILLET.INI as if it were a folder; being a file, it can
        // neither be entered nor replaced by one.
        path = iniPath() + QStringLiteral("/QUILLET.INI");
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
    }

    // Two calls for the two kinds of change: [a] exists and would have its value replaced, [b]
    // would be added at the end.
    QVERIFY(!ProfileFile(path).WriteString("a", "Font", "New"));
    QVERIFY(!ProfileFile(path).WriteString("b", "Font", "New"));

    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (situation == u"folder in place of the file") {
        QVERIFY(QFileInfo(iniPath()).isDir());
        QVERIFY(QDir(iniPath()).isEmpty());
    } else {
        QCOMPARE(readBytes(iniPath()), before);
    }
    // Hidden entries are listed too, so a temporary file or a lock file left behind by the failed
    // write would be found.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("QUILLET.INI")});
}

void TestProfileFile::fullDiskKeepsOldFile()
{
    // These are 2017 bytes, below the limit of 4096 set later. With a value of 5000 characters the
    // new contents would be 7014 bytes, so the write fails only after it has begun.
    const QByteArray before = "[a]\r\nFont=Old\r\n" + QByteArray(2000, ';') + "\r\n";
    writeBytes(iniPath(), before);
    {
        // The object lives in a block of its own, so the old limit is back before the file is
        // checked.
        FileSizeLimit limit(4096);
        if (!limit.active())
            QUILLET_SKIP_OR_FAIL("cannot limit the file size");
        QVERIFY(!ProfileFile(iniPath()).WriteString("a", "Font", QString(5000, u'n')));
    }
    QCOMPARE(readBytes(iniPath()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("QUILLET.INI")});
}

void TestProfileFile::writeKeepsPermissions()
{
    writeBytes(iniPath(), "[a]\nFont=Old\n");
    // Group may read and others may not, which differs from the usual 0644 of a new file, so a
    // replacement that did not take over the mode would be noticed.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(iniPath(), permissions));
    QVERIFY(ProfileFile(iniPath()).WriteString("a", "Font", "New"));
    QCOMPARE(readBytes(iniPath()), QByteArray("[a]\nFont=New\n"));
    // Qt also reports what the current user may do, as ReadUser and WriteUser. Those bits were not
    // set above, so they are masked out.
    QCOMPARE(QFileInfo(iniPath()).permissions() & ~(QFile::ReadUser | QFile::WriteUser), permissions);
}

void TestProfileFile::writeThroughSymlinkUpdatesTarget()
{
    const QString target = m_dir->filePath(QStringLiteral("dotfiles/QUILLET.INI"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    writeBytes(target, "[a]\nFont=Old\n");
    QVERIFY(QFile::link(target, iniPath()));
    QVERIFY(ProfileFile(iniPath()).WriteString("a", "Font", "New"));
    // A rename onto the link's own path would turn the link into a plain file and leave the target
    // with the old value; both are checked.
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("[a]\nFont=New\n"));
}

// Two copies of the program saving at the same time: each write re-reads the file under the
// lock, so no section of the other copy is lost.
void TestProfileFile::twoWritersAtOnceLoseNothing()
{
    constexpr int kEach = 300;
    QProcess first;
    QProcess second;
    const QString writer = QStringLiteral(QUILLET_PROFILE_WRITER);
    // The arguments are the shared file, the start of the section names and how many to write. The
    // different starts keep the sections of the two processes apart.
    first.start(writer, {iniPath(), QStringLiteral("/home/a/doc"), QString::number(kEach)});
    second.start(writer, {iniPath(), QStringLiteral("/home/b/doc"), QString::number(kEach)});
    // The wait is in milliseconds, five minutes at most. The second process runs on meanwhile, so
    // waiting in turn does not make the writers take turns.
    QVERIFY(first.waitForFinished(300000));
    QVERIFY(second.waitForFinished(300000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const ProfileFile profile(iniPath());
    int missing = 0;
    // Section names end in 0 to 299, so 600 lookups are made. Misses are counted instead of ending
    // the test at the first, so a failure shows how much was lost.
    for (int i = 0; i < kEach; ++i) {
        for (const char* prefix : {"/home/a/doc", "/home/b/doc"}) {
            if (profile.GetString(QLatin1String(prefix) + QString::number(i), "Font", "DEF") != QLatin1String("Arial"))
                ++missing;
        }
    }
    QCOMPARE(missing, 0);
    // Both writers have finished, so no lock file may be left beside the INI file.
    QVERIFY(!QFileInfo::exists(iniPath() + QStringLiteral(".lock")));
}

// A copy that died holding the lock does not stop the settings being written.
void TestProfileFile::lockLeftByADeadWriterIsTakenOver()
{
    // The child exists only to supply a process number that was in use and no longer is. _exit
    // skips the exit handlers and buffers it shares with the test program.
    const pid_t deadPid = ::fork();
    if (deadPid == 0)
        ::_exit(0);
    QVERIFY(deadPid > 0);
    // Until it is waited for, an ended child still keeps its number as a zombie and would pass for
    // a living owner.
    QCOMPARE(::waitpid(deadPid, nullptr, 0), deadPid);
    // This is the layout QLockFile writes: process number, program name and host name, a line
    // each. The host must be this machine, as a process number can be checked only where it was
    // given out.
    writeBytes(iniPath() + QStringLiteral(".lock"),
               QByteArray::number(deadPid) + "\nprofile_writer\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    QVERIFY(ProfileFile(iniPath()).WriteString("a", "Font", "New"));
    QCOMPARE(readBytes(iniPath()), QByteArray("[a]\r\nFont=New\r\n"));
}

// A copy killed between making its lock file and writing into it left it empty.
void TestProfileFile::emptyLockFileIsNoObstacle()
{
    // With no process number in the file there is no owner to check, yet the write has to succeed.
    writeBytes(iniPath() + QStringLiteral(".lock"), QByteArray());
    QVERIFY(ProfileFile(iniPath()).WriteString("a", "Font", "New"));
    QCOMPARE(readBytes(iniPath()), QByteArray("[a]\r\nFont=New\r\n"));
}

// A copy stopped while it writes holds the lock; the write fails instead of waiting for it,
// and goes through once the lock is free.
void TestProfileFile::lockHeldByAStoppedCopyFailsTheWrite()
{
    writeBytes(iniPath(), "[a]\r\nFont=Old\r\n");
    // The lock is taken on the INI file itself, not on the ".lock" file beside it. flock belongs
    // to the open file description, so this one blocks another open of the same file even within
    // one process.
    const int held = ::open(QFile::encodeName(iniPath()).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    QVERIFY(!ProfileFile(iniPath()).WriteString("a", "Font", "New"));
    QCOMPARE(readBytes(iniPath()), QByteArray("[a]\r\nFont=Old\r\n"));
    ::close(held);
    // Closing the descriptor released the lock, so the same call now succeeds and nothing of the
    // failed try is in the way.
    QVERIFY(ProfileFile(iniPath()).WriteString("a", "Font", "New"));
    QCOMPARE(readBytes(iniPath()), QByteArray("[a]\r\nFont=New\r\n"));
}

void TestProfileFile::defaultPathIsInConfigFolder()
{
    const QString config = m_dir->filePath(QStringLiteral("config-not-made"));
    // qgetenv gives an empty array both for an unset and for an empty variable; this flag tells
    // them apart so that the right state is put back.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString path = ProfileFile::DefaultPath();
    // The environment is restored before the first comparison, because a failing QCOMPARE returns
    // at once and would leave the changed variable to later tests.
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(path, config + QStringLiteral("/QUILLET.INI"));
    // Asking for the path must not make the folder; only a write does that.
    QVERIFY(!QFileInfo::exists(config));
    QCOMPARE(ProfileFile(path).Path(), path);
}

// The guiless main makes a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
