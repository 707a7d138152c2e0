#include "toolbar/DescriptionLine.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

namespace quillet {

namespace {
struct ButtonDescription {
    int number;
    const char* text;
};

constexpr ButtonDescription kButtons[] = {
    {12, "Create a blank, new Quillet '97 document"},
    {1, "Open a document for viewing (document can be .Txt, .Qlt, .Htm)"},
    {2, "Close the present document"},
    {3, "Save the present document with a new filename"},
    {4, "'Quick - save' the present document with the last used filename"},
    {13, "Send the present document to the printer"},
    {5, "Cut selected text to the clipboard"},
    {6, "Copy selected text to the clipboard"},
    {7, "Paste text from the clipboard and into the present document"},
    {11, "Undo the last change made to the present document"},
    {9, "Run system diagnostics"},
    {10, "Insert the day and date into the present document"},
    {8, "'What's this?' pointer mode"},
    {15, "Show the advanced toolbar"},
    {16, "Change font style to Bold"},
    {17, "Change font style to Italic"},
    {18, "Check present document for spelling errors. MS Word must be present on user's system"},
    {19, "Launch QuilletMail for networks"},
};
} // namespace

const QString DescriptionLine::WelcomeText = QStringLiteral("Welcome to Quillet '97");

DescriptionLine::DescriptionLine(Quillet& window)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("DescriptionLine"));

    for (const ButtonDescription& button : kButtons) {
        SSCommand* control = w.ToolbarButton(button.number);
        const QString text = QString::fromUtf8(button.text);
        // Paste describes itself only when pressed, so a pass over it on the way elsewhere leaves the line alone.
        if (control == w.SSCommand7)
            connect(control, &SSCommand::MouseDown, this, [this, text] { describe(text); });
        else
            connect(control, &SSCommand::MouseMove, this, [this, text] { describe(text); });
    }

    auto panel = [this](SSPanel* control, const QString& text) {
        connect(control, &SSPanel::MouseMove, this, [this, text] { describe(text); });
    };
    panel(w.SSPanel2, QStringLiteral("Time read from internal clock"));
    panel(w.SSPanel3, QStringLiteral("Day and date"));
    panel(w.SSPanel4, QStringLiteral("Word count"));

    describeOnFocus(w.Combo1, QStringLiteral("Font size"));
    describeOnFocus(w.Combo2, QStringLiteral("Toolbar status (hidden / shown)"));
    describeOnFocus(w.Combo3, QStringLiteral("File format settings"));
    describeOnFocus(w.Combo4, QStringLiteral("Font style (Bold, Italic, e.t.c.)"));
    describeOnFocus(w.Combo5, QStringLiteral("Background colour"));
    describeOnFocus(w.Combo6, QStringLiteral("Font colour"));

    describeOnMouseMove(w.Label6, QStringLiteral("Font name"));
    describeOnMouseMove(w.client(), WelcomeText);
    // The text box is its frame, its viewport and its scroll bars; the mouse may be over any of them.
    describeOnMouseMove(w.Text1, WelcomeText);
    describeOnMouseMove(w.Text1->viewport(), WelcomeText);
    describeOnMouseMove(w.Text1->verticalScrollBar(), WelcomeText);
    describeOnMouseMove(w.Text1->horizontalScrollBar(), WelcomeText);
}

void DescriptionLine::describe(const QString& text)
{
    w.Panel->SetCaption(text);
}

void DescriptionLine::describeOnFocus(QWidget* control, const QString& text)
{
    m_onFocus.insert(control, text);
    control->installEventFilter(this);
    // An editable box passes its focus on to its text field; either may report it.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        m_onFocus.insert(combo->lineEdit(), text);
        combo->lineEdit()->installEventFilter(this);
    }
}

void DescriptionLine::describeOnMouseMove(QWidget* control, const QString& text)
{
    m_onMouseMove.insert(control, text);
    // Without tracking a widget hears of the mouse only while a button is held.
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

bool DescriptionLine::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto it = m_onFocus.constFind(watched); it != m_onFocus.cend())
            describe(*it);
        break;
    case QEvent::MouseMove:
        if (auto it = m_onMouseMove.constFind(watched); it != m_onMouseMove.cend()) {
            // A move a control left unhandled travels on to the window behind it; only a move
            // over the bare background describes the background.
            if (watched == w.client()) {
                const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                if (w.client()->childAt(at))
                    break;
            }
            describe(*it);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace quillet
