#include "mail/system/MailBackend.h"

namespace quillet {

namespace {
// The machine's mail system is one per run, as the platform's was.
std::unique_ptr<MailBackend>& backendSlot()
{
    static std::unique_ptr<MailBackend> backend;
    return backend;
}
} // namespace

MailBackend& TheMailBackend()
{
    auto& slot = backendSlot();
    if (!slot)
        slot = MakeRealMailBackend();
    return *slot;
}

void EndMailSystemAtOnce()
{
    if (auto& slot = backendSlot())
        slot->EndAtOnce();
}

void SetMailBackend(std::unique_ptr<MailBackend> backend)
{
    backendSlot() = std::move(backend);
}

} // namespace quillet
