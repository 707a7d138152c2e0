#pragma once

#include "mail/MailContext.h"

#include <vmime/net/timeoutHandler.hpp>
#include <vmime/security/cert/certificateVerifier.hpp>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace quillet {

// The question asked when a server's certificate does not verify.
struct CertificateQuestion {
    QString host;
    int port = 0;
    QString reason;
    QString fingerprint; // SHA-256 of the server's certificate, hex pairs with colons
};

// Test seam: answers the certificate question in place of a person (true = trust it).
using CertificateResponder = std::function<bool(const CertificateQuestion&)>;
void SetCertificateResponder(CertificateResponder responder);
// Asks on the UI thread; "Cancel" is the default answer.
bool AskTrustCertificate(const CertificateQuestion& question);

// Test seam: certificate authorities (a PEM file) trusted besides the system's store.
void SetExtraTrustAnchors(const QString& pemFile);

// Checks a server's whole chain against the system's certificate store and the host name the
// user gave. A failure asks the user once; a trusted certificate is pinned for that server.
class MailCertificateVerifier : public vmime::security::cert::certificateVerifier {
public:
    MailCertificateVerifier(std::shared_ptr<MailContext> context, QString host, int port);
    void verify(std::shared_ptr<vmime::security::cert::certificateChain> chain, const vmime::string& hostname) override;

    bool Refused() const { return m_refused; }
    const QString& RefusedReason() const { return m_reason; }

private:
    std::shared_ptr<MailContext> m_context;
    QString m_host;
    int m_port;
    bool m_refused = false;
    QString m_reason;
};

// Gives up when the server is silent longer than the limit, or at once when the program ends.
class MailTimeouts : public vmime::net::timeoutHandlerFactory {
public:
    static constexpr int kConnectMs = 10000;
    static constexpr int kCommandMs = 30000;

    explicit MailTimeouts(std::shared_ptr<std::atomic<bool>> abandoned);
    std::shared_ptr<vmime::net::timeoutHandler> create() override;
    // The limit for what follows (connect, or commands).
    void SetLimit(int ms) { m_limitMs->store(ms); }

private:
    std::shared_ptr<std::atomic<bool>> m_abandoned;
    std::shared_ptr<std::atomic<int>> m_limitMs;
};

} // namespace quillet
