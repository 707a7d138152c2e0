/*
 * Holds one process-wide set of limits behind a mutex; readers get a copy, so a later change never
 * alters limits they already took.
 */
#include "mail/system/MailLimits.h"

#include <mutex>

namespace quillet {

namespace {

std::mutex& limitsMutex()
{
    static std::mutex m;
    return m;
}

MailLimits& limitsSlot()
{
    static MailLimits limits;
    return limits;
}

} // namespace

MailLimits CurrentMailLimits()
{
    std::lock_guard<std::mutex> lock(limitsMutex());
    return limitsSlot();
}

void SetMailLimits(const MailLimits& limits)
{
    std::lock_guard<std::mutex> lock(limitsMutex());
    limitsSlot() = limits;
}

} // namespace quillet
