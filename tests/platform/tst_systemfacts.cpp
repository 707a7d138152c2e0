/*
 * Checks the functions that turn raw platform data (a packed version number, kernel release and
 * machine names, meminfo text, control-group files) into the facts the program shows. Qt Test runs
 * each slot ending in _data first to fill a table, then runs the slot of the same name once for
 * each row, which fetches the columns by name. Except for collectReadsThisMachine, the tests feed
 * in fixed input, so their results do not depend on the computer. That one compares collected
 * facts with what Qt reports, or with loose bounds.
 */
#include "platform/SystemFacts.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace quillet;

namespace {

// Packs the major number into the low byte and the minor into the next one: Version(4, 10) is
// 0x0A04. Neither argument is masked, so keep both within 0 to 255.
quint32 Version(quint32 major, quint32 minor)
{
    return major | (minor << 8);
}

} // namespace

class TestSystemFacts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionText_data();
    void versionText();
    void windows95Version_data();
    void windows95Version();
    void versionFromRelease_data();
    void versionFromRelease();
    void processorType_data();
    void processorType();
    void meminfo_data();
    void meminfo();
    void screenResolution_data();
    void screenResolution();
    void collectReadsThisMachine();
    void cgroupMemoryLeft_data();
    void cgroupMemoryLeft();
};

// The room a control-group limit leaves: the group's own and its parents', the tightest.
void TestSystemFacts::cgroupMemoryLeft_data()
{
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<QStringList>("files"); // path=value
    QTest::addColumn<quint64>("left");
    // The result expected when no group sets a limit. As the largest quint64, it gives way to any
    // real figure when the smallest is taken.
    const quint64 none = std::numeric_limits<quint64>::max();
    QTest::newRow("no groups") << QByteArray() << QStringList{} << none;
    QTest::newRow("unified, unlimited") << QByteArray("0::/user.slice/app.scope\n")
                                        << QStringList{"user.slice/app.scope/memory.max=max",
                                                       "user.slice/app.scope/memory.current=5000"}
                                        << none;
    // 1000000 - 250000 = 750000. The parent user.slice has no files in this tree, and that must
    // count as no limit.
    QTest::newRow("unified, the group's limit")
        << QByteArray("0::/user.slice/app.scope\n")
        << QStringList{"user.slice/app.scope/memory.max=1000000", "user.slice/app.scope/memory.current=250000"}
        << quint64(750000);
    // The group itself has 1000000 - 100 = 999900 left, its parent only 5000 - 4000 = 1000, and
    // the smaller one counts.
    QTest::newRow("unified, a parent's tighter limit")
        << QByteArray("0::/user.slice/app.scope\n")
        << QStringList{"user.slice/app.scope/memory.max=1000000", "user.slice/app.scope/memory.current=100",
                       "user.slice/memory.max=5000", "user.slice/memory.current=4000"}
        << quint64(1000);
    // In unsigned arithmetic 100 - 200 would wrap round to a huge number, so usage above the limit
    // has to give 0.
    QTest::newRow("unified, over the limit")
        << QByteArray("0::/c\n") << QStringList{"c/memory.max=100", "c/memory.current=200"} << quint64(0);
    // Version 1 has one line per controller set, so the cpu line must be passed over and the path
    // taken from the memory line. The files sit below a memory folder: 8000 - 3000 = 5000.
    QTest::newRow("version 1 memory controller")
        << QByteArray("12:cpu,cpuacct:/x\n4:memory:/docker/abc\n")
        << QStringList{"memory/docker/abc/memory.limit_in_bytes=8000", "memory/docker/abc/memory.usage_in_bytes=3000"}
        << quint64(5000);
}

// Builds a small control-group tree in a temporary folder and passes that folder as the root, so
// the machine's own groups play no part.
void TestSystemFacts::cgroupMemoryLeft()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(QStringList, files);
    QTemporaryDir root;
    for (const QString& file : files) {
        const QString path = root.filePath(file.section(QLatin1Char('='), 0, 0));
        // Opening a file does not create its folders. mkpath also succeeds when the folder exists,
        // as it does for the second file of a group.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file is closed when out goes out of scope at the end of each round, so everything is
        // on disk before the tree is read.
        out.write(file.section(QLatin1Char('='), 1).toUtf8() + "\n");
    }
    QTEST(CgroupMemoryLeft(cgroup, root.path()), "left");
}

// main() runs the whole test under a German number format, where the decimal separator is a
// comma, so a hard-coded "." shows up as a failure.
void TestSystemFacts::versionText_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("windows95");

    QTest::newRow("4.0") << Version(4, 0) << "4,00" << true;
    QTest::newRow("3.51") << Version(3, 51) << "3,51" << false;
    QTest::newRow("4.10") << Version(4, 10) << "4,10" << false;
    QTest::newRow("5.0") << Version(5, 0) << "5,00" << false;
    // The minor number counts hundredths: 4 + 1/100 is 4,01, while minor 10 gives 4,10.
    QTest::newRow("4.1 is four point oh one") << Version(4, 1) << "4,01" << false;
    QTest::newRow("high word ignored") << (0xC0000000u | Version(4, 0)) << "4,00" << true;
    // 4 + 100/100 = 5,00. In the same way 255 + 255/100 gives 257,55 in the next row.
    QTest::newRow("minor of 100 or more carries") << Version(4, 100) << "5,00" << false;
    QTest::newRow("largest") << Version(255, 255) << "257,55" << false;
    QTest::newRow("zero") << quint32(0) << "0,00" << false;
}

void TestSystemFacts::versionText()
{
    QFETCH(quint32, version);
    QFETCH(QString, text);
    QFETCH(bool, windows95);

    QCOMPARE(WindowsVersionText(version), text);
    // Feeds the text straight back in, so writing and reading must agree on the decimal separator.
    QCOMPARE(IsWindows95Version(WindowsVersionText(version)), windows95);
}

void TestSystemFacts::windows95Version_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("windows95");

    // The comparison is by value, not by spelling: "4" and "4,0" match just as "4,00" does, but
    // 4,001 is not rounded down to a match.
    QTest::newRow("whole number") << "4" << true;
    QTest::newRow("one decimal") << "4,0" << true;
    QTest::newRow("just above") << "4,001" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a number") << "four" << false;
}

void TestSystemFacts::windows95Version()
{
    QFETCH(QString, text);
    QFETCH(bool, windows95);
    QCOMPARE(IsWindows95Version(text), windows95);
}

void TestSystemFacts::versionFromRelease_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<quint32>("version");

    QTest::newRow("Debian kernel") << "6.1.0-18-amd64" << Version(6, 1);
    QTest::newRow("two-digit minor") << "5.15.0-91-generic" << Version(5, 15);
    QTest::newRow("major only") << "3" << Version(3, 0);
    QTest::newRow("minor not a number") << "4.x" << Version(4, 0);
    // Each part has one byte, so 300 and 999 both become 255. Unclamped, 300 (0x12C) would spill
    // into the byte of the minor number.
    QTest::newRow("parts clamped") << "300.999.1" << Version(255, 255);
    // 99999999999 does not fit in 32 bits. It must still count as too large and not as missing,
    // and the minor number 1 is kept.
    QTest::newRow("too many digits clamped") << "99999999999.1" << Version(255, 1);
    QTest::newRow("empty") << "" << quint32(0);
    QTest::newRow("no number") << "unknown" << quint32(0);
}

void TestSystemFacts::versionFromRelease()
{
    QFETCH(QString, release);
    QFETCH(quint32, version);
    QCOMPARE(VersionFromRelease(release), version);
}

void TestSystemFacts::processorType_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<quint32>("type");

    QTest::newRow("i386") << "i386" << 386u;
    QTest::newRow("i486") << "i486" << 486u;
    QTest::newRow("i586") << "i586" << 586u;
    // i686 gives the same 586 as i586. Machine names without a type of their own, such as aarch64,
    // give 0.
    QTest::newRow("i686") << "i686" << 586u;
    QTest::newRow("x86_64") << "x86_64" << 8664u;
    QTest::newRow("ia64") << "ia64" << 2200u;
    QTest::newRow("aarch64") << "aarch64" << 0u;
    QTest::newRow("empty") << "" << 0u;
}

void TestSystemFacts::processorType()
{
    QFETCH(QString, machine);
    QFETCH(quint32, type);
    QCOMPARE(ProcessorTypeFromMachine(machine), type);
}

void TestSystemFacts::meminfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("available");

    QTest::newRow("current kernel") << QByteArray("MemTotal:       16318412 kB\nMemFree:         1234567 kB\n"
                                                  "MemAvailable:    8000000 kB\nBuffers:          100 kB\n")
                                    << quint64(16318412) * 1024 << quint64(8000000) * 1024;
    // 68719476736 kB is 2^36 kB, or 2^46 bytes, so both the number read and the product need 64
    // bits.
    QTest::newRow("more than 4 GiB in bytes") << QByteArray("MemTotal: 68719476736 kB\nMemAvailable: 5 kB\n")
                                              << quint64(68719476736) * 1024 << quint64(5) * 1024;
    // MemFree does not stand in for the missing line: the field keeps the 7 it held before.
    QTest::newRow("kernel without MemAvailable")
        << QByteArray("MemTotal: 2048 kB\nMemFree: 1024 kB\n") << quint64(2048) * 1024 << quint64(7);
    // The explicit length keeps the zero byte, where a plain string would end. It also stops just
    // before the last newline, so the text ends in an unfinished line.
    QTest::newRow("garbage") << QByteArray("MemTotal: lots\n\0\xff:\n:::\n", 22) << quint64(7) << quint64(7);
}

void TestSystemFacts::meminfo()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, total);
    QFETCH(quint64, available);

    SystemFacts facts;
    // 7 marks a field as untouched: if it is still there after parsing, the parser wrote nothing.
    facts.totalPhysicalMemory = 7;
    facts.availablePhysicalMemory = 7;
    ParseMeminfo(text, facts);
    QCOMPARE(facts.totalPhysicalMemory, total);
    QCOMPARE(facts.availablePhysicalMemory, available);
}

void TestSystemFacts::screenResolution_data()
{
    QTest::addColumn<int>("widthTwips");
    QTest::addColumn<int>("heightTwips");
    QTest::addColumn<int>("twipsPerPixel");
    QTest::addColumn<QString>("text");

    QTest::newRow("640x480") << 9600 << 7200 << 15 << "640 x 480";
    QTest::newRow("800x600") << 12000 << 9000 << 15 << "800 x 600";
    // At 120 dpi a pixel is 1440 / 120 = 12 twips, so 12288 / 12 = 1024 and 9216 / 12 = 768.
    QTest::newRow("1024x768 at 120 dpi") << 12288 << 9216 << 12 << "1024 x 768";
    // A zero here must not be divided by; the text becomes "0 x 0" instead.
    QTest::newRow("no twips per pixel") << 9600 << 7200 << 0 << "0 x 0";
}

void TestSystemFacts::screenResolution()
{
    QFETCH(int, widthTwips);
    QFETCH(int, heightTwips);
    QFETCH(int, twipsPerPixel);
    QFETCH(QString, text);

    SystemFacts facts;
    facts.screenWidthTwips = widthTwips;
    facts.screenHeightTwips = heightTwips;
    facts.twipsPerPixelX = facts.twipsPerPixelY = twipsPerPixel;
    QCOMPARE(ScreenResolutionText(facts), text);
}

void TestSystemFacts::collectReadsThisMachine()
{
    const SystemFacts facts = SystemFacts::Collect();

    QVERIFY2((facts.version & 0xFF) >= 2, qPrintable(QString::number(facts.version, 16)));
    if (QSysInfo::currentCpuArchitecture() == u"x86_64")
        QCOMPARE(facts.processorType, 8664u);

    // The bound is 16777216 bytes. A total left in kB by mistake would fall below it on a machine
    // with less than 16 GiB.
    QVERIFY(facts.totalPhysicalMemory >= quint64(16) * 1024 * 1024);
    QVERIFY(facts.availablePhysicalMemory > 0);
    QVERIFY(facts.availablePhysicalMemory <= facts.totalPhysicalMemory);

    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // An inch has 1440 twips, so 96 dpi gives 15. The division need not come out even, hence the
    // rounding.
    QCOMPARE(facts.twipsPerPixelX, qRound(1440.0 / screen->logicalDotsPerInchX()));
    // The width is worked back from twips to pixels, so this fails if the twips and the twips per
    // pixel do not belong together.
    QCOMPARE(ScreenResolutionWidth(facts), screen->size().width());
    QCOMPARE(ScreenResolutionHeight(facts), screen->size().height());
    QVERIFY(facts.screenWidthTwips > 0 && facts.screenHeightTwips > 0);
    QVERIFY(facts.bitsPerPixel > 0);
}

// Written out in place of QTEST_MAIN because the variable must be set before the application
// object exists. LC_ALL outranks LC_NUMERIC and LANG, so the user's own settings do not matter.
// QScreen needs a QGuiApplication.
int main(int argc, char** argv)
{
    // Qt takes the system number format from these variables when the locale is first used.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QGuiApplication app(argc, argv);
    TestSystemFacts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemfacts.moc"
