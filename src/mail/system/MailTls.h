#pragma once

#include "mail/system/MailContext.h"

#include <vmime/net/timeoutHandler.hpp>
#include <vmime/security/cert/certificateVerifier.hpp>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace vmime::net {
class socket;
}

namespace quillet {

// The question as the user reads it.
QString CertificateQuestionText(const CertificateQuestion& question);

// Shows the certificate box (on the UI thread); "Cancel" is the default answer.
bool AskTrustCertificate(const CertificateQuestion& question);

// Checks a server's whole chain against the system's certificate store (and the context's
// extra authorities) and the host name the user gave. A failure asks the context's questions
// once; a trusted certificate is pinned for that server.
class MailTimeouts;

class MailCertificateVerifier : public vmime::security::cert::certificateVerifier {
public:
    // The time the user takes to answer is given back to timeouts, when there are any.
    MailCertificateVerifier(std::shared_ptr<MailContext> context, QString host, int port,
                            std::shared_ptr<MailTimeouts> timeouts = nullptr);
    void verify(std::shared_ptr<vmime::security::cert::certificateChain> chain, const vmime::string& hostname) override;

    bool Refused() const { return m_refused; }
    const QString& RefusedReason() const { return m_reason; }

private:
    std::shared_ptr<MailContext> m_context;
    QString m_host;
    int m_port;
    std::shared_ptr<MailTimeouts> m_timeouts;
    bool m_refused = false;
    QString m_reason;
};

// TLS 1.2 or later over plain, checked by verifier; returns the secured socket, handshake done.
std::shared_ptr<vmime::net::socket> SecureSocket(const std::shared_ptr<vmime::net::socket>& plain,
                                                 const std::shared_ptr<MailCertificateVerifier>& verifier);

// A plain connection to host and port within connectMs of silence. A server that cannot be
// reached throws the readable MailError; a timeout goes on as the timeout it is.
std::shared_ptr<vmime::net::socket> ConnectMailSocket(const QString& host, int port, MailTimeouts& timeouts,
                                                      int connectMs);

// Appends what the server sends next to `into`, waiting for at least one byte. An empty read
// means nothing yet (the timeouts end the wait); a server that never stops sending is never
// silent, so the operation's deadline is checked after every read.
void ReceiveMailBytes(vmime::net::socket& socket, const MailTimeouts& timeouts, std::string& into);

// Gives up when the server is silent longer than the limit, when the operation under way has
// run past its deadline (however steadily the server trickles), or at once when the program
// ends.
class MailTimeouts : public vmime::net::timeoutHandlerFactory {
public:
    explicit MailTimeouts(std::shared_ptr<std::atomic<bool>> abandoned);
    std::shared_ptr<vmime::net::timeoutHandler> create() override;
    // The silence limit for what follows (connect, or commands).
    void SetLimit(int ms);
    // Starts an operation that must end within ms, whatever is made again in it.
    void StartOperation(int ms);
    bool DeadlinePassed() const;
    // The length of the operation's deadline, for the message that tells of it.
    int OperationSeconds() const;
    // Time spent waiting for the user, not the server: it counts against neither the silence
    // nor the deadline.
    void Postpone(qint64 ms);

    struct State;

private:
    std::shared_ptr<std::atomic<bool>> m_abandoned;
    std::shared_ptr<State> m_state;
};

} // namespace quillet
