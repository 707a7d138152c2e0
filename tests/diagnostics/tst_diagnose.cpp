// The diagnostics window: its layout, the texts it makes of a machine's facts, and its
// buttons on a display without a mouse-button setting (offscreen). The swap itself is tested
// on a real X server in tests/e2e/tst_mouseswap.cpp.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "diagnostics/Diagnostics.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "ui/Twips.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

// Lets QTest carry SystemFacts in a data column. The macro has to stand at global scope and before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(quillet::SystemFacts)

using namespace quillet;
using namespace quillet::test;

namespace {

// Dereferences the search result unchecked, so the editor must already have a Diagnostics object
// among its children.
Diagnostics& diagnosticsOf(Quillet& w)
{
    return *w.findChild<Diagnostics*>();
}

// Reads the visible text of the three kinds of control in the layout table. The last cast is not
// checked: a control that is neither a label nor a frame must be an SSCommand.
QString textOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* frame = qobject_cast<const SSFrame*>(control))
        return frame->Caption();
    return qobject_cast<const SSCommand*>(control)->Caption();
}

// Replaces the fields that the fact texts vary on and leaves the rest of typicalFacts() as it is,
// which is where the fixed resolution of 800 x 600 in factTexts() comes from.
SystemFacts factsOf(quint32 version, quint32 processor, int bitsPerPixel, quint64 total, quint64 available)
{
    SystemFacts facts = typicalFacts();
    facts.version = version;
    facts.processorType = processor;
    facts.bitsPerPixel = bitsPerPixel;
    facts.totalPhysicalMemory = total;
    facts.availablePhysicalMemory = available;
    return facts;
}

// Packs the major number into the lowest byte and the minor number into the next one. The shift
// binds tighter than the OR, so version(3, 51) is 3 | 13056 = 13059 and version(4, 0) is just 4.
constexpr quint32 version(quint32 major, quint32 minor)
{
    return major | minor << 8;
}

} // namespace

class tst_Diagnose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_home = std::make_unique<TempHome>(); }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        // Relative to the parent in the column before it, and given in twips that TwipsRect
        // converts for comparison with geometry().
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("Frame1") << "Frame1" << "Diagnose" << TwipsRect(120, 120, 7335, 2535) << "System diagnostics";
        // A child of Frame1, so its top of 240 is 360 from the top of the window (120 + 240),
        // level with Frame4 and Frame6.
        QTest::newRow("Frame2") << "Frame2" << "Frame1" << TwipsRect(120, 240, 2295, 735) << "Processor type";
        // Lies inside the area of Frame1, which spans 120 to 7455 across and 120 to 2655 down, but
        // is its sibling: the parent is the window itself. Frame4, Frame5 and Frame6 are placed
        // the same way, so their positions are not offset by Frame1.
        QTest::newRow("Frame3") << "Frame3" << "Diagnose" << TwipsRect(240, 1200, 2295, 1335) << "Memory (RAM) status";
        QTest::newRow("Frame4") << "Frame4" << "Diagnose" << TwipsRect(2640, 360, 2295, 1215) << "Mouse state";
        QTest::newRow("Frame5") << "Frame5" << "Diagnose" << TwipsRect(2640, 1680, 2295, 855) << "Operating system";
        QTest::newRow("Frame6") << "Frame6" << "Diagnose" << TwipsRect(5040, 360, 2295, 1215) << "Video capabilities";
        QTest::newRow("OK") << "SSCommand1" << "Frame1" << TwipsRect(4920, 1560, 2295, 855) << "OK";
        QTest::newRow("swap button") << "SSCommand2" << "Frame4" << TwipsRect(120, 720, 2055, 375)
                                     << "Swap mouse buttons";
        QTest::newRow("mouse state") << "Swb" << "Frame4" << TwipsRect(120, 360, 2055, 255) << "Mouse state normal";
        // A null string tells layout() to skip the text check, since this text depends on the
        // machine. The rows below that end in QString() do the same; an empty but non-null string
        // would be compared.
        QTest::newRow("processor") << "Label1" << "Frame2" << TwipsRect(120, 360, 2055, 255) << QString();
        QTest::newRow("total memory") << "Label2" << "Frame3" << TwipsRect(120, 240, 2055, 495) << QString();
        QTest::newRow("available memory") << "Label6" << "Frame3" << TwipsRect(120, 720, 2055, 495) << QString();
        QTest::newRow("system") << "Label4" << "Frame5" << TwipsRect(120, 360, 2055, 255) << QString();
        QTest::newRow("resolution") << "Label5" << "Frame6" << TwipsRect(120, 360, 2055, 255) << QString();
        QTest::newRow("colours") << "Label8" << "Frame6" << TwipsRect(120, 720, 2055, 255) << QString();
        // clang-format on
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        auto w = startEditor();
        w->mnuHelpDiagnose->trigger();
        // Returns a pointer because there may be no window loaded, so it is checked before use.
        Diagnose* window = diagnosticsOf(*w).LoadedDiagnose();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("System diagnostics"));
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        // findChild() searches at every depth, so finding the control does not prove where it
        // sits; the direct parent is compared separately.
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), place);
        if (!text.isNull())
            QCOMPARE(textOf(control), text);
    }

    void factTexts_data()
    {
        QTest::addColumn<SystemFacts>("facts");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("processor");
        QTest::addColumn<QString>("colours");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("available");
        // Being 64 bits wide, it makes the products below 64-bit too: 64 * 1024 * mib is
        // 68719476736, which would overflow a 32-bit integer.
        const quint64 mib = 1024 * 1024;
        // clang-format off
        QTest::newRow("4.0, 8 bits, 586, 16 MB")
            << factsOf(version(4, 0), 586, 8, 16 * mib, 5 * mib) << "Microsoft Windows '95" << "CPU: 586"
            << "Colours: 256" << "16777216" << "5242880";
        QTest::newRow("3.51, 16 bits, 486")
            << factsOf(version(3, 51), 486, 16, 32 * mib, 31 * mib) << "Microsoft Windows NT" << "CPU: 486"
            << "Colours: 65536" << "33554432" << "32505856";
        // Has the same major number as the 4.0 row but expects the other system name, so the minor
        // number has to take part in the choice. The memory total of 2147483648 is one more than a
        // signed 32-bit integer holds.
        QTest::newRow("4.10, 24 bits, 64-bit processor, 2 GB")
            << factsOf(version(4, 10), 8664, 24, 2048 * mib, 2047 * mib) << "Microsoft Windows NT" << "CPU: 8664"
            << "Colours: 16777216" << "2147483648" << "2146435072";
        // The colour count and both memory figures exceed 32 bits and must be printed without
        // wrapping or a minus sign.
        QTest::newRow("6.1, 32 bits, 64-bit processor, 64 GB")
            << factsOf(version(6, 1), 8664, 32, 64 * 1024 * mib, 40000 * mib) << "Microsoft Windows NT"
            << "CPU: 8664" << "Colours: 4294967296" << "68719476736" << "41943040000";
        // clang-format on
    }

    void factTexts()
    {
        QFETCH(SystemFacts, facts);
        QFETCH(QString, system);
        QFETCH(QString, processor);
        QFETCH(QString, colours);
        QFETCH(QString, total);
        QFETCH(QString, available);
        auto w = startEditor();
        Diagnose& window = diagnosticsOf(*w).ShowDiagnose();
        // The window is shown first and then given the prepared facts, so the labels checked below
        // hold the row's figures and not those of the machine running the test.
        CollectSystemFacts(window, facts);
        QCOMPARE(window.Label4->text(), system);
        QCOMPARE(window.Label1->text(), processor);
        QCOMPARE(window.Label5->text(), QStringLiteral("Resolution: 800 x 600"));
        QCOMPARE(window.Label8->text(), colours);
        QCOMPARE(window.Label2->text(), QStringLiteral("Total physical memory (bytes): ") + total);
        QCOMPARE(window.Label6->text(), QStringLiteral("Available physical memory (bytes): ") + available);
        QCOMPARE(window.Swb->text(), QStringLiteral("Mouse state normal"));
    }

    // Whatever the face that stands in for MS Sans Serif, the figures can be read whole.
    void longFiguresFitTheirLabels()
    {
        auto w = startEditor();
        Diagnose& window = diagnosticsOf(*w).ShowDiagnose();
        // Two 13-digit memory figures, 1099511627776 and 1099511627775, along with the ten-digit
        // colour count for 32 bits.
        CollectSystemFacts(window, factsOf(version(6, 1), 8664, 32, 1ULL << 40, (1ULL << 40) - 1));
        for (QLabel* label : {window.Label2, window.Label6, window.Label8}) {
            // Lays the text out as wrapped, centred lines within the label's own contents. The
            // returned rectangle grows past the one passed in when a word is too wide or the lines
            // are too many, so containment fails exactly when something would be cut off.
            const QRect needed =
                QFontMetrics(label->font())
                    .boundingRect(label->contentsRect(), Qt::AlignHCenter | Qt::TextWordWrap, label->text());
            QVERIFY2(label->contentsRect().contains(needed), qPrintable(label->objectName()));
        }
    }

    // Opening the window collects the facts of this machine.
    void opensWithThisMachinesFacts()
    {
        auto w = startEditor();
        w->mnuHelpDiagnose->trigger();
        Diagnose* window = diagnosticsOf(*w).LoadedDiagnose();
        QVERIFY(window);
        // A second collection, separate from the one made on opening. The processor type, total
        // memory and colour depth are expected to be equal in both, so they are compared exactly.
        const SystemFacts facts = SystemFacts::Collect();
        QCOMPARE(window->Label1->text(), QStringLiteral("CPU: ") + QString::number(facts.processorType));
        QCOMPARE(window->Label2->text(),
                 QStringLiteral("Total physical memory (bytes): ") + QString::number(facts.totalPhysicalMemory));
        // The 1ULL matters: at a depth of 32 bits, shifting a plain int that far is undefined.
        QCOMPARE(window->Label8->text(), QStringLiteral("Colours: ") + QString::number(1ULL << facts.bitsPerPixel));
        // Free memory can change between the two collections, so just the fixed part of the text
        // is checked.
        QVERIFY(window->Label6->text().startsWith(QStringLiteral("Available physical memory (bytes): ")));
    }

    // Offscreen there is no button mapping to change: the button says so and changes nothing.
    void swapWithoutButtonSetting()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Diagnose& window = diagnosticsOf(*w).ShowDiagnose();
        // Pressed twice because the caption records the state: had the first failed press turned
        // it to "Reset mouse buttons", the second would start from the wrong one. Both presses
        // must give the same message and leave caption and label alone.
        for (int press = 1; press <= 2; ++press) {
            QTest::mouseClick(window.SSCommand2, Qt::LeftButton);
            QCOMPARE(boxes.asked.size(), press);
            QCOMPARE(boxes.asked.last().style, 48);
            QCOMPARE(boxes.asked.last().title, QStringLiteral("Quillet '97"));
            QVERIFY(boxes.asked.last().text.contains(QStringLiteral("cannot be swapped")));
            QCOMPARE(window.SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
            QCOMPARE(window.Swb->text(), QStringLiteral("Mouse state normal"));
        }
    }

    void questionMode()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Diagnose& window = diagnosticsOf(*w).ShowDiagnose();
        // Set after the window is shown, since in this mode commands explain themselves instead of
        // running, as diagButton() shows for the one that opens this window.
        w->SetMousePointer(Quillet::PointerQuestion);
        QTest::mouseClick(window.SSCommand2, Qt::LeftButton);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text,
                 QStringLiteral("This button swaps your mouse buttons (i.e. left acts like right, visa versa."));
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Question mode"));
        QCOMPARE(window.SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
        // Question mode outlasts the explanation; a click does not use it up.
        QCOMPARE(w->MousePointer(), int(Quillet::PointerQuestion));
        // OK hides the window in Question mode too.
        QTest::mouseClick(window.SSCommand1, Qt::LeftButton);
        QVERIFY(window.isHidden());
        // Still one message, so OK acted straight away and did not explain itself.
        QCOMPARE(boxes.asked.size(), 1);
    }

    // The Diag button runs Help > System diagnostics, or explains itself in Question mode.
    void diagButton_data()
    {
        QTest::addColumn<bool>("questionMode");
        QTest::newRow("normal") << false;
        QTest::newRow("Question mode") << true;
    }

    void diagButton()
    {
        QFETCH(bool, questionMode);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        if (questionMode)
            w->SetMousePointer(Quillet::PointerQuestion);
        // Emits the button's signal directly, which tests the handler without depending on where
        // the button is or whether it can be clicked.
        Q_EMIT w->SSCommand9->Click();
        Diagnose* window = diagnosticsOf(*w).LoadedDiagnose();
        // In Question mode the window may be absent or merely hidden. The null test comes first so
        // that isVisible() is never called on a null pointer.
        QCOMPARE(window != nullptr && window->isVisible(), !questionMode);
        // Opening the window asks nothing, while Question mode gives exactly one explanation.
        QCOMPARE(boxes.asked.size(), questionMode ? 1 : 0);
        if (questionMode)
            QCOMPARE(boxes.asked[0].text,
                     QStringLiteral("Click on this icon to view your system's hardware capabilities."));
    }

    // OK only hides: the next showing is the same window with the same figures.
    // The close box discards it: the next showing loads afresh and collects the facts again.
    void okKeepsAndCloseBoxDiscards()
    {
        auto w = startEditor();
        w->mnuHelpDiagnose->trigger();
        // A QPointer turns null when its window is destroyed, which is how the discard is detected
        // further down.
        QPointer<Diagnose> first = diagnosticsOf(*w).LoadedDiagnose();
        // Overwrites the collected figures with made-up ones, such as 1 byte of memory. Finding
        // CPU: 386 after the window is shown again proves that the facts were not collected a
        // second time.
        CollectSystemFacts(*first, factsOf(version(4, 0), 386, 8, 1, 1));
        QTest::mouseClick(first->SSCommand1, Qt::LeftButton);
        QVERIFY(first->isHidden());
        w->mnuHelpDiagnose->trigger();
        // The same address as before: hiding kept the window loaded.
        QCOMPARE(diagnosticsOf(*w).LoadedDiagnose(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(first->Label1->text(), QStringLiteral("CPU: 386"));

        // ShowMouseState() takes the state from the button's caption, so setting the caption is
        // enough to imitate swapped buttons without changing a real setting. "Reset mouse buttons"
        // gives flipped, and "Swap mouse buttons" gives normal.
        first->SSCommand2->SetCaption(QStringLiteral("Reset mouse buttons"));
        ShowMouseState(*first);
        QCOMPARE(first->Swb->text(), QStringLiteral("Mouse state flipped"));
        first->close();
        // The deletion may wait for the event loop, so this keeps processing events until the
        // pointer clears or the time runs out.
        QTRY_VERIFY(first.isNull());
        w->mnuHelpDiagnose->trigger();
        Diagnose* second = diagnosticsOf(*w).LoadedDiagnose();
        QVERIFY(second && second->isVisible());
        // A fresh window is recognised by its contents and not by its address, which the allocator
        // may reuse. The caption, mouse state and processor must all be back to their starting
        // values, with nothing left of the flipped state or the 386.
        QCOMPARE(second->SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
        QCOMPARE(second->Swb->text(), QStringLiteral("Mouse state normal"));
        QCOMPARE(second->Label1->text(),
                 QStringLiteral("CPU: ") + QString::number(SystemFacts::Collect().processorType));
    }

    void colourCount_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("planes");
        // QTest checks the type of each value against its column, so every count has to be given
        // as a quint64.
        QTest::addColumn<quint64>("count");
        QTest::newRow("1 bit") << 1 << 1 << quint64(2);
        QTest::newRow("4 bits") << 4 << 1 << quint64(16);
        // Each plane contributes its own colours: 4 planes of 1 bit make 4 * 2 = 8, not 2 to the
        // power of 4 = 16.
        QTest::newRow("planes times colours per plane") << 1 << 4 << quint64(8);
        QTest::newRow("30 bits") << 30 << 1 << (quint64(1) << 30);
        // 2 to the power of 32 is one more than the largest unsigned 32-bit value, so a 32-bit
        // calculation could not return it.
        QTest::newRow("32 bits, beyond 32-bit integers") << 32 << 1 << quint64(4294967296ULL);
        QTest::newRow("48 bits") << 48 << 1 << (quint64(1) << 48);
    }

    void colourCount()
    {
        QFETCH(int, bits);
        QFETCH(int, planes);
        QFETCH(quint64, count);
        QCOMPARE(ColourCount(bits, planes), count);
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_Diagnose)
#include "tst_diagnose.moc"
