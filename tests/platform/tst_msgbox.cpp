// The real message box, answered as a person would: what it shows.
#include "platform/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWindow>
#include <QtTest>

using namespace quillet;

class tst_MsgBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A file name such as x<b>y.Qlt is shown as it is, never as markup; so is a title with "[*]".
    void showsTextAndTitleAsTheyAre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("markup in a file name")
            << QStringLiteral("The file (/home/u/x<b>y.Qlt) has changed.Do you want to save the changes?")
            << QStringLiteral("Quillet '97 - /home/u/x<b>y.Qlt");
        QTest::newRow("an entity") << QStringLiteral("a &amp; b") << QStringLiteral("Quillet '97");
        // Qt drops a lone "[*]" from a window title as the place for its modified mark and shows a
        // doubled one as a single; here both must survive.
        QTest::newRow("placeholder in the title")
            << QStringLiteral("Error saving file.") << QStringLiteral("Quillet '97 - /home/u/a[*]b[*][*].Qlt");
    }
    void showsTextAndTitleAsTheyAre()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        // AutoText is a start value that fails the comparisons if the lambda finds no box.
        Qt::TextFormat format = Qt::AutoText;
        Qt::TextFormat labelFormat = Qt::AutoText;
        QString shownText;
        QString shownTitle;
        // MsgBox returns only after an answer, so the check is queued before the call and runs in
        // the box's own event loop.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                format = box->textFormat();
                // The box's format is what was set; the label's is what the text is drawn with.
                if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    labelFormat = label->textFormat();
                shownText = box->text();
                // windowTitle() would return the text before Qt handles "[*]"; the window handle
                // has the title after it.
                shownTitle = box->windowHandle() ? box->windowHandle()->title() : QString();
                box->button(QMessageBox::Cancel)->click();
            },
            Qt::QueuedConnection);
        QCOMPARE(MsgBox(text, 51, title), MsgResult::Cancel);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(labelFormat, Qt::PlainText);
        QCOMPARE(shownText, text);
        QCOMPARE(shownTitle, title);
    }
};

QTEST_MAIN(tst_MsgBox)
#include "tst_msgbox.moc"
