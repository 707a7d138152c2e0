/*
 * Makes the mail connections: a plain socket, TLS over it, the check of the server's certificate,
 * and the time limits that end a wait. MailTimeouts makes the handlers for VMime's sockets, and
 * they read one shared State, so a limit, deadline or pause set later reaches sockets already
 * open. During the handshake the verifier tests the chain with GnuTLS, then the pin, then this
 * run's refusals, and asks on the UI thread last. Its refusal is an exception, with the reason
 * kept for DescribeMailFailure.
 */
#include "mail/system/MailTls.h"

#include "mail/system/MailErrors.h"
#include "mail/system/MailWorker.h"

#include <vmime/net/tls/TLSProperties.hpp>
#include <vmime/net/tls/TLSSession.hpp>
#include <vmime/net/tls/TLSSocket.hpp>
#include <vmime/platform.hpp>
#include <vmime/security/cert/X509Certificate.hpp>
#include <vmime/security/cert/certificateChain.hpp>
#include <vmime/security/cert/certificateNotTrustedException.hpp>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <algorithm>
#include <mutex>

namespace quillet {

namespace {

// Adds a phrase for each of these status bits that is set, so a certificate of an unknown signer
// that has also run out gets both, joined by "; ". The phrases have no capital and no full stop
// because the callers set them inside a sentence.
QString reasonText(unsigned status)
{
    QStringList why;
    if (status & GNUTLS_CERT_SIGNER_NOT_FOUND)
        why << QStringLiteral("it is not signed by a certificate authority this computer trusts");
    if (status & GNUTLS_CERT_SIGNATURE_FAILURE)
        why << QStringLiteral("its signature is not valid");
    if (status & GNUTLS_CERT_UNEXPECTED_OWNER)
        why << QStringLiteral("it was issued for another host name");
    if (status & GNUTLS_CERT_EXPIRED)
        why << QStringLiteral("it has expired");
    if (status & GNUTLS_CERT_NOT_ACTIVATED)
        why << QStringLiteral("it is not valid yet");
    if (status & GNUTLS_CERT_REVOKED)
        why << QStringLiteral("it has been revoked");
    if (status & GNUTLS_CERT_INSECURE_ALGORITHM)
        why << QStringLiteral("it uses an insecure algorithm");
    if (status & GNUTLS_CERT_PURPOSE_MISMATCH)
        why << QStringLiteral("it is not meant for a server");
    // GNUTLS_CERT_INVALID alone names no cause, and the sentence must not end empty.
    if (why.isEmpty())
        why << QStringLiteral("it could not be verified");
    return why.join(QStringLiteral("; "));
}

// SHA-256 gives 32 bytes, so 64 hex digits and, with 31 colons, 95 characters. Pins are saved and
// compared in just this form; another case or separator would no longer match those already
// stored.
QString fingerprintOf(const QByteArray& der)
{
    const QByteArray hex = QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toUpper();
    QString out;
    for (int i = 0; i < hex.size(); i += 2) {
        if (i)
            out += QLatin1Char(':');
        out += QLatin1String(hex.mid(i, 2));
    }
    return out;
}

// Verifies the DER certificates (leaf first) for host; 0 when all is well.
unsigned verifyChain(const std::vector<QByteArray>& ders, const QString& host, const QString& extra)
{
    gnutls_x509_trust_list_t list;
    if (gnutls_x509_trust_list_init(&list, 0) < 0)
        return GNUTLS_CERT_INVALID;
    gnutls_x509_trust_list_add_system_trust(list, 0, 0);
    if (!extra.isEmpty())
        gnutls_x509_trust_list_add_trust_file(list, QFile::encodeName(extra).constData(), nullptr, GNUTLS_X509_FMT_PEM,
                                              0, 0);
    std::vector<gnutls_x509_crt_t> certs;
    // Starts as a failure, so an empty chain or a certificate that cannot be read does not come
    // back as 0.
    unsigned status = GNUTLS_CERT_INVALID;
    bool ok = !ders.empty();
    for (const QByteArray& der : ders) {
        gnutls_x509_crt_t crt;
        if (gnutls_x509_crt_init(&crt) < 0) {
            ok = false;
            break;
        }
        gnutls_datum_t datum{reinterpret_cast<unsigned char*>(const_cast<char*>(der.constData())),
                             static_cast<unsigned>(der.size())};
        if (gnutls_x509_crt_import(crt, &datum, GNUTLS_X509_FMT_DER) < 0) {
            // Not yet in certs, so the loop at the end would not free it.
            gnutls_x509_crt_deinit(crt);
            ok = false;
            break;
        }
        certs.push_back(crt);
    }
    if (ok) {
        const QByteArray hostBytes = host.toUtf8();
        gnutls_typed_vdata_st data[2];
        data[0].type = GNUTLS_DT_DNS_HOSTNAME;
        data[0].data = reinterpret_cast<unsigned char*>(const_cast<char*>(hostBytes.constData()));
        // Size 0 means the text ends at its NUL; hostBytes has to live until the verify call
        // returns.
        data[0].size = 0;
        data[1].type = GNUTLS_DT_KEY_PURPOSE_OID;
        data[1].data = reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_SERVER));
        data[1].size = 0;
        if (gnutls_x509_trust_list_verify_crt2(list, certs.data(), unsigned(certs.size()), data, 2, 0, &status,
                                               nullptr) < 0)
            status |= GNUTLS_CERT_INVALID;
    }
    for (gnutls_x509_crt_t c : certs)
        gnutls_x509_crt_deinit(c);
    gnutls_x509_trust_list_deinit(list, 1);
    return status;
}

// Steady time, so setting the computer's clock neither ends a wait nor prolongs it.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct MailTimeouts::State {
    std::atomic<int> limitMs{10000};
    // Kept for the message only; the deadline does the limiting.
    std::atomic<int> operationMs{0};
    std::atomic<qint64> deadline{0}; // steady milliseconds; 0 = none
    std::atomic<qint64> resumed{0};  // silence counts from here at the earliest
};

namespace {

// Measures the silence on a socket: m_start is the handler's own, while limit, deadline and pause
// come from the shared State. The shared pointers keep State and flag alive if a socket outlasts
// its MailTimeouts.
class Timeout : public vmime::net::timeoutHandler {
public:
    Timeout(std::shared_ptr<std::atomic<bool>> abandoned, std::shared_ptr<MailTimeouts::State> state)
        : m_abandoned(std::move(abandoned))
        , m_state(std::move(state))
        , m_start(nowMs())
    {
    }
    bool isTimeOut() override
    {
        if (m_abandoned->load())
            return true;
        const qint64 now = nowMs();
        const qint64 deadline = m_state->deadline.load();
        // With a limit of 30000, a last byte at 5000 and an answer from the user at 40000, the
        // silence runs out after 70000, not 35000.
        return (deadline && now > deadline) ||
               now - std::max(m_start, m_state->resumed.load()) > m_state->limitMs.load();
    }
    // Any byte from the server ends a silence, never the operation's deadline.
    void resetTimeOut() override { m_start = nowMs(); }
    // False tells VMime to give up, which it does by throwing operation_timed_out.
    bool handleTimeOut() override { return false; }

private:
    std::shared_ptr<std::atomic<bool>> m_abandoned;
    std::shared_ptr<MailTimeouts::State> m_state;
    qint64 m_start;
};

} // namespace

// The last arg call fills in its three texts in one pass, so a percent sign inside one of them is
// not taken for a marker.
QString CertificateQuestionText(const CertificateQuestion& q)
{
    if (!q.trustedBefore.isEmpty())
        return QStringLiteral("The certificate of the mail server %1 (port %2) differs from the one you trusted "
                              "before, and it is not trusted: %3.\n\n"
                              "SHA-256 fingerprint now:\n%4\n\n"
                              "SHA-256 fingerprint trusted before:\n%5\n\n"
                              "Trust it only if you know the server's certificate was replaced; otherwise someone "
                              "may be posing as the server.")
            .arg(q.host)
            .arg(q.port)
            .arg(q.reason, q.fingerprint, q.trustedBefore);
    return QStringLiteral("The certificate of the mail server %1 (port %2) is not trusted: %3.\n\n"
                          "SHA-256 fingerprint:\n%4\n\n"
                          "Trust it only if you know this is the server's own certificate.")
        .arg(q.host)
        .arg(q.port)
        .arg(q.reason, q.fingerprint);
}

bool AskTrustCertificate(const CertificateQuestion& q)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("QuilletMail"), CertificateQuestionText(q),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton* trust = box.addButton(QStringLiteral("Trust this certificate"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    // Escape and closing the window count as Cancel, and so does Enter as the box opens.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == trust;
}

MailCertificateVerifier::MailCertificateVerifier(std::shared_ptr<MailContext> context, QString host, int port,
                                                 std::shared_ptr<MailTimeouts> timeouts)
    : m_context(std::move(context))
    , m_host(std::move(host))
    , m_port(port)
    , m_timeouts(std::move(timeouts))
{
}

void MailCertificateVerifier::verify(std::shared_ptr<vmime::security::cert::certificateChain> chain,
                                     const vmime::string&)
{
    // The name VMime passes may come from a reverse lookup; the user's own host name counts.
    std::vector<QByteArray> ders;
    for (size_t i = 0; chain && i < chain->getCount(); ++i) {
        const vmime::byteArray bytes = chain->getAt(i)->getEncoded();
        ders.emplace_back(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }
    const unsigned status = verifyChain(ders, m_host, m_context->ExtraTrustAnchors());
    if (status == 0)
        return;
    const QString reason = reasonText(status);
    // With no certificate at all there is nothing to show or pin, so the fingerprint stays empty
    // and the connection is refused without a question.
    const QString fingerprint = ders.empty() ? QString() : fingerprintOf(ders.front());
    // The pin's key: Mail.Example.org and port 993 give "mail.example.org:993". A pin holds for
    // one host and port, while a refusal, kept by fingerprint alone, holds for every server in
    // this context.
    const QString server = m_host.toLower() + QLatin1Char(':') + QString::number(m_port);
    QString pinned;
    {
        // The lock must end with this block: the question's callback takes the same mutex on the
        // UI thread while this thread waits.
        std::lock_guard<std::mutex> lock(m_context->mutex);
        pinned = m_context->account.pinned.value(server);
        if (!fingerprint.isEmpty() && pinned == fingerprint)
            return;
        if (fingerprint.isEmpty() || m_context->refusedFingerprints.contains(fingerprint)) {
            m_refused = true;
            m_reason = reason;
            throw vmime::security::cert::certificateNotTrustedException();
        }
    }
    auto answer = std::make_shared<std::atomic<bool>>(false);
    const CertificateQuestion question{m_host, m_port, reason, fingerprint, pinned};
    auto context = m_context;
    const qint64 askedAt = nowMs();
    // Everything is captured by value and nothing through this, so the callback does not lean on
    // this call's stack or on the verifier. The box runs before the lock is taken, so the context
    // stays usable while the user thinks.
    const bool asked = MailWorker::AskOnUiThread(context->abandoned, [answer, question, context, server] {
        const bool trusted = context->questions->AskTrustCertificate(question);
        answer->store(trusted);
        std::lock_guard<std::mutex> lock(context->mutex);
        if (trusted) {
            context->account.pinned.insert(server, question.fingerprint);
            // Loaded afresh so that the pin is the one change written; whatever else the running
            // account holds is not saved with it.
            MailAccount saved = MailAccount::Load();
            saved.pinned.insert(server, question.fingerprint);
            saved.Save();
        } else {
            context->refusedFingerprints.insert(question.fingerprint);
        }
    });
    // Without this, an answer that took 40 seconds would break a silence limit of 30 and use up
    // the operation's time.
    if (m_timeouts)
        m_timeouts->Postpone(nowMs() - askedAt);
    if (asked && answer->load())
        return;
    m_refused = true;
    m_reason = reason;
    throw vmime::security::cert::certificateNotTrustedException();
}

MailTimeouts::MailTimeouts(std::shared_ptr<std::atomic<bool>> abandoned)
    : m_abandoned(std::move(abandoned))
    , m_state(std::make_shared<State>())
{
}

std::shared_ptr<vmime::net::timeoutHandler> MailTimeouts::create()
{
    return std::make_shared<Timeout>(m_abandoned, m_state);
}

void MailTimeouts::SetLimit(int ms)
{
    m_state->limitMs.store(ms);
}

void MailTimeouts::StartOperation(int ms)
{
    m_state->operationMs.store(ms);
    m_state->deadline.store(nowMs() + ms);
}

bool MailTimeouts::DeadlinePassed() const
{
    const qint64 deadline = m_state->deadline.load();
    return deadline && nowMs() > deadline;
}

void MailTimeouts::Postpone(qint64 ms)
{
    // 0 means no deadline is set and must stay 0; otherwise a deadline of 120000 and 15000 of
    // waiting give 135000.
    if (const qint64 deadline = m_state->deadline.load())
        m_state->deadline.store(deadline + ms);
    m_state->resumed.store(nowMs());
}

int MailTimeouts::OperationSeconds() const
{
    // Rounded up, so 1500 ms reads as 2 seconds and not 1.
    return (m_state->operationMs.load() + 999) / 1000;
}

std::shared_ptr<vmime::net::socket> ConnectMailSocket(const QString& host, int port, MailTimeouts& timeouts,
                                                      int connectMs)
{
    // Stays in force after the return; SmtpSession sets the limit for commands once it has read
    // the greeting.
    timeouts.SetLimit(connectMs);
    auto socket = vmime::platform::getHandler()->getSocketFactory()->create(timeouts.create());
    try {
        socket->connect(host.toStdString(), vmime::port_t(port));
    } catch (const vmime::exceptions::operation_timed_out&) {
        // Kept as it is so that DescribeMailFailure can tell a silent server from one that cannot
        // be reached.
        throw;
    } catch (const std::exception&) {
        throw MailError(QStringLiteral("The mail server %1 (port %2) could not be reached.").arg(host).arg(port),
                        MailError::Unreachable);
    }
    return socket;
}

void ReceiveMailBytes(vmime::net::socket& socket, const MailTimeouts& timeouts, std::string& into)
{
    std::string chunk;
    for (;;) {
        socket.receive(chunk);
        if (timeouts.DeadlinePassed())
            throw vmime::exceptions::operation_timed_out();
        if (!chunk.empty()) {
            into += chunk;
            return;
        }
    }
}

std::shared_ptr<vmime::net::socket> SecureSocket(const std::shared_ptr<vmime::net::socket>& plain,
                                                 const std::shared_ptr<MailCertificateVerifier>& verifier)
{
    auto props = std::make_shared<vmime::net::tls::TLSProperties>();
    // GnuTLS's defaults still allow TLS 1.0 and 1.1.
    props->setCipherSuite(std::string("NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2"));
    auto session = vmime::net::tls::TLSSession::create(verifier, props);
    auto secured = session->getSocket(plain);
    // The verifier runs inside this call, so a refused certificate leaves as an exception and no
    // socket is returned.
    secured->handshake();
    return secured;
}

} // namespace quillet
