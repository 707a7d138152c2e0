#include "bridge/LibreOfficeRunner.h"

#include "bridge/WriterText.h"
#include "platform/AtomicFile.h"
#include "ui/WorkAside.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace quillet {

namespace {

// The signature that starts every OLE compound file, which a Word 97 document is.
const QByteArray kCompoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString findLibreOffice()
{
    if (qEnvironmentVariableIsSet("QUILLET_LIBREOFFICE"))
        return qEnvironmentVariable("QUILLET_LIBREOFFICE");
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

LibreOfficeRunner::LibreOfficeRunner()
    : m_program(findLibreOffice())
{
}

bool LibreOfficeRunner::WriteWord97(QStringView text, const QString& path, QString* error) const
{
    const QFileInfo program(m_program);
    if (m_program.isEmpty() || !program.isFile() || !program.isExecutable())
        return fail(error, QStringLiteral("LibreOffice is not installed, and it is needed to write Word documents."));

    // A folder that cannot take the file is known before LibreOffice has run for seconds.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return fail(error, FileWriteFailureReason(path));

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/quillet-word-XXXXXX"));
    if (!work.isValid())
        return fail(error, QStringLiteral("No temporary folder could be made for LibreOffice."));

    // LibreOffice reads the text as UTF-8 with CR LF line ends, one paragraph per line.
    QByteArray input;
    input.reserve(text.size() + text.size() / 4);
    // Control characters other than tab and form feed (a page break) become "?", as in the
    // other formats; LibreOffice would show them as "#".
    for (QStringView paragraph : SplitParagraphs(text)) {
        QString line = paragraph.toString();
        for (QChar& c : line) {
            if (IsHiddenControl(c.unicode()))
                c = u'?';
        }
        input.append(line.toUtf8());
        input.append("\r\n");
    }
    const QString inputPath = work.filePath(QStringLiteral("document.txt"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    if (!WriteFileAtomically(inputPath, input) || !QDir().mkpath(outDir))
        return fail(error, QStringLiteral(
                               "The text could not be handed to LibreOffice: the temporary folder is not writable."));

    const QStringList arguments = {
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--infilter=Text (encoded):UTF8,CRLF,,"),
        QStringLiteral("--convert-to"),
        QStringLiteral("doc:MS Word 97"),
        QStringLiteral("--outdir"),
        outDir,
        inputPath,
    };

    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setWorkingDirectory(work.path());
    // What LibreOffice prints says nothing its output file does not; it is not kept.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // LibreOffice's launcher starts the office as a child of its own: a group of their own
    // lets a run that hangs be stopped whole.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    bool timedOut = false;
    {
        const InputBlocker blocker;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart || process.state() == QProcess::NotRunning)
                loop.quit();
        });
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            if (process.processId() > 0)
                ::kill(-pid_t(process.processId()), SIGKILL);
            process.kill();
            loop.quit();
        });
        process.start();
        limit.start(m_timeLimit);
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    }
    if (timedOut) {
        process.waitForFinished(5000);
        return fail(
            error,
            QStringLiteral("LibreOffice did not finish within %1 seconds and was stopped.").arg(m_timeLimit / 1000));
    }
    if (process.error() == QProcess::FailedToStart)
        return fail(error, QStringLiteral("LibreOffice could not be started."));
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(5000);

    // LibreOffice exits with status 0 even when it wrote nothing: its output is the proof.
    QFile output(QDir(outDir).filePath(QStringLiteral("document.doc")));
    QByteArray bytes;
    if (output.open(QIODevice::ReadOnly))
        bytes = output.readAll();
    if (process.exitStatus() != QProcess::NormalExit || bytes.size() < 512 || !bytes.startsWith(kCompoundFileSignature))
        return fail(error, QStringLiteral("LibreOffice could not write the Word document."));

    if (!WriteFileAtomically(path, bytes))
        return fail(error, FileWriteFailureReason(path));
    return true;
}

} // namespace quillet
