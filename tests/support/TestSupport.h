#pragma once

#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace quillet {
class Quillet;
}

namespace quillet::test {

// Answers message boxes in place of a person and records what was asked.
// Unscripted boxes are answered with OK (Cancel for Yes/No/Cancel boxes, No for Yes/No ones).
class ScriptedMsgBoxes {
public:
    ScriptedMsgBoxes();
    ~ScriptedMsgBoxes();
    ScriptedMsgBoxes(const ScriptedMsgBoxes&) = delete;
    ScriptedMsgBoxes& operator=(const ScriptedMsgBoxes&) = delete;

    void answer(MsgResult result) { answers.append(result); }
    QList<MsgBoxRequest> asked;
    QList<MsgResult> answers;
};

// Answers the Open and Save dialogs of the windows it is installed in: each queued answer is
// a path, or nullopt for Cancel. Unscripted dialogs are cancelled.
class ScriptedFileDialogs {
public:
    ScriptedFileDialogs() = default;
    ~ScriptedFileDialogs();
    void installIn(Quillet& window);
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    void answer(std::optional<QString> path) { answers.append(std::move(path)); }
    QList<CommonDialog::Request> asked;
    QList<std::optional<QString>> answers;

private:
    QList<QPointer<CommonDialog>> m_dialogs;
};

// A private configuration folder (XDG_CONFIG_HOME), data folder and state folder (where
// recovery journals live) for one test.
class TempHome {
public:
    TempHome();
    QString path(const QString& name) const { return dir.filePath(name); }
    QString configDir() const;
    QTemporaryDir dir;
};

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

// True under scripts/test as root (QUILLET_REQUIRE_ALL_TESTS=1), which provides every
// condition a test may need.
bool requireAllTests();

} // namespace quillet::test

// Skips a test whose condition (a mounted file system, a printer, a program) is missing; where
// scripts/test was meant to provide it, the missing condition is a failure instead.
#define QUILLET_SKIP_OR_FAIL(reason)                                                                                   \
    do {                                                                                                               \
        if (::quillet::test::requireAllTests())                                                                        \
            QFAIL(reason);                                                                                             \
        QSKIP(reason);                                                                                                 \
    } while (false)

#include "platform/SystemFacts.h"

#include <memory>

namespace quillet {
class Quillet;
}

namespace quillet::test {

// Facts of an 800 x 600 screen on a Windows '95 machine with a Pentium.
SystemFacts typicalFacts();

// Starts the editor as a user does: the window loads, then the welcome window's OK.
std::unique_ptr<Quillet> startEditor(const SystemFacts& facts = typicalFacts());

} // namespace quillet::test
