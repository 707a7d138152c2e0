// The document the File menu works on: what each command leaves in it and tells its
// followers, and the watch on its file while another program changes it.
#include "TestSupport.h"

#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "textbox/TextBox.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

const QString kSaveError = QStringLiteral("Error saving file.");

// Runs one step as the user does it. "open X", "saveas X", "save", "close", "new",
// "recent", "type"; X is a name in the folder, or "unwritable" for a path that cannot be
// written.
void runStep(Quillet& w, const QString& step, const TempHome& home, ScriptedMsgBoxes& boxes,
             ScriptedFileDialogs& dialogs)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString name = step.section(QLatin1Char(' '), 1);
    const QString path =
        name == QLatin1String("unwritable") ? home.path(QStringLiteral("missing/folder/b.Qlt")) : home.path(name);
    if (verb == QLatin1String("open")) {
        dialogs.answer(path);
        w.mnuFileOpen->trigger();
    } else if (verb == QLatin1String("saveas")) {
        dialogs.answer(path);
        w.mnuFileSaveAs->trigger();
    } else if (verb == QLatin1String("save")) {
        w.mnuFileSave->trigger();
    } else if (verb == QLatin1String("close")) {
        boxes.answer(MsgResult::No);
        w.mnuFileClose->trigger();
    } else if (verb == QLatin1String("new")) {
        boxes.answer(MsgResult::No);
        w.mnuFileNew->trigger();
    } else if (verb == QLatin1String("recent")) {
        w.mnuFileRecent->trigger();
    } else if (verb == QLatin1String("type")) {
        w.Text1->SetSelStart(0);
        w.Text1->SetSelText(QStringLiteral("typed "));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Leaves the editor for another window and comes back, as the user does after changing the
// file elsewhere; the watch has had time to see the change.
void comeBack(Quillet& w)
{
    QTest::qWait(150);
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    other.hide();
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    QCoreApplication::processEvents();
}

// Replaces the file's bytes in place, as an editor that writes over its file does.
void changeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString changedQuestion(const QString& path)
{
    return QStringLiteral("The file (") + path +
           QStringLiteral(") was changed by another program. Do you want to read it again?");
}

} // namespace

class tst_Document : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        writeBytes(m_home->path(QStringLiteral("a.Qlt")), "file A\r\n");
        writeBytes(m_home->path(QStringLiteral("b.Qlt")), "file B\r\n");
    }

    void transitions_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("caption");  // "" : the path of `shown`
        QTest::addColumn<QString>("shown");    // the file the caption names
        QTest::addColumn<QString>("savePath"); // a name in the folder, or "unwritable"
        QTest::addColumn<QString>("text");     // the text box's text
        QTest::addColumn<bool>("boxVisible");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<int>("errors");         // "Error saving file." boxes
        QTest::addColumn<QByteArray>("fileA");   // a.Qlt afterwards
        QTest::addColumn<QList<int>>("signals"); // Loaded, Saved, Renamed, Closed after the steps

        // The caption is "Quillet '97", so Save takes its quick-save branch: it writes nothing
        // over the file of the closed document.
        QTest::newRow("save after close")
            << QStringList{"open a.Qlt", "type", "close", "save"} << QStringLiteral("Quillet '97") << QString()
            << "a.Qlt" << QString() << false << false << 0 << QByteArray("file A\r\n") << QList<int>{1, 0, 0, 1};
        // The caption shows the new name though nothing was written; the marker stays.
        QTest::newRow("failed save as") << QStringList{"open a.Qlt", "type", "saveas unwritable"} << QString()
                                        << "unwritable"
                                        << "unwritable"
                                        << "typed file A\r\n"
                                        << true << true << 1 << QByteArray("file A\r\n") << QList<int>{1, 0, 1, 0};
        // The recent path is still A's: the item reads A, and the document counts as changed.
        QTest::newRow("recent after save as")
            << QStringList{"open a.Qlt", "saveas c.Qlt", "recent"} << QString() << "a.Qlt"
            << "a.Qlt"
            << "file A\r\n"
            << true << true << 0 << QByteArray("file A\r\n") << QList<int>{2, 1, 1, 0};
        // The file is read into the hidden box; the caption names it.
        QTest::newRow("close then recent") << QStringList{"open a.Qlt", "close", "recent"} << QString() << "a.Qlt"
                                           << "a.Qlt"
                                           << "file A\r\n"
                                           << false << true << 0 << QByteArray("file A\r\n") << QList<int>{2, 0, 0, 1};
    }

    void transitions()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(QString, savePath);
        QFETCH(QString, text);
        QFETCH(bool, boxVisible);
        QFETCH(bool, marker);
        QFETCH(int, errors);
        QFETCH(QByteArray, fileA);
        QFETCH(QList<int>, signals);

        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        Document& doc = w->document();
        QSignalSpy loaded(&doc, &Document::Loaded);
        QSignalSpy saved(&doc, &Document::Saved);
        QSignalSpy renamed(&doc, &Document::Renamed);
        QSignalSpy closed(&doc, &Document::Closed);
        for (const QString& step : steps)
            runStep(*w, step, *m_home, boxes, dialogs);

        const auto pathOf = [this](const QString& name) {
            return name == QLatin1String("unwritable") ? m_home->path(QStringLiteral("missing/folder/b.Qlt"))
                                                       : m_home->path(name);
        };
        const QString expectedCaption = caption.isEmpty() ? kCaptionPrefix + pathOf(shown) : caption;
        QCOMPARE(doc.Caption(), expectedCaption);
        QCOMPARE(w->windowTitle(), expectedCaption);
        QCOMPARE(doc.Path(), caption.isEmpty() ? pathOf(shown) : QString());
        QCOMPARE(doc.SavePath(), pathOf(savePath));
        QCOMPARE(w->Text1->Text(), text);
        QCOMPARE(w->Text1->isVisible(), boxVisible);
        QCOMPARE(doc.Modified(), marker);
        QCOMPARE(w->Label666->isVisible(), marker);
        // Label1 and the dialog show what the document holds.
        QCOMPARE(w->Label1->text(), doc.RecentPath());
        QCOMPARE(w->CMDialog1->FileName, doc.DialogFileName());
        int saveErrors = 0;
        for (const MsgBoxRequest& r : boxes.asked)
            saveErrors += r.text == kSaveError;
        QCOMPARE(saveErrors, errors);
        QCOMPARE(readBytes(m_home->path(QStringLiteral("a.Qlt"))), fileA);
        QCOMPARE((QList<int>{int(loaded.count()), int(saved.count()), int(renamed.count()), int(closed.count())}),
                 signals);
    }

    // The prompt and the dialogs quote the dialog file name, which only a confirmed dialog,
    // Open's path and a recovery change.
    void dialogFileNameFollowsTheDialogs()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        QCOMPARE(w->document().DialogFileName(), QStringLiteral("Untitled.Qlt"));
        runStep(*w, QStringLiteral("open a.Qlt"), *m_home, boxes, dialogs);
        runStep(*w, QStringLiteral("new"), *m_home, boxes, dialogs);
        QCOMPARE(w->document().DialogFileName(), m_home->path(QStringLiteral("a.Qlt")));
        QCOMPARE(w->document().SavePath(), m_home->path(QStringLiteral("a.Qlt")));
        QCOMPARE(w->Caption(), kUntitledCaption);
    }

    void anotherProgramChangesTheFile_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("unchanged, read again") << false << MsgResult::Yes;
        QTest::newRow("unchanged, kept") << false << MsgResult::No;
        QTest::newRow("edited, read again") << true << MsgResult::Yes;
        QTest::newRow("edited, kept") << true << MsgResult::No;
    }

    void anotherProgramChangesTheFile()
    {
        QFETCH(bool, edited);
        QFETCH(MsgResult, answer);
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        w->show();
        const QString path = m_home->path(QStringLiteral("a.Qlt"));
        runStep(*w, QStringLiteral("open a.Qlt"), *m_home, boxes, dialogs);
        if (edited)
            runStep(*w, QStringLiteral("type"), *m_home, boxes, dialogs);
        const QString before = w->Text1->Text();
        boxes.asked.clear();

        changeInPlace(path, "changed elsewhere\r\n");
        boxes.answer(answer);
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 1);
        QString question = changedQuestion(path);
        if (edited)
            question += QStringLiteral("\nYour unsaved changes will be lost.");
        QCOMPARE(boxes.asked.at(0).text, question);
        QCOMPARE(boxes.asked.at(0).style, 36);
        QCOMPARE(boxes.asked.at(0).title, kCaptionPrefix + path);
        if (answer == MsgResult::Yes) {
            QCOMPARE(w->Text1->Text(), QStringLiteral("changed elsewhere\r\n"));
            QVERIFY(!w->document().Modified());
        } else {
            QCOMPARE(w->Text1->Text(), before);
            QCOMPARE(w->document().Modified(), edited);
        }
        QCOMPARE(w->Caption(), kCaptionPrefix + path);

        // Once per change: coming back again asks nothing; the next change asks again.
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 1);
        changeInPlace(path, "changed again, longer\r\n");
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked.at(1).style, 36);
    }

    void whatIsNoChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("own save") << "save";
        QTest::newRow("own save as") << "saveas";
        QTest::newRow("touch") << "touch";
        QTest::newRow("same bytes written") << "rewrite";
        QTest::newRow("another file in the folder") << "neighbour";
    }

    void whatIsNoChange()
    {
        QFETCH(QString, how);
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        w->show();
        const QString path = m_home->path(QStringLiteral("a.Qlt"));
        runStep(*w, QStringLiteral("open a.Qlt"), *m_home, boxes, dialogs);
        runStep(*w, QStringLiteral("type"), *m_home, boxes, dialogs);
        if (how == QLatin1String("save")) {
            w->mnuFileSave->trigger();
        } else if (how == QLatin1String("saveas")) {
            dialogs.answer(path);
            w->mnuFileSaveAs->trigger();
        } else if (how == QLatin1String("touch")) {
            QTest::qWait(20);
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0), 0);
        } else if (how == QLatin1String("rewrite")) {
            QTest::qWait(20);
            changeInPlace(path, "file A\r\n");
        } else {
            writeBytes(m_home->path(QStringLiteral("other.Txt")), "x");
        }
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 0);
    }

    // Told once, with no question; the text stays, and Save writes it back.
    void anotherProgramRemovesTheFile()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        w->show();
        const QString path = m_home->path(QStringLiteral("a.Qlt"));
        runStep(*w, QStringLiteral("open a.Qlt"), *m_home, boxes, dialogs);
        QVERIFY(QFile::remove(path));
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked.at(0).text,
                 QStringLiteral("The file (") + path + QStringLiteral(") was removed by another program."));
        QCOMPARE(boxes.asked.at(0).style, 48);
        QCOMPARE(boxes.asked.at(0).title, kCaptionPrefix + path);
        QCOMPARE(w->Text1->Text(), QStringLiteral("file A\r\n"));
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 1);
        w->mnuFileSave->trigger();
        QCOMPARE(readBytes(path), QByteArray("file A\r\n\r\n"));
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 1);
    }

    // A file replaced by a rename (as most editors save) is a change like any other.
    void anotherProgramReplacesTheFile()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        w->show();
        const QString path = m_home->path(QStringLiteral("a.Qlt"));
        runStep(*w, QStringLiteral("open a.Qlt"), *m_home, boxes, dialogs);
        QVERIFY(::rename(QFile::encodeName(m_home->path(QStringLiteral("b.Qlt"))).constData(),
                         QFile::encodeName(path).constData()) == 0);
        boxes.answer(MsgResult::Yes);
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked.at(0).text, changedQuestion(path));
        QCOMPARE(w->Text1->Text(), QStringLiteral("file B\r\n"));
        // Watched still, though it is another file now.
        changeInPlace(path, "third\r\n");
        comeBack(*w);
        QCOMPARE(boxes.asked.size(), 2);
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_Document)
#include "tst_document.moc"
