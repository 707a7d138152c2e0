// The Fonts > Type keys typed into the field of a box on the row of combo boxes, on a real X
// server, where the fields bring the X11 line-edit keys (Ctrl+U deletes the line there), and
// into the text box, for comparison.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

QString styles(const TextBox& box)
{
    QString s;
    if (box.FontBold())
        s += QLatin1Char('B');
    if (box.FontItalic())
        s += QLatin1Char('I');
    if (box.FontUnderline())
        s += QLatin1Char('U');
    return s;
}

QStringList checked(const QMenu* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            names << a->text().remove(QLatin1Char('&'));
    return names;
}

} // namespace

class tst_TypeKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == u"xcb", "needs an X display: run in the end-to-end phase");
    }

    // Each key runs its menu item; the field keeps its text (the style box then names the
    // style run, as the item sets it).
    void typeKeysFromABoxField_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expectedStyles");
        QTest::addColumn<QString>("style");
        const struct {
            Qt::Key key;
            const char* styles;
            const char* style;
        } keys[] = {{Qt::Key_U, "U", "Underline"},
                    {Qt::Key_B, "B", "Bold"},
                    {Qt::Key_I, "I", "Italic"},
                    {Qt::Key_R, "", "Refresh"}};
        for (const char* box : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Text1"})
            for (const auto& k : keys)
                QTest::addRow("%s, %s", box, k.style) << box << int(k.key) << k.styles << k.style;
    }

    void typeKeysFromABoxField()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(QString, expectedStyles);
        QFETCH(QString, style);
        auto w = startEditor();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Text1->SetText(QStringLiteral("Some words\r\nof a document"));
        w->SetModified(false);
        // Refresh has something to turn off.
        if (key == Qt::Key_R) {
            w->mnuFontsTypeBold->trigger();
            w->mnuFontsTypeUnder->trigger();
        }
        auto* combo = w->findChild<QComboBox*>(box);
        QWidget* field = combo ? static_cast<QWidget*>(combo->lineEdit()) : w->Text1;
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QString fieldText = combo ? combo->currentText() : QString();
        const QString wordCount = w->SSPanel4->Caption();

        QTest::keyClick(field, Qt::Key(key), Qt::ControlModifier);

        QCOMPARE(styles(*w->Text1), expectedStyles);
        QCOMPARE(checked(w->mnuFontsType), QStringList{style});
        QCOMPARE(w->Combo4->currentText(), style);
        if (combo && combo != w->Combo4)
            QCOMPARE(combo->currentText(), fieldText);
        QVERIFY(field->hasFocus());
        QCOMPARE(w->Text1->Text(), QStringLiteral("Some words\r\nof a document"));
        QCOMPARE(w->SSPanel4->Caption(), wordCount);
        QVERIFY(!w->Modified());
    }
};

QTEST_MAIN(tst_TypeKeys)
#include "tst_typekeys.moc"
