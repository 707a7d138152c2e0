/*
 * Exercises five widget controls by building them as children of a fresh, visible window for each
 * test and comparing the signals they emit, the values they report and the pixels they draw. Small
 * helpers hide the differences between the control types, so one test body can run over several
 * kinds named by string. Input is mostly sent to the window rather than to a control, which leaves
 * Qt to pick the receiving widget as it does for a real user. Tests share nothing but that window,
 * which is created before each test or data row and destroyed after it.
 */
#include "threed/SSCheck.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "threed/SSOption.h"
#include "threed/SSPanel.h"

#include <QAccessible>
#include <QImage>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace quillet;

namespace {

// A window that counts the mouse moves that reach it, to show which ones the controls keep.
class Host : public QWidget {
public:
    Host()
    {
        // Without tracking, Qt delivers moves to this widget only while a button is held, and the
        // move count would stay still whether or not a control let a move through.
        setMouseTracking(true);
        resize(400, 200);
    }
    // Never reset, so a test takes a copy and compares against it later.
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

// The parent owns the result. A child added to a window that is already visible stays hidden, so
// callers must call show(). Any unrecognised kind falls through to SSCheck.
QWidget* makeControl(const QString& kind, QWidget* parent)
{
    if (kind == QLatin1String("command"))
        return new SSCommand(parent);
    if (kind == QLatin1String("panel"))
        return new SSPanel(parent);
    if (kind == QLatin1String("frame"))
        return new SSFrame(parent);
    if (kind == QLatin1String("option"))
        return new SSOption(parent);
    return new SSCheck(parent);
}

// Picks the setter by the widget's runtime type. A widget of none of the five types is left
// untouched, without an error.
void setCaption(QWidget* w, const QString& text)
{
    if (auto* c = qobject_cast<SSCommand*>(w))
        c->SetCaption(text);
    else if (auto* p = qobject_cast<SSPanel*>(w))
        p->SetCaption(text);
    else if (auto* f = qobject_cast<SSFrame*>(w))
        f->SetCaption(text);
    else if (auto* o = qobject_cast<SSOption*>(w))
        o->SetCaption(text);
    else if (auto* k = qobject_cast<SSCheck*>(w))
        k->SetCaption(text);
}

QString caption(QWidget* w)
{
    if (auto* c = qobject_cast<SSCommand*>(w))
        return c->Caption();
    if (auto* p = qobject_cast<SSPanel*>(w))
        return p->Caption();
    if (auto* f = qobject_cast<SSFrame*>(w))
        return f->Caption();
    if (auto* o = qobject_cast<SSOption*>(w))
        return o->Caption();
    if (auto* k = qobject_cast<SSCheck*>(w))
        return k->Caption();
    return {};
}

// Finds the signal by name at run time, so a spy can be attached without knowing the control's
// type. The scan starts at methodOffset(), so only signals declared by the object's own class are
// seen, not inherited ones. When there is no match the returned method is invalid, and so is a spy
// built from it.
QMetaMethod clickSignal(QWidget* w)
{
    const QMetaObject* mo = w->metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        if (mo->method(i).methodType() == QMetaMethod::Signal && mo->method(i).name() == "Click")
            return mo->method(i);
    }
    return {};
}

// The point of `w`'s centre in its window, for events that go through the window as a user's do.
QPoint centreIn(QWidget* w)
{
    return w->mapTo(w->window(), w->rect().center());
}

// Renders the widget off screen at its current state. Callers compare whole images, so a single
// differing pixel counts as a different look.
QImage look(QWidget* w)
{
    return w->grab().toImage();
}

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which wrap each run,
// and the _data slots, which feed rows to the slot of the same base name. A new test must
// therefore be declared in that section.
class TestThreeD : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        host = std::make_unique<Host>();
        host->show();
        // The tests send events through the native window, so it has to be on screen first. A
        // failure here makes Qt Test skip the test body.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    // Deleting the window deletes the controls parented to it, which is why tests create them with
    // new and never delete them. It also runs when a check has made the test return early.
    void cleanup() { host.reset(); }

    void captionRoundTrips_data();
    void captionRoundTrips();
    void clickOncePerCompletedClick_data();
    void clickOncePerCompletedClick();
    void mouseDownAndMoveStayOnTheControl();
    void keyboardClicksFocusedButton();
    void looksFollowStyleAndBevel();
    void optionArrayIsExclusive();
    void checkToggles();
    void accessibleNameAndRole_data();
    void accessibleNameAndRole();

private:
    std::unique_ptr<Host> host;
};

void TestThreeD::captionRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("trailing space") << QStringLiteral("Save ");
    QTest::newRow("short with space") << QStringLiteral("Adv ");
    QTest::newRow("empty") << QString();
    QTest::newRow("mnemonic") << QStringLiteral("&OK");
    // Mixes markup, a lone ampersand and a trailing space, all of which must come back verbatim.
    QTest::newRow("long") << QStringLiteral("Check present document for spelling errors. MS Word must be "
                                            "present on user's system  <b>not bold</b> & more ");
}

void TestThreeD::captionRoundTrips()
{
    QFETCH(QString, text);
    for (const char* kind : {"command", "panel", "frame", "option", "check"}) {
        QWidget* w = makeControl(QLatin1String(kind), host.get());
        w->setGeometry(10, 10, 150, 40);
        w->show();
        // Gives the control an earlier caption, so the "empty" row shows that setting an empty
        // text really replaces what was there.
        setCaption(w, QStringLiteral("before"));
        setCaption(w, text);
        QCOMPARE(caption(w), text);
        QVERIFY2(!look(w).isNull(), kind);
    }
}

// Crosses four kinds with six ways of clicking, giving 24 rows with names such as "command two
// clicks". The frame is not among them.
void TestThreeD::clickOncePerCompletedClick_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("clicks");
    for (const char* kind : {"command", "panel", "option", "check"}) {
        const QString k = QLatin1String(kind);
        QTest::addRow("%s click", kind) << k << QStringLiteral("click") << 1;
        QTest::addRow("%s two clicks", kind) << k << QStringLiteral("twice") << 2;
        QTest::addRow("%s released outside", kind) << k << QStringLiteral("outside") << 0;
        QTest::addRow("%s right button", kind) << k << QStringLiteral("right") << 0;
        QTest::addRow("%s disabled", kind) << k << QStringLiteral("disabled") << 0;
        QTest::addRow("%s hidden", kind) << k << QStringLiteral("hidden") << 0;
    }
}

void TestThreeD::clickOncePerCompletedClick()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(int, clicks);

    QWidget* left = makeControl(kind, host.get());
    QWidget* control = makeControl(kind, host.get());
    QWidget* right = makeControl(kind, host.get());
    left->setGeometry(20, 20, 80, 40);
    // The left control covers x 20 to 99 and this one 99 to 178, so they share column 99; the
    // right one shares column 178.
    control->setGeometry(99, 20, 80, 40); // overlapping a pixel, as toolbar buttons do
    right->setGeometry(178, 20, 80, 40);
    for (QWidget* w : {left, control, right})
        w->show();
    setCaption(control, QStringLiteral("Save "));
    const QRect leftPlace = left->geometry();
    const QRect rightPlace = right->geometry();

    QSignalSpy spy(control, clickSignal(control));
    QSignalSpy leftSpy(left, clickSignal(left));
    QSignalSpy rightSpy(right, clickSignal(right));
    QVERIFY(spy.isValid());
    // Going through the window lets Qt do the hit testing, so the disabled and hidden rows test
    // where a real press would end up.
    QWindow* window = host->windowHandle();
    // For this 80 by 40 control at (99, 20) the centre is (138, 39), well away from the shared
    // columns.
    const QPoint at = centreIn(control);

    if (how == QLatin1String("disabled"))
        control->setEnabled(false);
    if (how == QLatin1String("hidden"))
        control->hide();

    if (how == QLatin1String("outside")) {
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // y 150 is below the controls, which end at y 59, but still inside the 200-pixel-high
        // window. The press began on the control, so this is a click abandoned by dragging off.
        QTest::mouseMove(window, QPoint(at.x(), 150));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(at.x(), 150));
    } else if (how == QLatin1String("right")) {
        QTest::mouseClick(window, Qt::RightButton, {}, at);
    } else {
        // The disabled and hidden rows also come here: the same click is sent, and only the
        // control's state makes the expected count 0.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        if (how == QLatin1String("twice"))
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
    }

    QCOMPARE(spy.count(), clicks);
    // Counts cannot be negative, so a zero sum means neither neighbour was clicked.
    QCOMPARE(leftSpy.count() + rightSpy.count(), 0);
    // A click must not move or resize the neighbours either.
    QCOMPARE(left->geometry(), leftPlace);
    QCOMPARE(right->geometry(), rightPlace);
    QCOMPARE(caption(control), QStringLiteral("Save "));
}

void TestThreeD::mouseDownAndMoveStayOnTheControl()
{
    auto* button = new SSCommand(QStringLiteral("New"), host.get());
    button->setGeometry(20, 20, 41, 41);
    auto* panel = new SSPanel(QStringLiteral("0"), host.get());
    panel->setGeometry(100, 20, 120, 25);
    button->show();
    panel->show();
    QWindow* window = host->windowHandle();

    QSignalSpy buttonMoves(button, &SSCommand::MouseMove);
    QSignalSpy panelMoves(panel, &SSPanel::MouseMove);
    QSignalSpy downs(button, &SSCommand::MouseDown);

    // Parks the pointer on bare window first, then records the count, so later moves are measured
    // from a known place.
    QTest::mouseMove(window, QPoint(300, 150));
    const int hostMoves = host->moves;
    QTest::mouseMove(window, button->mapTo(host.get(), QPoint(5, 7)));
    QTest::mouseMove(window, button->mapTo(host.get(), QPoint(6, 8)));
    QCOMPARE(buttonMoves.count(), 2);
    // Positions are reported in the control's own coordinates, not the window's: here (6, 8),
    // although the window saw (26, 28).
    QCOMPARE(buttonMoves.last().at(2).toPoint(), QPoint(6, 8));
    QCOMPARE(buttonMoves.last().at(0).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::NoButton));
    QTest::mouseMove(window, panel->mapTo(host.get(), QPoint(10, 10)));
    QCOMPARE(panelMoves.count(), 1);
    QCOMPARE(panelMoves.last().at(2).toPoint(), QPoint(10, 10));
    // Moves over a control must not also reach the window behind it (its hook would overwrite
    // the control's description).
    QCOMPARE(host->moves, hostMoves);

    // MouseDown reports any button pressed, whereas Click is for the left one. The signal carries
    // the button, the modifiers and the local position.
    QTest::mousePress(window, Qt::RightButton, Qt::ShiftModifier, button->mapTo(host.get(), QPoint(3, 4)));
    QCOMPARE(downs.count(), 1);
    QCOMPARE(downs.last().at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(downs.last().at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(downs.last().at(2).toPoint(), QPoint(3, 4));
    QTest::mouseRelease(window, Qt::RightButton, Qt::ShiftModifier, button->mapTo(host.get(), QPoint(3, 4)));

    QSignalSpy clicks(button, &SSCommand::Click);
    QTest::mousePress(window, Qt::LeftButton, {}, centreIn(button));
    // Two, because the earlier right press is in this spy as well.
    QCOMPARE(downs.count(), 2);
    QCOMPARE(clicks.count(), 0); // the click completes on release
    QTest::mouseRelease(window, Qt::LeftButton, {}, centreIn(button));
    QCOMPARE(clicks.count(), 1);
}

void TestThreeD::keyboardClicksFocusedButton()
{
    auto* first = new SSCommand(QStringLiteral("Find"), host.get());
    auto* second = new SSCommand(QStringLiteral("&OK"), host.get());
    first->setGeometry(10, 10, 89, 41);
    second->setGeometry(110, 10, 89, 41);
    first->show();
    second->show();
    host->activateWindow();
    // Keyboard focus is only effective in the active window, so hasFocus() below depends on this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
    first->setFocus();
    QVERIFY(first->hasFocus());

    QSignalSpy clicks(second, &SSCommand::Click);
    // Tab follows creation order here, so it leads from the first button to the second.
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Space);
    QCOMPARE(clicks.count(), 1);
    // Space, Return and keypad Enter must each click the focused button; the spy's count builds up
    // across them.
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(clicks.count(), 2);
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.count(), 3);

    // Focus goes back to the other button, so the next click can only come from the &O mnemonic.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_O, Qt::AltModifier);
    // Polls instead of checking once, since a shortcut's click may arrive from the event loop
    // after keyClick() returns.
    QTRY_COMPARE(clicks.count(), 4);
}

void TestThreeD::looksFollowStyleAndBevel()
{
    auto* button = new SSCommand(QStringLiteral("De-activate clock"), host.get());
    button->setGeometry(10, 10, 145, 57);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    button->SetPicture(QIcon(picture));
    button->show();
    QCOMPARE(button->Picture().isNull(), false);

    QList<QImage> styles;
    for (int style : {0, 2, 4}) {
        button->SetFont3D(style);
        QCOMPARE(button->Font3D(), style);
        styles.append(look(button));
    }
    QVERIFY(styles[0] != styles[1]);
    QVERIFY(styles[0] != styles[2]);
    QVERIFY(styles[1] != styles[2]);
    // Returning to the first style must reproduce its image exactly, so no trace of the styles in
    // between may remain.
    button->SetFont3D(0);
    QCOMPARE(look(button), styles[0]);
    // Sets the pressed look directly, without a mouse press.
    button->setDown(true);
    QVERIFY2(look(button) != styles[0], "a pressed button is drawn sunken");
    button->setDown(false);

    auto* panel = new SSPanel(QStringLiteral("12:05 PM"), host.get());
    panel->setGeometry(10, 80, 241, 25);
    panel->show();
    QCOMPARE(panel->BevelOuter(), 2);
    const QImage atStart = look(panel);
    QList<QImage> bevels;
    // Ends on 2, the starting value, which lets the last image be compared with the one taken
    // before the loop.
    for (int bevel : {0, 1, 2}) {
        panel->SetBevelOuter(bevel);
        QCOMPARE(panel->BevelOuter(), bevel);
        bevels.append(look(panel));
    }
    QVERIFY(bevels[0] != bevels[1]);
    QVERIFY(bevels[0] != bevels[2]);
    QVERIFY(bevels[1] != bevels[2]);
    // Normal, then Raise, gives back the look the panel started with.
    QCOMPARE(bevels[2], atStart);

    // The panel follows the palette, so the main window's grey reaches it.
    QPalette grey = panel->palette();
    grey.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    panel->setPalette(grey);
    // Samples x 120 (241 / 2) one row below the top edge, with the bevel still at 2.
    QCOMPARE(look(panel).pixelColor(panel->width() / 2, 1), QColor(0xC0, 0xC0, 0xC0));
}

void TestThreeD::optionArrayIsExclusive()
{
    auto* frame = new SSFrame(QStringLiteral("Search direction"), host.get());
    frame->setGeometry(10, 10, 200, 150);
    // A local without an owner, so it is destroyed before cleanup() deletes the window.
    SSOptionArray options(QStringLiteral("optDirection"), nullptr);
    for (int i = 0; i < 3; ++i) {
        SSOption* option = options.Add(frame, i);
        // Rows start at y 24, 56 and 88; at 25 high they leave 7 pixels between them, so each
        // centre hits just one option.
        option->setGeometry(32, 24 + 32 * i, 73, 25);
        option->SetCaption(QStringLiteral("Option %1").arg(i));
    }
    // An element outside the frame still belongs to the same array.
    SSOption* outside = options.Add(host.get(), 3);
    outside->setGeometry(250, 20, 80, 25);
    frame->show();
    outside->show();

    QCOMPARE(options.Count(), 4);
    // Adding an index that already exists returns the existing element instead of making a second
    // one.
    QCOMPARE(options.Add(frame, 1), options.At(1));
    // -1 means that no element is selected.
    QCOMPARE(options.Selected(), -1);
    QCOMPARE(options.At(2)->objectName(), QStringLiteral("optDirection"));
    QCOMPARE(options.At(2)->property("index").toInt(), 2);
    QCOMPARE(options.At(2)->Index(), 2);

    QSignalSpy arrayClicks(&options, &SSOptionArray::Click);
    QSignalSpy elementClicks(options.At(2), &SSOption::Click);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, centreIn(options.At(2)));
    QCOMPARE(arrayClicks.count(), 1);
    QCOMPARE(arrayClicks.last().at(0).toInt(), 2);
    QCOMPARE(elementClicks.count(), 1);
    QCOMPARE(options.Selected(), 2);

    // Setting a value from code moves the selection and clears the old element, but does not emit
    // the array's Click.
    options.At(0)->SetValue(true);
    QCOMPARE(options.Selected(), 0);
    QCOMPARE(options.At(2)->Value(), false);
    QCOMPARE(arrayClicks.count(), 1);

    // Qt's own auto-exclusive buttons are exclusive only among siblings, so clearing an option
    // inside the frame from here relies on the array.
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, centreIn(outside));
    QCOMPARE(arrayClicks.last().at(0).toInt(), 3);
    QCOMPARE(options.Selected(), 3);
    QCOMPARE(options.At(0)->Value(), false);

    // Clicking the selected option again reports it and keeps it selected.
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, centreIn(outside));
    // Three mouse clicks so far, on elements 2, 3 and 3; SetValue added none.
    QCOMPARE(arrayClicks.count(), 3);
    QCOMPARE(options.Selected(), 3);

    // The selected element can be cleared from code, leaving none selected, which an exclusive
    // QButtonGroup would not allow.
    outside->SetValue(false);
    QCOMPARE(options.Selected(), -1);
}

void TestThreeD::checkToggles()
{
    auto* check = new SSCheck(QStringLiteral("Match upper / lower case"), host.get());
    check->setGeometry(40, 40, 145, 41);
    check->show();
    QCOMPARE(check->Value(), 0);
    const QImage unchecked = look(check);

    QSignalSpy clicks(check, &SSCheck::Click);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, centreIn(check));
    QCOMPARE(check->Value(), 1);
    QVERIFY(look(check) != unchecked);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, centreIn(check));
    QCOMPARE(check->Value(), 0);
    QCOMPARE(clicks.count(), 2);

    // Changing the value from code emits no Click, so the count checked at the end is still 2.
    check->SetValue(1);
    QCOMPARE(check->Value(), 1);
    check->SetValue(0);
    QCOMPARE(check->Value(), 0);
    check->clearFocus(); // the click gave it the focus rectangle
    QCOMPARE(look(check), unchecked);
    QCOMPARE(clicks.count(), 2);
}

// An empty action means the control offers nothing to trigger, and the test then skips that step.
// The command row expects "OK" from "&OK": the mnemonic marker must not reach the accessible name.
void TestThreeD::accessibleNameAndRole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("action");
    QTest::newRow("command") << "command"
                             << "&OK"
                             << "OK" << int(QAccessible::Button) << QAccessibleActionInterface::pressAction();
    QTest::newRow("panel") << "panel"
                           << "12:05 PM"
                           << "12:05 PM" << int(QAccessible::StaticText) << QString();
    QTest::newRow("frame") << "frame"
                           << "Search direction"
                           << "Search direction" << int(QAccessible::Grouping) << QString();
    QTest::newRow("option") << "option"
                            << "Down"
                            << "Down" << int(QAccessible::RadioButton) << QAccessibleActionInterface::toggleAction();
    QTest::newRow("check") << "check"
                           << "Match upper / lower case"
                           << "Match upper / lower case" << int(QAccessible::CheckBox)
                           << QAccessibleActionInterface::toggleAction();
}

void TestThreeD::accessibleNameAndRole()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, action);

    QWidget* w = makeControl(kind, host.get());
    w->setGeometry(10, 10, 160, 40);
    w->show();
    setCaption(w, QStringLiteral("first"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("first"));
    // The caption changes after the interface was obtained, so the name must be read from the
    // control each time and not kept from the first query.
    setCaption(w, text);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(int(iface->role()), role);
    if (!action.isEmpty()) {
        QVERIFY(iface->actionInterface());
        QVERIFY2(iface->actionInterface()->actionNames().contains(action), qPrintable(action));
        QSignalSpy clicks(w, clickSignal(w));
        // Triggers the control as assistive technology would, and it must emit Click once; the
        // check polls because the click may arrive later from the event loop.
        iface->actionInterface()->doAction(action);
        QTRY_COMPARE(clicks.count(), 1);
    }
}

// Supplies main() with an application object. The .moc include after it is needed because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestThreeD)
#include "tst_threed.moc"
