// The real Open and Save dialog behind CommonDialog: what it lists and what it gives back.
#include "TestSupport.h"

#include "platform/CommonDialog.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace quillet;
using namespace quillet::test;

namespace {

const QString kOpenFilter = QStringLiteral(
    "Text documents (*.Txt)|*.Txt|Quillet documents (*.Qlt)|*.Qlt|HTML documents (*.Htm)|*.Htm|All files (*.*)|*.*|");

// Runs `answer` on the dialog once it is up, from inside its own event loop.
void whenDialogShows(std::function<void(QFileDialog&)> answer)
{
    QMetaObject::invokeMethod(
        qApp,
        [answer = std::move(answer)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            answer(*dialog);
        },
        Qt::QueuedConnection);
}

QStringList listed(QFileDialog& dialog)
{
    QStringList names;
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return names;
    for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
        names << view->model()->index(i, 0, view->rootIndex()).data().toString();
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

class tst_CommonDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"README", "a.Txt", "b.qlt", "C.QLT", "page.Htm"})
            writeBytes(m_dir.filePath(QLatin1String(name)), "x");
    }

    void listsWhatTheFilterMatches_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("text documents") << 1 << QStringList{"a.Txt"};
        QTest::newRow("own documents, any letter case") << 2 << QStringList{"b.qlt", "C.QLT"};
        QTest::newRow("all files, also without an extension")
            << 4 << QStringList{"a.Txt", "b.qlt", "C.QLT", "page.Htm", "README"};
    }
    void listsWhatTheFilterMatches()
    {
        QFETCH(int, filterIndex);
        QFETCH(QStringList, names);
        CommonDialog dialog;
        dialog.Filter = kOpenFilter;
        dialog.FilterIndex = filterIndex;
        // A name of no file in the folder: Qt lists a preselected file whatever the filter.
        dialog.FileName = m_dir.filePath(QStringLiteral("Untitled.Qlt"));
        QStringList seen;
        whenDialogShows([&](QFileDialog& d) {
            // The folder is read in the background; give it the time it takes.
            if (!QTest::qWaitFor([&] { return listed(d) == names; }))
                qWarning("the dialog never listed the expected files");
            seen = listed(d);
            d.reject();
        });
        QVERIFY(!dialog.ShowOpen());
        QCOMPARE(seen, names);
        QCOMPARE(dialog.FileName, m_dir.filePath(QStringLiteral("Untitled.Qlt")));
    }

    void confirmedNameComesBackAsAFullPath()
    {
        CommonDialog dialog;
        dialog.Filter = QStringLiteral("All files (*.*)|*.*|Quillet documents (*.Qlt)|*.Qlt");
        dialog.FilterIndex = 2;
        dialog.FileName = m_dir.filePath(QStringLiteral("b.qlt"));
        whenDialogShows([&](QFileDialog& d) {
            d.selectFile(QStringLiteral("README"));
            QMetaObject::invokeMethod(&d, "accept");
        });
        QVERIFY(dialog.ShowSave());
        QCOMPARE(dialog.FileName, m_dir.filePath(QStringLiteral("README")));
    }

    // The Open dialog hands on a typed name of no file, so that the program can say it cannot
    // open it; the dialog asks nothing of its own.
    void openHandsOnANameOfNoFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a name in the folder shown") << "gone.Qlt" << m_dir.filePath(QStringLiteral("gone.Qlt"));
        QTest::newRow("a full path") << m_dir.filePath(QStringLiteral("gone too.Txt"))
                                     << m_dir.filePath(QStringLiteral("gone too.Txt"));
        QTest::newRow("in a folder that is not there")
            << m_dir.filePath(QStringLiteral("no folder/x.Qlt")) << m_dir.filePath(QStringLiteral("no folder/x.Qlt"));
    }
    void openHandsOnANameOfNoFile()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        CommonDialog dialog;
        dialog.Filter = kOpenFilter;
        dialog.FilterIndex = 2;
        dialog.FileName = m_dir.filePath(QStringLiteral("b.qlt"));
        QString refusal;
        whenDialogShows([&](QFileDialog& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // Typed as a person types, into the focused field.
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            edit->setFocus();
            QVERIFY(edit->hasFocus());
            // A box the dialog puts up instead of accepting is recorded and closed.
            QTimer::singleShot(0, &d, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    refusal = box->text();
                    box->reject();
                }
            });
            edit->clear();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            if (d.isVisible())
                d.reject();
        });
        const bool confirmed = dialog.ShowOpen();
        QCOMPARE(refusal, QString());
        QVERIFY(confirmed);
        QCOMPARE(dialog.FileName, expected);
    }

    // A name that is not UTF-8 comes back as its own bytes, not as the replacement
    // characters the dialog shows, so that the chosen file is the one opened.
    void nameOfOtherBytesComesBackAsItsBytes()
    {
        const QByteArray folder = QFile::encodeName(m_dir.path()) + "/caf\xE9 folder";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray raw = folder + "/na\xEFve.Txt";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        CommonDialog dialog;
        dialog.Filter = kOpenFilter;
        dialog.FilterIndex = 4;
        whenDialogShows([&](QFileDialog& d) {
            d.selectFile(QFile::decodeName(raw));
            QMetaObject::invokeMethod(&d, "accept");
        });
        QVERIFY(dialog.ShowOpen());
        QCOMPARE(EncodeFileName(dialog.FileName), raw);
        QCOMPARE(dialog.FileName, DecodeFileName(raw));
        ::unlink(raw.constData());
        ::rmdir(folder.constData());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_CommonDialog)
#include "tst_commondialog.moc"
