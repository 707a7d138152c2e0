/*
 * Hides or shows one fixed list of main-window widgets, so both directions cover the same ones;
 * showing does not restore an earlier state but makes every bar visible.
 */
#include "print/Bars.h"

#include "app/Quillet.h"
#include "threed/SSPanel.h"

#include <QComboBox>
#include <QLabel>

#include <array>

namespace quillet {

namespace {

std::array<QWidget*, 12> Bars(Quillet& w)
{
    return {w.Combo1, w.Combo2,   w.Combo3,   w.Combo4,   w.Combo5,   w.Combo6,
            w.Label6, w.SSPanel1, w.SSPanel2, w.SSPanel3, w.SSPanel4, w.Panel};
}

} // namespace

void HideBars(Quillet& window)
{
    for (QWidget* bar : Bars(window))
        bar->setVisible(false);
}

void ShowBars(Quillet& window)
{
    for (QWidget* bar : Bars(window))
        bar->setVisible(true);
}

} // namespace quillet
