/*
 * Sets the text and background colours of the main window's text box. The menu items carry the
 * colour changes; the two boxes compare their current text and trigger the matching item, so both
 * routes run the same code. In Question mode a box shows its explanation instead and changes no
 * colour.
 */
#include "edit/Colours.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "ui/ComboClick.h"
#include "ui/QuestionMode.h"

#include <QAction>
#include <QComboBox>

namespace quillet {

Colours::Colours(Quillet& window)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("Colours"));
    // Each call returns a slot holding its own copy of the colour, since the parameter is gone by
    // the time the item fires.
    const auto fore = [this](quint32 colour) { return [this, colour] { w.Text1->SetForeColor(colour); }; };
    const auto back = [this](quint32 colour) { return [this, colour] { w.Text1->SetBackColor(colour); }; };
    connect(w.mnuViewTxtBlue, &QAction::triggered, this, fore(TextBlue));
    // With red in the lowest byte, 0xFF0 is red 240, green 15, blue 0, whereas BackRed is red 255
    // alone.
    connect(w.mnuViewTxtRed, &QAction::triggered, this, fore(TextRed));
    connect(w.mnuViewTxtGreen, &QAction::triggered, this, fore(TextGreen));
    connect(w.mnuViewBkBlue, &QAction::triggered, this, back(BackBlue));
    connect(w.mnuViewBkRed, &QAction::triggered, this, back(BackRed));
    connect(w.mnuViewBkGreen, &QAction::triggered, this, back(BackGreen));
    connect(w.mnuViewReset, &QAction::triggered, this, &Colours::ResetAll);

    ConnectComboClick(w.Combo5, this, [this] { backgroundBoxClicked(); });
    ConnectComboClick(w.Combo6, this, [this] { textBoxClicked(); });
}

// Resets both colours whichever box asked, as "Reset all" in either one triggers the same menu
// item.
void Colours::ResetAll()
{
    w.Text1->SetForeColor(Black);
    w.Text1->SetBackColor(White);
}

void Colours::backgroundBoxClicked()
{
    if (w.InQuestionMode()) {
        ShowExplanation(QStringLiteral("Use this feature to change the colour of the background."));
        return;
    }
    const QString text = w.Combo5->currentText();
    // The comparison is exact, case included; a text that matches no branch leaves the colours
    // alone.
    if (text == QLatin1String("Background colour blue"))
        w.mnuViewBkBlue->trigger();
    else if (text == QLatin1String("Background colour red"))
        w.mnuViewBkRed->trigger();
    else if (text == QLatin1String("Background colour green"))
        w.mnuViewBkGreen->trigger();
    else if (text == QLatin1String("Reset all"))
        w.mnuViewReset->trigger();
}

void Colours::textBoxClicked()
{
    if (w.InQuestionMode()) {
        ShowExplanation(QStringLiteral("Use this feature to change the text colour."));
        return;
    }
    const QString text = w.Combo6->currentText();
    if (text == QLatin1String("Text colour blue"))
        w.mnuViewTxtBlue->trigger();
    else if (text == QLatin1String("Text colour red"))
        w.mnuViewTxtRed->trigger();
    else if (text == QLatin1String("Text colour green"))
        w.mnuViewTxtGreen->trigger();
    else if (text == QLatin1String("Reset all"))
        w.mnuViewReset->trigger();
}

} // namespace quillet
