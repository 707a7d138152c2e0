/*
 * Stands in for the person and the home folder that the editor would otherwise need during a test.
 * The scripted classes hook a callback into the message box or file dialog code; each request is
 * recorded first, then answered from the front of a queue, or with a cancelling or neutral default
 * once the queue is empty. Folders are redirected through process-wide environment variables, so a
 * TempHome has to exist before the code under test looks them up.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace quillet::test {

namespace {
// Every test process keeps its recovery journals in a folder of its own, so that no test
// meets another's journal (or a user's) at start.
struct PrivateStateHome {
    PrivateStateHome() { qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path())); }
    QTemporaryDir dir;
};
const PrivateStateHome privateStateHome;
} // namespace

ScriptedMsgBoxes::ScriptedMsgBoxes()
{
    SetMsgBoxResponder([this](const MsgBoxRequest& request) {
        asked.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        // The low four bits of the style select the button set: 0x24 & 0x0F is 4, a Yes/No box,
        // answered No.
        const int buttons = request.style & 0x0F;
        return buttons == 3 ? MsgResult::Cancel : buttons == 4 ? MsgResult::No : MsgResult::OK;
    });
}

ScriptedMsgBoxes::~ScriptedMsgBoxes()
{
    // The responder captured this object, so it must not outlive it.
    SetMsgBoxResponder({});
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    // A window may be destroyed before this object; its QPointer is then null and is skipped.
    for (const QPointer<CommonDialog>& dialog : std::as_const(m_dialogs))
        if (dialog)
            dialog->SetChooser({});
}

TempHome::TempHome()
{
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QDir(dir.path()).mkpath(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
}

QString TempHome::configDir() const
{
    return dir.filePath(QStringLiteral("config"));
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

bool requireAllTests()
{
    return qEnvironmentVariable("QUILLET_REQUIRE_ALL_TESTS") == QLatin1String("1");
}

} // namespace quillet::test

#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "threed/SSCommand.h"

namespace quillet::test {

SystemFacts typicalFacts()
{
    SystemFacts facts;
    facts.version = 4;
    facts.processorType = 586;
    facts.twipsPerPixelX = 15;
    facts.twipsPerPixelY = 15;
    // Pixels times twips per pixel: 800 * 15 = 12000.
    facts.screenWidthTwips = 800 * 15;
    facts.screenHeightTwips = 600 * 15;
    return facts;
}

void ScriptedFileDialogs::installIn(Quillet& window)
{
    window.CMDialog1->SetChooser([this](const CommonDialog::Request& request) -> std::optional<QString> {
        asked.append(request);
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    });
    // Remembered so that the destructor can remove the chooser, which holds this object's address.
    m_dialogs.append(window.CMDialog1);
}

std::unique_ptr<Quillet> startEditor(const SystemFacts& facts)
{
    auto window = MakeEditor(facts);
    Q_EMIT window->welcome()->SSCommand1->Click();
    return window;
}

} // namespace quillet::test
