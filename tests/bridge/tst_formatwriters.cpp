// Every format the export writes, read back by a real reader of that format: LibreOffice
// and antiword for Word and RTF, libwps for Write, libwpd for WordPerfect, iconv for the
// DOS code page.

#include "TestSupport.h"

#include "bridge/DocumentWriters.h"
#include "bridge/DosTextWriter.h"
#include "bridge/RtfWriter.h"
#include "bridge/WordPerfectWriter.h"
#include "bridge/WriteWriter.h"
#include "edit/Inschr.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

QString insertCharacters()
{
    QString s;
    for (int code : Inschr::Codes)
        s.append(QChar(code));
    return s;
}

// One case: the text, and what each reader of a format that cannot hold every character
// shows of it, line by line. An empty expectation means the text itself.
struct Case {
    const char* name;
    QString text;
    QString write = {};
    QString wordPerfect = {};
    QString dos = {};
    QString rich = {}; // Word and RTF
};

QList<Case> cases()
{
    const QString chars = insertCharacters();
    QString wpChars = chars;
    // WordPerfect's spacing accents come back from libwpd as combining marks.
    wpChars.replace(QChar(0xA8), QChar(0x0308)).replace(QChar(0xAF), QChar(0x0304)).replace(QChar(0xB8), QChar(0x0327));
    return {
        {"accented letters",
         QStringLiteral("Accents: éàüñÇ ß Æ ø Œuvre Ÿ"),
         {},
         {},
         QStringLiteral("Accents: éàüñÇ ß Æ ? ?uvre ?")},
        {"insert-character window", chars, {}, wpChars, QStringLiteral("¡¢?¥???ª«¬???°±²?µ?·??º»¼½?¿????ÄÅÆÇ")},
        // libwpd turns tabs that open a paragraph into its first-line indent.
        {"tabs", QStringLiteral("\tlead\tmid\t\tend"), {}, QStringLiteral("lead\tmid\t\tend"), {}},
        {"empty lines and mixed line ends",
         QStringLiteral("first\r\n\r\n\r\nfourth\nfifth\rsixth\u2029seventh"),
         {},
         {},
         {}},
        {"beyond the code pages", QStringLiteral("Ω 中 😀 ∑ “quoted” € 1½"), QStringLiteral("? ? ? ? “quoted” € 1½"),
         QStringLiteral("? ? ? ∑ “quoted” € 1½"), QStringLiteral("Ω ? ? ? ?quoted? ? 1½")},
        {"braces and backslashes", QStringLiteral("{braces} and \\back\\slash"), {}, {}, {}},
        // Control characters have no meaning as text in a word processor; DOS text keeps them.
        {"control characters",
         QStringLiteral("nul\u0000soh\u0001del\u007f."),
         QStringLiteral("nul?soh?del?."),
         QStringLiteral("nul?soh?del?."),
         {},
         QStringLiteral("nul?soh?del?.")},
        // The C1 set too, whose code points Windows-1252 would write as its unassigned bytes.
        {"C1 control characters", QStringLiteral("c1\u0080\u0081\u008d\u008f\u0090\u009d\u009f."),
         QStringLiteral("c1???????."), QStringLiteral("c1???????."), QStringLiteral("c1???????."),
         QStringLiteral("c1???????.")},
        {"empty document", QString(), {}, {}, {}},
    };
}

// The paragraphs a reader shows, each ended by a line feed.
QString asReaderLines(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(QChar(0x2029), u'\n');
    return s + u'\n';
}

struct Run {
    int exitCode = -1;
    QByteArray out;
};

Run run(const QString& program, const QStringList& arguments, int timeout = 120000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    Run r;
    if (!p.waitForFinished(timeout))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    return r;
}

// LibreOffice's text starts with a byte-order mark.
QString textWithoutBom(const QString& file)
{
    QString text = QString::fromUtf8(readBytes(file));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool haveLibreOffice()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

} // namespace

class FormatWritersTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void exportOrFail(const QString& text, int format, const QString& file)
    {
        QString error;
        QVERIFY2(WriteFormattedDocument(text, format, file, &error), qPrintable(error));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("wordPerfect");
        QTest::addColumn<QString>("dos");
        for (const Case& c : cases()) {
            QTest::newRow(c.name) << c.text << (c.write.isNull() ? c.text : c.write)
                                  << (c.wordPerfect.isNull() ? c.text : c.wordPerfect)
                                  << (c.dos.isNull() ? c.text : c.dos);
        }
    }

    // The fast readers, one file per case.
    void readBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, write);
        QFETCH(QString, wordPerfect);
        QFETCH(QString, dos);

        const QString wri = path(QStringLiteral("case.wri"));
        exportOrFail(text, kFormatWrite3, wri);
        const Run wps = run(QStringLiteral("wps2text"), {wri});
        QCOMPARE(wps.exitCode, 0);
        QCOMPARE(QString::fromUtf8(wps.out), asReaderLines(write));

        const QString wp = path(QStringLiteral("case.wp"));
        exportOrFail(text, kFormatWordPerfect5, wp);
        const Run wpd = run(QStringLiteral("wpd2text"), {wp});
        QCOMPARE(wpd.exitCode, 0);
        QCOMPARE(QString::fromUtf8(wpd.out), asReaderLines(wordPerfect));

        const QString txt = path(QStringLiteral("case.txt"));
        exportOrFail(text, kFormatDosText, txt);
        const Run iconv = run(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("IBM437"),
                                                        QStringLiteral("-t"), QStringLiteral("UTF-8"), txt});
        QCOMPARE(iconv.exitCode, 0);
        QString expectedDos = asReaderLines(dos);
        expectedDos.replace(u'\n', QStringLiteral("\r\n"));
        QCOMPARE(QString::fromUtf8(iconv.out), expectedDos);
    }

    // A character a format cannot hold may become "?", but never another character: each
    // of a few hundred candidates on a line of its own comes back as itself or as "?".
    void charactersComeBackAsThemselvesOrQuestionMarks()
    {
        QList<char32_t> candidates;
        const auto addRange = [&candidates](char32_t from, char32_t to) {
            for (char32_t c = from; c <= to; ++c)
                candidates << c;
        };
        addRange(0xA0, 0x17F);
        for (char32_t c : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                           0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178, 0x207F, 0x24C2, 0x24C5})
            candidates << c;
        addRange(0x2010, 0x2027); // the line and paragraph separators are not characters of a line
        addRange(0x202A, 0x2044);
        addRange(0x20A0, 0x20AC);
        addRange(0x2100, 0x215F);
        addRange(0x2190, 0x2195);
        addRange(0x2200, 0x2265);
        addRange(0x2500, 0x2593);
        addRange(0x25A0, 0x25CF);
        addRange(0x0391, 0x03C9);
        addRange(0xFB00, 0xFB04);
        QStringList lines;
        for (char32_t c : candidates)
            lines << QString::fromUcs4(&c, 1);
        const QString text = lines.join(QStringLiteral("\r\n"));
        // WordPerfect's spacing accents, which libwpd reads as combining marks.
        const QHash<QString, QString> wpAccents = {
            {QStringLiteral("\u00A8"), QStringLiteral("\u0308")}, {QStringLiteral("\u00B4"), QStringLiteral("\u0301")},
            {QStringLiteral("\u00AF"), QStringLiteral("\u0304")}, {QStringLiteral("\u00B8"), QStringLiteral("\u0327")},
            {QStringLiteral("\u02C6"), QStringLiteral("\u0302")}, {QStringLiteral("\u02DC"), QStringLiteral("\u0303")},
        };

        const QString wp = path(QStringLiteral("chars.wp"));
        exportOrFail(text, kFormatWordPerfect5, wp);
        const QString wri = path(QStringLiteral("chars.wri"));
        exportOrFail(text, kFormatWrite3, wri);
        const QString dos = path(QStringLiteral("chars.txt"));
        exportOrFail(text, kFormatDosText, dos);
        const QList<std::pair<const char*, Run>> readers = {
            {"WordPerfect", run(QStringLiteral("wpd2text"), {wp})},
            {"Write", run(QStringLiteral("wps2text"), {wri})},
            {"MS-DOS text", run(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("IBM437"),
                                                          QStringLiteral("-t"), QStringLiteral("UTF-8"), dos})},
        };
        for (const auto& [format, reader] : readers) {
            QCOMPARE(reader.exitCode, 0);
            QString shown = QString::fromUtf8(reader.out);
            shown.remove(u'\r');
            const QStringList back = shown.split(u'\n');
            QVERIFY(back.size() > lines.size());
            int kept = 0;
            for (int i = 0; i < lines.size(); ++i) {
                const bool same = back[i] == lines[i] ||
                                  (QByteArray(format) == "WordPerfect" && wpAccents.value(lines[i]) == back[i]);
                QVERIFY2(same || back[i] == QStringLiteral("?"),
                         qPrintable(QStringLiteral("%1: U+%2 came back as %3")
                                        .arg(QLatin1String(format))
                                        .arg(uint(lines[i].toUcs4().value(0)), 4, 16, QLatin1Char('0'))
                                        .arg(back[i])));
                kept += same ? 1 : 0;
            }
            qInfo("%s keeps %d of %lld characters", format, kept, static_cast<long long>(lines.size()));
        }
    }

    // A long document takes seconds to convert: the program's own writers work on a worker
    // while the windows are served, so an event posted before the write is handled before
    // the write returns.
    void ownWritersServeTheWindowsMeanwhile_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("Rich Text") << kFormatRtf;
        QTest::newRow("Write 3.0") << kFormatWrite3;
        QTest::newRow("WordPerfect 5.x") << kFormatWordPerfect5;
        QTest::newRow("MS-DOS text") << kFormatDosText;
    }
    void ownWritersServeTheWindowsMeanwhile()
    {
        QFETCH(int, format);
        bool returned = false;
        bool handledDuringWrite = false;
        QMetaObject::invokeMethod(
            this, [&] { handledDuringWrite = !returned; }, Qt::QueuedConnection);
        const QString file = path(QStringLiteral("aside.out"));
        exportOrFail(QStringLiteral("Some text\r\nand more."), format, file);
        returned = true;
        QVERIFY(handledDuringWrite);
        QVERIFY(QFileInfo(file).size() > 0);
        QCoreApplication::processEvents();
    }

    void dosTextIsCodePage437ByteForByte()
    {
        const QString file = path(QStringLiteral("bytes.txt"));
        exportOrFail(QStringLiteral("é\tÇ ½\nΩ😀\u2302\x7f"), kFormatDosText, file);
        // Unknown characters become "?", never the code page's 0x7F; DEL itself stays DEL.
        QCOMPARE(readBytes(file), QByteArray("\x82\t\x80 \xAB\r\n\xEA??\x7F\r\n"));
        exportOrFail(QString(), kFormatDosText, file);
        QCOMPARE(readBytes(file), QByteArray("\r\n"));
    }

    void rtfMarkup()
    {
        const QByteArray rtf = RtfDocument(QStringLiteral("é{x}\\\t€Ω😀"));
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
        QVERIFY(rtf.contains("{\\fonttbl{\\f0"));
        QVERIFY2(rtf.contains("\\'e9\\{x\\}\\\\\\tab \\'80\\u937?\\u-10179?\\u-8704?\\par"), rtf.constData());
        QVERIFY(rtf.trimmed().endsWith('}'));
    }

    void writeHeaderAndPages()
    {
        QByteArray doc;
        QString error;
        QVERIFY(WriteDocument(QStringLiteral("ab\r\ncd"), &doc, &error));
        const auto u16 = [&doc](int at) { return quint16(uchar(doc[at]) | uchar(doc[at + 1]) << 8); };
        QCOMPARE(u16(0), quint16(0xBE31));
        QCOMPARE(u16(4), quint16(0xAB00));
        QCOMPARE(u16(14) | u16(16) << 16, 128 + 8); // fcMac: the text "ab\r\ncd\r\n" after the header
        QCOMPARE(doc.mid(128, 8), QByteArray("ab\r\ncd\r\n"));
        QCOMPARE(u16(18), quint16(3));                 // paragraphs after the one text page and one character page
        QCOMPARE(u16(28), quint16(4));                 // the font table
        QCOMPARE(doc.size(), u16(96) * 128);           // pnMac pages, each of 128 bytes
        QCOMPARE(uchar(doc[3 * 128 + 127]), uchar(2)); // two paragraph runs
    }

    // Many paragraphs fill several paragraph pages; the reader must walk them all.
    void writeWithManyPages()
    {
        QStringList lines;
        for (int i = 0; i < 1000; ++i)
            lines << QStringLiteral("Line %1 with é").arg(i);
        const QString text = lines.join(QStringLiteral("\r\n"));
        const QString wri = path(QStringLiteral("long.wri"));
        exportOrFail(text, kFormatWrite3, wri);
        const Run wps = run(QStringLiteral("wps2text"), {wri});
        QCOMPARE(wps.exitCode, 0);
        QCOMPARE(QString::fromUtf8(wps.out), asReaderLines(text));
    }

    // Past 65535 pages of 128 bytes the page numbers overflow: refused, and the old file kept.
    void writeTooLargeIsRefused()
    {
        const QString wri = path(QStringLiteral("large.wri"));
        writeBytes(wri, "old");
        const QString text(9 * 1024 * 1024, u'x');
        QString error;
        QVERIFY(!WriteFormattedDocument(text, kFormatWrite3, wri, &error));
        QVERIFY(error.contains(QStringLiteral("too large")));
        QCOMPARE(readBytes(wri), QByteArray("old"));
    }

    void wordPerfectPrefix()
    {
        const QByteArray doc = WordPerfectDocument(QStringLiteral("x"));
        QCOMPARE(doc.left(4), QByteArray("\xFFWPC"));
        const quint32 start = uchar(doc[4]) | uchar(doc[5]) << 8 | uchar(doc[6]) << 16 | quint32(uchar(doc[7])) << 24;
        QCOMPARE(doc.mid(8, 8), QByteArray("\x01\x0A\x00\x01\x00\x00\x00\x00", 8));
        QCOMPARE(doc.mid(int(start)), QByteArray("x"));
    }

    // The tab that opens a paragraph is still a tab: libwpd shows it as the indent it makes.
    void wordPerfectLeadingTabIndents()
    {
        const QString wp = path(QStringLiteral("tab.wp"));
        exportOrFail(QStringLiteral("\tindented"), kFormatWordPerfect5, wp);
        const Run raw = run(QStringLiteral("wpd2raw"), {wp});
        QCOMPARE(raw.exitCode, 0);
        QVERIFY2(raw.out.contains("fo:text-indent: 0.5000in"), raw.out.constData());
    }

    void readOnlyFolderIsAFailure_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("Word") << kFormatWord97;
        QTest::newRow("RTF") << kFormatRtf;
        QTest::newRow("Write") << kFormatWrite3;
        QTest::newRow("WordPerfect") << kFormatWordPerfect5;
        QTest::newRow("MS-DOS text") << kFormatDosText;
    }

    void readOnlyFolderIsAFailure()
    {
        QFETCH(int, format);
        QString folder = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
        if (folder.isEmpty()) {
            if (::geteuid() == 0)
                QUILLET_SKIP_OR_FAIL("needs QUILLET_TEST_READONLY_FS when run as root");
            folder = path(QStringLiteral("readonly"));
            QDir().mkpath(folder);
            writeBytes(folder + QStringLiteral("/existing.Qlt"), "old\r\n");
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // A LibreOffice that leaves a mark: the folder is refused before it would run.
        const QString mark = path(QStringLiteral("office-ran"));
        const QString office = path(QStringLiteral("marking-office"));
        writeBytes(office, "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n");
        QFile::setPermissions(office, QFile::ReadOwner | QFile::ExeOwner);
        qputenv("QUILLET_LIBREOFFICE", QFile::encodeName(office));

        const QString target = folder + QStringLiteral("/existing.Qlt");
        const QByteArray old = readBytes(target);
        QVERIFY(!old.isEmpty());
        QString error;
        const bool written = WriteFormattedDocument(QStringLiteral("text"), format, target, &error);
        qunsetenv("QUILLET_LIBREOFFICE");
        QVERIFY(!written);
        QCOMPARE(error, QStringLiteral("The folder is not writable."));
        QCOMPARE(readBytes(target), old);
        QVERIFY(!QFile::exists(mark));
    }

    // Every format through LibreOffice, and Word through antiword: all cases in one document
    // (LibreOffice takes seconds a run), the empty document in one of its own.
    void libreOfficeReadsEveryFormat()
    {
        if (!haveLibreOffice())
            QUILLET_SKIP_OR_FAIL("LibreOffice is not installed");
        QStringList texts, richTexts, writeTexts, wordPerfectTexts;
        for (const Case& c : cases()) {
            if (c.text.isEmpty())
                continue;
            texts << c.text;
            richTexts << (c.rich.isNull() ? c.text : c.rich);
            writeTexts << (c.write.isNull() ? c.text : c.write);
            wordPerfectTexts << (c.wordPerfect.isNull() ? c.text : c.wordPerfect);
        }
        // antiword does not take documents whose text is very short; a long paragraph helps it.
        const QString filler =
            QStringList(120, QStringLiteral("A long paragraph that makes the document large enough.")).join(u' ');
        texts << filler;
        richTexts << filler;
        writeTexts << filler;
        wordPerfectTexts << filler;
        const QString text = texts.join(QStringLiteral("\r\n"));

        const QString doc = path(QStringLiteral("word.doc"));
        writeBytes(doc, "an old file that the export replaces");
        exportOrFail(text, kFormatWord97, doc);
        QCOMPARE(readBytes(doc).left(4), QByteArray("\xD0\xCF\x11\xE0"));
        // Nothing is left beside the file but the file.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("word*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("word.doc")});
        const QString emptyDoc = path(QStringLiteral("empty-word.doc"));
        exportOrFail(QString(), kFormatWord97, emptyDoc);
        const QString rtf = path(QStringLiteral("rich.rtf"));
        exportOrFail(text, kFormatRtf, rtf);
        const QString emptyRtf = path(QStringLiteral("empty-rich.rtf"));
        exportOrFail(QString(), kFormatRtf, emptyRtf);
        // LibreOffice reads Write and WordPerfect too, the latter under the name the export gives it.
        const QString wri = path(QStringLiteral("write.wri"));
        exportOrFail(text, kFormatWrite3, wri);
        const QString emptyWri = path(QStringLiteral("empty-write.wri"));
        exportOrFail(QString(), kFormatWrite3, emptyWri);
        const QString wp = path(QStringLiteral("perfect.Doc"));
        exportOrFail(text, kFormatWordPerfect5, wp);
        const QString emptyWp = path(QStringLiteral("empty-perfect.Doc"));
        exportOrFail(QString(), kFormatWordPerfect5, emptyWp);

        const QString outDir = path(QStringLiteral("txt"));
        const QString profile = QUrl::fromLocalFile(path(QStringLiteral("lo-profile"))).toString();
        const Run lo = run(QStringLiteral("soffice"),
                           {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                            QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), outDir, doc,
                            emptyDoc, rtf, emptyRtf, wri, emptyWri, wp, emptyWp});
        QCOMPARE(lo.exitCode, 0);
        const QList<std::pair<const char*, QString>> readers = {
            {"word", richTexts.join(u'\n')},
            {"rich", richTexts.join(u'\n')},
            {"write", writeTexts.join(u'\n')},
            {"perfect", wordPerfectTexts.join(u'\n')},
        };
        for (const auto& [name, expected] : readers) {
            const QString file = QLatin1String(name) + QStringLiteral(".txt");
            QCOMPARE(textWithoutBom(outDir + u'/' + file), asReaderLines(expected));
            QCOMPARE(textWithoutBom(outDir + QStringLiteral("/empty-") + file), asReaderLines(QString()));
        }

        // antiword leaves out soft hyphens and writes characters beyond 16 bits as two halves.
        const Run anti = run(QStringLiteral("antiword"), {QStringLiteral("-w"), QStringLiteral("0"),
                                                          QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), doc});
        QCOMPARE(anti.exitCode, 0);
        const QStringList lines = QString::fromUtf8(anti.out).split(u'\n');
        const QStringList wanted =
            QString(u'\n' + asReaderLines(richTexts.join(u'\n'))).remove(QChar(0xAD)).split(u'\n');
        QCOMPARE(lines.size(), wanted.size());
        for (int i = 0; i < wanted.size(); ++i) {
            if (!wanted[i].contains(QStringLiteral("😀")))
                QCOMPARE(lines[i], wanted[i]);
        }
    }
};

QTEST_MAIN(FormatWritersTest)
#include "tst_formatwriters.moc"
