/*
 * Sounds the system beep unless a function is installed; installing an empty one brings the system
 * beep back.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace quillet {

namespace {
std::function<void()>& beeper()
{
    static std::function<void()> installed;
    return installed;
}
} // namespace

void SetBeeper(std::function<void()> b)
{
    beeper() = std::move(b);
}

void Beep()
{
    if (beeper())
        beeper()();
    else
        QApplication::beep();
}

} // namespace quillet
