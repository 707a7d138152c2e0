// The X11 primary selection of the text box on a real X server: selecting offers it, and
// the middle button pastes it where it clicks, through the box's one paste.
#include "textbox/TextBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

using namespace quillet;

namespace {

// The clipboard takes ownership of the data, so the caller must not delete or reuse it.
void SetPrimary(QMimeData* data)
{
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
}

// Gives the left edge of the character at pos, halfway down its line, so that a click there falls
// at that caret position and well inside the line.
QPoint Middle(const TextBox& box, qsizetype pos)
{
    const QRect r = box.PositionRect(pos);
    return r.topLeft() + QPoint(0, r.height() / 2);
}

} // namespace

class tst_PrimarySelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == u"xcb", "needs an X display: run in the end-to-end phase");
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    }

    void selectingOffersIt()
    {
        TextBox box;
        box.resize(400, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.SetText(QStringLiteral("one two\r\nthree"));
        // CR LF counts as two positions: "two" starts at 4, CR and LF are 7 and 8, and 11 is the
        // "r" of "three", so the drag takes in "two", the break and "th".
        const QPoint from = Middle(box, 4), to = Middle(box, 11);
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(box.viewport(), to);
        QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(box.SelText(), QStringLiteral("two\r\nth"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("two\r\nth"));
        // Keys select too; the clipboard itself is left alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        box.SetSelStart(0);
        // The selection grows from 0 by one word and the space after it, hence "one " with its
        // blank.
        QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("one "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void middleClickPastes_data()
    {
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<bool>("urlsOnly");
        QTest::addColumn<QString>("expected");
        // The click falls between "b" and "c" of "abcd", so the pasted text stands there.
        QTest::newRow("CR LF document") << int(LineEnd::CrLf) << false << "ab<x\r\ny>cd";
        QTest::newRow("LF document") << int(LineEnd::Lf) << false << "ab<x\ny>cd";
        QTest::newRow("names of files") << int(LineEnd::CrLf) << true << "abcd";
    }
    void middleClickPastes()
    {
        QFETCH(int, lineEnd);
        QFETCH(bool, urlsOnly);
        QFETCH(QString, expected);
        TextBox box;
        box.resize(400, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.SetText(QStringLiteral("abcd"));
        // "abcd" has no line break of its own, so the default decides what the pasted CR LF
        // becomes.
        box.SetDefaultLineEnd(LineEnd(lineEnd));
        // The caret waits at the end, away from the click, so a paste at the old caret would give
        // "abcd<x" and fail.
        box.SetSelStart(4);
        auto* data = new QMimeData;
        if (urlsOnly)
            data->setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/notes.txt"))});
        else
            data->setText(QStringLiteral("<x\r\ny>"));
        SetPrimary(data);
        QTest::mouseClick(box.viewport(), Qt::MiddleButton, {}, Middle(box, 2));
        QCOMPARE(box.Text(), expected);
        // The caret ends just after the pasted text: ">" is at 7 in the CR LF row, giving 8, and
        // at 6 in the LF row, giving 7.
        if (!urlsOnly)
            QCOMPARE(box.SelStart(), expected.indexOf(u'>') + 1);
    }
};

QTEST_MAIN(tst_PrimarySelection)
#include "tst_primaryselection.moc"
