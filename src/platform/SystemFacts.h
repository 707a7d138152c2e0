#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quillet {

// What the program shows about the machine, in the units and codes of the Windows calls it
// was designed around (GetVersion, GetSystemInfo, GlobalMemoryStatus, GetDeviceCaps).
struct SystemFacts {
    quint32 version = 0;       // low byte major, next byte minor
    quint32 processorType = 0; // 386, 486, 586, 8664 (x86-64), 2200 (IA-64), else 0
    int screenWidthTwips = 0, screenHeightTwips = 0;
    int twipsPerPixelX = 15, twipsPerPixelY = 15;
    quint64 totalPhysicalMemory = 0, availablePhysicalMemory = 0; // bytes
    int bitsPerPixel = 24;

    // Reads the running machine; the screen facts need a QGuiApplication and keep their
    // defaults without one.
    static SystemFacts Collect();
};

// The version number from a kernel release such as "6.1.0-18-amd64": major 6, minor 1,
// each clamped to 0..255; 0 when the release starts with no number.
quint32 VersionFromRelease(const QString& release);

// The processor type code for a machine name as uname gives it ("x86_64", "i686", ...).
quint32 ProcessorTypeFromMachine(const QString& machine);

// Takes MemTotal and MemAvailable from the text of /proc/meminfo; a figure the text lacks
// is left as it was.
void ParseMeminfo(const QByteArray& meminfo, SystemFacts& facts);

// Memory this process may still take under the memory limits of its control groups (as
// systemd slices and containers set them), from the text of /proc/self/cgroup and the
// control-group tree mounted at root; the tightest limit of the group and its parents.
// No limit gives the largest number.
quint64 CgroupMemoryLeft(const QByteArray& procSelfCgroup, const QString& root = QStringLiteral("/sys/fs/cgroup"));

// The memory a load may take: the system's available memory, or less under a group limit.
quint64 MemoryForThisProcess();

// The low 16 bits of a version as major + minor / 100 with two decimals in the user's
// number format: 4.0 gives "4.00", 3.51 gives "3.51".
QString WindowsVersionText(quint32 version);

// Whether a version text, read as a number in the user's format, is 4.
bool IsWindows95Version(const QString& versionText);

// The screen size in pixels, from its size in twips.
int ScreenResolutionWidth(const SystemFacts& facts);
int ScreenResolutionHeight(const SystemFacts& facts);
QString ScreenResolutionText(const SystemFacts& facts); // "800 x 600"

} // namespace quillet
