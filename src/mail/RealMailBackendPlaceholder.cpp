/*
 * Hands out a stateless mail backend that is never signed on and answers each request with the
 * same failed status, so callers get a message to show rather than a null pointer.
 */
#include "mail/MailBackend.h"

namespace quillet {

namespace {
// Stands until the real stores and transports are built: every call fails plainly.
class NoMailBackend final : public MailBackend {
public:
    MailStatus SignOn(bool, QWidget*) override { return unavailable(); }
    bool SignedOn() const override { return false; }
    qint64 SessionID() const override { return 0; }
    // The reference arguments stay untouched, so a caller's list keeps what it held.
    MailStatus FetchUnread(QVector<MailMessage>&) override { return unavailable(); }
    MailStatus LoadMessage(MailMessage&) override { return unavailable(); }
    MailStatus SaveAttachments(MailMessage&) override { return unavailable(); }
    MailStatus Send(const OutgoingMail&, QWidget*) override { return unavailable(); }

private:
    static MailStatus unavailable() { return MailStatus::Failed(QStringLiteral("No mail system is available.")); }
};
} // namespace

std::unique_ptr<MailBackend> MakeRealMailBackend()
{
    return std::make_unique<NoMailBackend>();
}

} // namespace quillet
