// File names of any bytes: held as text and given back to the system byte for byte.
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

class tst_FileNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anyBytesComeBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("/home/u/notes.Txt") << QStringLiteral("/home/u/notes.Txt");
        QTest::newRow("UTF-8") << QByteArray("/tmp/caf\xC3\xA9 \xF0\x9F\x98\x80.txt")
                               << QStringLiteral("/tmp/caf\u00E9 \U0001F600.txt");
        // U+1F480 is D83D DC80 in UTF-16: its second half is where the escapes lie.
        QTest::newRow("pair half like an escape")
            << QByteArray("\xF0\x9F\x92\x80.txt") << QStringLiteral("\U0001F480.txt");
        QTest::newRow("pair, then a stray byte")
            << QByteArray("\xF0\x9F\x92\x80\x80") << QStringLiteral("\U0001F480\uFFFD");
        QTest::newRow("Latin-1 byte") << QByteArray("/tmp/caf\xE9.txt") << QStringLiteral("/tmp/caf\uFFFD.txt");
        QTest::newRow("cut sequence") << QByteArray("a\xE2\x82") << QStringLiteral("a\uFFFD\uFFFD");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xB3\xA9") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                         << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        QByteArray high;
        for (int b = 0x80; b <= 0xFF; ++b)
            high.append(char(b));
        QTest::newRow("every high byte") << high << QString(0x80, QChar(0xFFFD));
    }
    void anyBytesComeBack()
    {
        QFETCH(QByteArray, bytes);
        const QString name = DecodeFileName(bytes);
        QCOMPARE(EncodeFileName(name), bytes);
        QTEST(ShownFileName(name), "shown");
    }

    // The program's arguments keep their bytes, where Qt's own list has replacement characters.
    void argumentsKeepTheirBytes()
    {
        QByteArray program("quillet");
        QByteArray file("/tmp/caf\xE9.txt");
        char* argv[] = {program.data(), file.data()};
        const QStringList arguments = FileNameArguments(2, argv);
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(EncodeFileName(arguments.at(1)), file);
    }

    // What a Qt dialog gives for such a name leads back to the real entry, folders included.
    void shownPathLeadsToTheRealFile()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xE9j\xE0";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray file = folder + "/caf\xE9.txt";
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // decodeName has no character for the lone E9 and E0 bytes, so the text alone cannot give
        // them back; folder and file are made first so that there are real entries to find.
        QCOMPARE(EncodeFileName(RealFileName(QFile::decodeName(file))), file);
        // A new name typed into Save stays as typed.
        const QString typed = QFile::decodeName(folder) + QStringLiteral("/new \u00E9.txt");
        // The folder part gets its real bytes back, while the last part, which has no entry yet,
        // is encoded as UTF-8.
        QCOMPARE(EncodeFileName(RealFileName(typed)), folder + "/new \xC3\xA9.txt");
        QCOMPARE(RealFileName(QStringLiteral("/plain/path")), QStringLiteral("/plain/path"));
        ::unlink(file.constData());
        ::rmdir(folder.constData());
    }
};

QTEST_MAIN(tst_FileNames)
#include "tst_filenames.moc"
