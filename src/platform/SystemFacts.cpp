/*
 * Gathers facts about the running system (kernel version, processor, memory, screen) and formats
 * some of them as text. Collect fills one SystemFacts from uname, /proc/meminfo and the primary
 * screen; a source that fails leaves its fields at their defaults, and a memory figure of zero
 * counts as unknown and is asked for again through sysinfo. The parsers take their text as
 * arguments, apart from the code that reads it. The last part works out how much memory this
 * process may still use, as the smaller of what the system has available and what its control
 * groups leave.
 */
#include "platform/SystemFacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <limits>

namespace quillet {

namespace {

int TwipsPerPixel(qreal logicalDpi)
{
    // 15 is also what 96 dots per inch gives.
    if (logicalDpi <= 0)
        return 15;
    // An inch has 1440 twips, so 120 dpi gives 12 and 144 dpi gives 10. The floor of 1 keeps a
    // very high density from rounding to 0, which the resolution functions would take as unknown.
    return qMax(1, qRound(1440.0 / logicalDpi));
}

QByteArray ReadMeminfo()
{
    // /proc files report a size of 0, so read to the end rather than by size.
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// Packs the major number into the low byte and the minor into the next: "6.8.0-generic" gives 6 +
// 8 * 256 = 2054. A missing minor counts as 0, and text that doesn't start with a number gives 0.
quint32 VersionFromRelease(const QString& release)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(release);
    if (!match.hasMatch())
        return 0;
    // Digits beyond what fits only mean "large": clamp rather than let toUInt fail to 0.
    auto part = [&](int group) -> quint32 {
        const QString digits = match.captured(group);
        if (digits.isEmpty())
            return 0;
        bool ok = false;
        const quint32 value = digits.toUInt(&ok);
        return ok ? qMin<quint32>(value, 255) : 255;
    };
    return part(1) | (part(2) << 8);
}

// Matches whole names only, so a machine not listed, such as "aarch64", gives 0.
quint32 ProcessorTypeFromMachine(const QString& machine)
{
    if (machine == u"i386")
        return 386;
    if (machine == u"i486")
        return 486;
    if (machine == u"i586" || machine == u"i686")
        return 586;
    if (machine == u"x86_64")
        return 8664;
    if (machine == u"ia64")
        return 2200;
    return 0;
}

// Sets only the fields whose lines are found and readable; the others keep what they held, which
// lets Collect see a remaining zero as missing.
void ParseMeminfo(const QByteArray& meminfo, SystemFacts& facts)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        quint64* target = name == "MemTotal"       ? &facts.totalPhysicalMemory
                          : name == "MemAvailable" ? &facts.availablePhysicalMemory
                                                   : nullptr;
        if (!target)
            continue;
        // The padding before the number collapses to one space, so "MemTotal:    2048 kB" gives
        // "2048" and "kB", stored as 2097152 bytes. value() returns an empty array for a field
        // that isn't there.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 amount = fields.value(0).toULongLong(&ok);
        if (!ok)
            continue;
        const bool kibibytes = fields.value(1).compare("kB", Qt::CaseInsensitive) == 0;
        *target = kibibytes ? amount * 1024 : amount;
    }
}

SystemFacts SystemFacts::Collect()
{
    SystemFacts facts;

    utsname names{};
    if (uname(&names) == 0) {
        facts.version = VersionFromRelease(QString::fromLocal8Bit(names.release));
        facts.processorType = ProcessorTypeFromMachine(QString::fromLocal8Bit(names.machine));
    }

    ParseMeminfo(ReadMeminfo(), facts);
    if (facts.totalPhysicalMemory == 0 || facts.availablePhysicalMemory == 0) {
        // Kernels before 3.14 have no MemAvailable; free plus buffer memory is the nearest.
        struct sysinfo info {};
        if (sysinfo(&info) == 0) {
            // sysinfo counts in blocks of mem_unit bytes; a zero unit is taken as plain bytes.
            const quint64 unit = info.mem_unit ? info.mem_unit : 1;
            if (facts.totalPhysicalMemory == 0)
                facts.totalPhysicalMemory = quint64(info.totalram) * unit;
            if (facts.availablePhysicalMemory == 0)
                facts.availablePhysicalMemory = (quint64(info.freeram) + info.bufferram) * unit;
        }
    }

    // Screens exist only under a GUI application; with a plain QCoreApplication, or none, the
    // screen fields keep their defaults.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            facts.twipsPerPixelX = TwipsPerPixel(screen->logicalDotsPerInchX());
            facts.twipsPerPixelY = TwipsPerPixel(screen->logicalDotsPerInchY());
            // The resolution is the screen's device pixels: on a scaled screen Qt's size is
            // in scaled units (800 x 600 on a 1600 x 1200 screen at scale 2).
            const qreal ratio = screen->devicePixelRatio();
            // Rounded to whole pixels before the multiplication, so that dividing by the same
            // factor gives the exact pixel count back: 800 * 2 = 1600, times 15 is 24000, and
            // 24000 / 15 is 1600.
            facts.screenWidthTwips = qRound(screen->size().width() * ratio) * facts.twipsPerPixelX;
            facts.screenHeightTwips = qRound(screen->size().height() * ratio) * facts.twipsPerPixelY;
            facts.bitsPerPixel = screen->depth();
        }
    }
    return facts;
}

// Major 4 with minor 10 becomes 410 hundredths and reads "4.10", with the decimal sign of the
// system locale.
QString WindowsVersionText(quint32 version)
{
    const quint32 major = version & 0xFF;
    const quint32 minor = (version >> 8) & 0xFF;
    // Hundredths as an integer, so the two decimals are exact before formatting.
    const quint32 hundredths = major * 100 + minor;
    return QLocale::system().toString(hundredths / 100.0, 'f', 2);
}

// Reads the number in the same locale that WindowsVersionText writes it in. The exact comparison
// holds because 4 has an exact double value.
bool IsWindows95Version(const QString& versionText)
{
    bool ok = false;
    const double number = QLocale::system().toDouble(versionText, &ok);
    return ok && number == 4.0;
}

int ScreenResolutionWidth(const SystemFacts& facts)
{
    return facts.twipsPerPixelX > 0 ? facts.screenWidthTwips / facts.twipsPerPixelX : 0;
}

int ScreenResolutionHeight(const SystemFacts& facts)
{
    return facts.twipsPerPixelY > 0 ? facts.screenHeightTwips / facts.twipsPerPixelY : 0;
}

QString ScreenResolutionText(const SystemFacts& facts)
{
    return QString::number(ScreenResolutionWidth(facts)) + QStringLiteral(" x ") +
           QString::number(ScreenResolutionHeight(facts));
}

namespace {

// A control-group file holding one number, or "max"; false when it is missing or unlimited.
bool ReadLimitFile(const QString& path, quint64& value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    // "max" isn't a number, so the conversion fails and the caller sees no limit.
    value = file.readAll().trimmed().toULongLong(&ok);
    return ok;
}

// Walks from the group up to the root of its hierarchy, taking the smallest room left.
quint64 RoomUnder(QString folder, const QString& root, const char* limitName, const char* usageName)
{
    // The largest value stands for no limit, so it drops out of every std::min.
    quint64 room = std::numeric_limits<quint64>::max();
    for (;;) {
        quint64 limit = 0;
        quint64 usage = 0;
        // A level counts only when both files can be read. Usage above the limit leaves 0, where
        // the unsigned subtraction would wrap to a huge number.
        if (ReadLimitFile(folder + QLatin1Char('/') + QLatin1String(limitName), limit) &&
            ReadLimitFile(folder + QLatin1Char('/') + QLatin1String(usageName), usage))
            room = std::min(room, limit > usage ? limit - usage : 0);
        if (folder.size() <= root.size())
            break;
        // Cuts one folder off but never into the root: with root "/cg", "/cg/a/b" becomes "/cg/a",
        // then "/cg", which is read last.
        folder.truncate(std::max(root.size(), folder.lastIndexOf(QLatin1Char('/'))));
    }
    return room;
}

} // namespace

quint64 CgroupMemoryLeft(const QByteArray& procSelfCgroup, const QString& root)
{
    quint64 room = std::numeric_limits<quint64>::max();
    for (const QByteArray& line : procSelfCgroup.split('\n')) {
        // "hierarchy-id:controllers:path"; the unified hierarchy has id 0 and no controllers.
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        // Taken by offset rather than from fields[2], since the path may itself contain colons:
        // "0::/a:b" gives "/a:b".
        const QString path = QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2));
        // Cleaning such a path could lead out of the root, and RoomUnder compares only lengths to
        // know where to stop.
        if (path.contains(QStringLiteral("..")))
            continue;
        if (fields[0] == "0" && fields[1].isEmpty()) {
            room = std::min(
                room, RoomUnder(QDir::cleanPath(root + path), QDir::cleanPath(root), "memory.max", "memory.current"));
        } else if (fields[1].split(',').contains("memory")) {
            // In the older layout the memory controller has a folder of its own, which is the top
            // of this walk.
            const QString top = QDir::cleanPath(root + QStringLiteral("/memory"));
            room = std::min(
                room, RoomUnder(QDir::cleanPath(top + path), top, "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
    }
    return room;
}

quint64 MemoryForThisProcess()
{
    QFile file(QStringLiteral("/proc/self/cgroup"));
    // Without the file the list is empty, no group limits anything, and the system's available
    // memory decides.
    const QByteArray groups = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return std::min(SystemFacts::Collect().availablePhysicalMemory, CgroupMemoryLeft(groups));
}

} // namespace quillet
