/*
 * Implements the mail backend on top of a Maildir or IMAP store and the two ways of sending. Each
 * operation that needs a session checks m_signedOn first, and Send signs on by itself if
 * necessary. Dialogs are asked for directly, while store access, parsing and sending run as jobs
 * on m_worker, whose results are read once Run returns true; false is reported as the program
 * ending. SignOn chooses the store that later calls use. LoadMessage keeps the raw text of recent
 * messages, from which SaveAttachments writes the files.
 */
#include "mail/MailBackend.h"

#include "mail/ImapStore.h"
#include "mail/MailContext.h"
#include "mail/MailDialogs.h"
#include "mail/MailMime.h"
#include "mail/MailTransport.h"
#include "mail/MailWorker.h"
#include "mail/MaildirStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <deque>

#include <fcntl.h>
#include <unistd.h>

namespace quillet {

namespace {

const QString kEnding = QStringLiteral("The mail work was stopped because the program is ending.");

// The stores live in one object shared with the worker, so a job still running when the
// program ends never touches freed memory.
struct Stores {
    std::unique_ptr<MaildirStore> maildir;
    std::unique_ptr<ImapStore> imap;
};

// Writes bytes to a new file (never following or replacing anything), readable by the user only.
bool writePrivateFile(const QString& path, const std::string& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail if the name already exists, so the caller has to choose an unused
    // one.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped. An
    // interrupted call is repeated; another failure removes the partial file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        done += size_t(n);
    }
    // Some file systems report a failed write only at close, so an error here also means that the
    // file cannot be kept.
    if (::close(fd) != 0) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

class RealMailBackend final : public MailBackend {
public:
    RealMailBackend()
        : m_context(std::make_shared<MailContext>())
        , m_stores(std::make_shared<Stores>())
    {
        mailmime::InitVmime();
        // Shares the worker's flag with the context, through which the senders learn that the
        // program is ending.
        m_context->abandoned = m_worker.Abandoned();
    }

    MailStatus SignOn(bool showLogonUI, QWidget* dialogParent) override
    {
        // A repeated sign-on keeps the current session and its number and shows no dialog.
        if (m_signedOn)
            return MailStatus::Ok();
        MailAccount account = MailAccount::Load();
        // These stay empty when no dialog is shown, since passwords are not stored with the
        // account.
        QString imapPassword, smtpPassword;
        if (showLogonUI) {
            std::optional<LogonAnswer> answer = AskLogon(account, dialogParent);
            if (!answer)
                return MailStatus::Cancelled(QStringLiteral("The sign-on to the mail system was cancelled."));
            // The dialog's account replaces the loaded one, so the pinned certificates are carried
            // over first; otherwise Save() could write the account without them.
            answer->account.pinned = account.pinned;
            account = answer->account;
            imapPassword = answer->imapPassword;
            smtpPassword = answer->smtpPassword;
            // The account is kept for next time even when this sign-on fails; no password is.
            account.Save();
        }
        {
            // Account and passwords change together under the lock, and before the job below
            // starts, because that job hands this context to the IMAP store.
            std::lock_guard<std::mutex> lock(m_context->mutex);
            m_context->account = account;
            m_context->imapPassword = imapPassword;
            m_context->smtpPassword = smtpPassword;
        }
        auto stores = m_stores;
        auto context = m_context;
        MailStatus status;
        const bool finished = m_worker.Run([stores, context, account, &status] {
            // Drops whatever an earlier failed attempt left behind, so only the store chosen now
            // exists.
            stores->imap.reset();
            stores->maildir.reset();
            if (account.useImap) {
                stores->imap = std::make_unique<ImapStore>(context);
                status = stores->imap->SignOn();
            } else {
                stores->maildir = std::make_unique<MaildirStore>(account.maildirPath);
                status = stores->maildir->Check();
            }
        });
        // Checked before status, which holds the job's result only if the job has finished.
        if (!finished)
            return MailStatus::Failed(kEnding);
        if (!status)
            return status;
        m_signedOn = true;
        // bounded() gives 0 to 0x7ffffffd, so the number lies between 1 and 0x7ffffffe. It is
        // never 0, the value SessionID() returns when nobody is signed on.
        m_sessionId = 1 + QRandomGenerator::global()->bounded(0x7ffffffe);
        return MailStatus::Ok();
    }

    bool SignedOn() const override { return m_signedOn; }
    qint64 SessionID() const override { return m_signedOn ? m_sessionId : 0; }

    MailStatus FetchUnread(QVector<MailMessage>& messages) override
    {
        if (!m_signedOn)
            return notSignedOn();
        auto stores = m_stores;
        auto result = std::make_shared<QVector<MailMessage>>();
        MailStatus status;
        if (!m_worker.Run([stores, result, &status] {
                status = stores->imap ? stores->imap->FetchUnread(*result) : stores->maildir->FetchUnread(*result);
            }))
            return MailStatus::Failed(kEnding);
        // The caller's list is left alone unless the fetch succeeded.
        if (status)
            messages = std::move(*result);
        return status;
    }

    MailStatus LoadMessage(MailMessage& message) override
    {
        if (!m_signedOn)
            return notSignedOn();
        auto stores = m_stores;
        // A working copy that the store may update: reading and marking can turn "new/170.a" into
        // "cur/170.a:2,S".
        QString key = message.key;
        auto raw = std::make_shared<std::string>();
        mailmime::ParsedMessage parsed;
        MailStatus status;
        if (!m_worker.Run([stores, raw, &key, &parsed, &status] {
                if (stores->imap) {
                    status = stores->imap->ReadMessage(key, *raw);
                    if (status)
                        stores->imap->MarkRead(key); // a message shown stays shown if marking fails
                } else {
                    // Reading comes first, so a message that could not be read stays unread.
                    // MarkRead then starts from the key that ReadMessage has brought up to date.
                    status = stores->maildir->ReadMessage(key, *raw);
                    if (status)
                        stores->maildir->MarkRead(key);
                }
                if (status)
                    parsed = mailmime::ParseMessage(*raw, false);
            }))
            return MailStatus::Failed(kEnding);
        if (!status)
            return status;
        // The new key must reach the message, since SaveAttachments looks up the raw text and the
        // saved files by it.
        message.key = key;
        message.noteText = parsed.noteText;
        message.attachments.clear();
        // The entries get no path yet; their order matters, because SaveAttachments later assigns
        // paths by position.
        for (const mailmime::AttachmentPart& a : parsed.attachments) {
            MailAttachment att;
            att.type = kAttachmentData;
            att.name = a.name;
            message.attachments.append(att);
        }
        message.loaded = true;
        remember(key, raw);
        return MailStatus::Ok();
    }

    MailStatus SaveAttachments(MailMessage& message) override
    {
        if (!m_signedOn)
            return notSignedOn();
        // Loading on demand also marks the message as read and may change its key, so the key is
        // used only after this point.
        if (!message.loaded) {
            if (MailStatus s = LoadMessage(message); !s)
                return s;
        }
        if (message.attachments.isEmpty())
            return MailStatus::Ok();
        // Files saved earlier are reused if the count matches and each one still exists. If a
        // single file is gone, all of them are written again under unused names.
        if (auto it = m_saved.constFind(message.key);
            it != m_saved.constEnd() && it->size() == message.attachments.size()) {
            bool allThere = true;
            for (const MailAttachment& a : *it)
                allThere = allThere && QFileInfo::exists(a.pathName);
            if (allThere) {
                message.attachments = *it;
                return MailStatus::Ok();
            }
        }
        if (!ensureFolder())
            return MailStatus::Failed(QStringLiteral("No private folder for attachments could be made in %1.")
                                          .arg(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
        // Null when the message is no longer among the few remembered ones; the job then reads it
        // from the store again.
        std::shared_ptr<std::string> raw = m_raw.value(message.key);
        auto stores = m_stores;
        const QString key = message.key;
        const QString folder = m_folder->path();
        // Starts with the names already on disk and grows with each file written, so attachments
        // of different messages, or two with the same name in one message, do not collide.
        QStringList used = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QStringList paths;
        MailStatus status;
        if (!m_worker.Run([stores, raw, key, folder, &used, &paths, &status]() mutable {
                if (!raw) {
                    raw = std::make_shared<std::string>();
                    // A copy, so a key changed by the store does not reach the caller's message.
                    QString k = key;
                    status = stores->imap ? stores->imap->ReadMessage(k, *raw) : stores->maildir->ReadMessage(k, *raw);
                    if (!status)
                        return;
                }
                const mailmime::ParsedMessage parsed = mailmime::ParseMessage(*raw, true);
                for (const mailmime::AttachmentPart& a : parsed.attachments) {
                    const QString safe = mailmime::SafeFileName(a.name, a.isMessage);
                    QString name = safe;
                    const int dot = safe.lastIndexOf(QLatin1Char('.'));
                    // With dot > 0 a leading dot does not start an extension. A second
                    // "report.pdf" becomes "report (2).pdf", a third "report (3).pdf", and a
                    // second ".profile" becomes ".profile (2)".
                    const QString stem = dot > 0 ? safe.left(dot) : safe;
                    const QString ext = dot > 0 ? safe.mid(dot) : QString();
                    for (int n = 2; used.contains(name); ++n)
                        name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
                    used.append(name);
                    const QString path = folder + QLatin1Char('/') + name;
                    if (!writePrivateFile(path, a.data)) {
                        status =
                            MailStatus::Failed(QStringLiteral("The attachment %1 could not be saved.").arg(a.name));
                        return;
                    }
                    paths.append(path);
                }
            }))
            return MailStatus::Failed(kEnding);
        if (!status)
            return status;
        // Paths are matched to attachments by index alone, so differing counts would attach files
        // to the wrong names.
        if (paths.size() != message.attachments.size())
            return MailStatus::Failed(QStringLiteral("The message changed while its attachments were saved."));
        for (int i = 0; i < paths.size(); ++i)
            message.attachments[i].pathName = paths.at(i);
        // Recorded only after every file was written, so a failed attempt is never reused.
        m_saved.insert(message.key, message.attachments);
        return MailStatus::Ok();
    }

    MailStatus Send(const OutgoingMail& mail, QWidget* dialogParent) override
    {
        if (!m_signedOn) {
            // Sending may be the first thing a user does, so the logon dialog is shown here
            // instead of returning an error.
            if (MailStatus s = SignOn(true, dialogParent); !s)
                return s;
        }
        std::optional<SendAnswer> answer = AskSend(mail, dialogParent);
        if (!answer)
            return MailStatus::Cancelled(QStringLiteral("The message was not sent."));
        QString error;
        // Has to come before the ParseAddressList calls below, whose results are not tested.
        if (!CheckRecipients(*answer, error))
            return MailStatus::Failed(error);
        // Read after the sign-on above, which may just have changed the account.
        const MailAccount account = m_context->Account();
        mailmime::Outgoing out;
        out.fromName = account.yourName;
        out.fromAddress = account.yourAddress;
        // Kept apart from out, so BuildMessage never sees the Bcc recipients and cannot write them
        // into the header.
        QStringList bcc, bccNames;
        mailmime::ParseAddressList(answer->to, out.to, out.toNames, error);
        mailmime::ParseAddressList(answer->cc, out.cc, out.ccNames, error);
        mailmime::ParseAddressList(answer->bcc, bcc, bccNames, error);
        out.subject = answer->subject;
        out.body = answer->body;
        // SMTP needs a sender address for its envelope; the sendmail path passes none.
        if (account.useSmtp && out.fromAddress.isEmpty())
            return MailStatus::Failed(QStringLiteral("Enter your own mail address in the logon dialog to send through "
                                                     "an SMTP server."));
        auto context = m_context;
        MailStatus status;
        const bool finished = m_worker.Run([context, account, out, bcc, &status] {
            const std::string message = mailmime::BuildMessage(out);
            if (account.useSmtp) {
                // The Bcc recipients appear only in this delivery list, so the other recipients do
                // not see them in the message.
                status = SendWithSmtp(context, out.fromAddress, out.to + out.cc + bcc, message);
            } else {
                // sendmail -t reads the recipients from the header and drops the Bcc line itself.
                std::string withBcc = message;
                // Inserted at the very front, where it is certain to be part of the header that
                // sendmail reads.
                if (!bcc.isEmpty())
                    withBcc.insert(0, "Bcc: " + bcc.join(QStringLiteral(", ")).toStdString() + "\r\n");
                status = SendWithSendmail(withBcc, context->abandoned);
            }
        });
        if (!finished)
            return MailStatus::Failed(kEnding);
        return status;
    }

private:
    static MailStatus notSignedOn()
    {
        return MailStatus::Failed(QStringLiteral("Nobody has signed on to the mail system."));
    }

    bool ensureFolder()
    {
        // Checks the disk as well as the object, because a cache folder may be cleaned up while
        // the program runs; a new one is then made.
        if (m_folder && m_folder->isValid() && QFileInfo(m_folder->path()).isDir())
            return true;
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty() || !QDir().mkpath(base))
            return false;
        m_folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/QuilletMail-attachments-XXXXXX"));
        if (!m_folder->isValid()) {
            m_folder.reset();
            return false;
        }
        // Leaves access to the owner alone, matching the mode of the files written into it.
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return true;
    }

    // Keeps the last few messages read, so their attachments need no second download.
    void remember(const QString& key, const std::shared_ptr<std::string>& raw)
    {
        m_raw.insert(key, raw);
        m_rawOrder.push_back(key);
        // At most four entries stay in the queue, which bounds the memory held by large messages;
        // the oldest goes first. A job that still uses a text keeps it alive through its own
        // shared pointer.
        while (m_rawOrder.size() > 4) {
            m_raw.remove(m_rawOrder.front());
            m_rawOrder.pop_front();
        }
    }

    MailWorker m_worker;
    std::shared_ptr<MailContext> m_context;
    std::shared_ptr<Stores> m_stores;
    bool m_signedOn = false;
    qint64 m_sessionId = 0;
    std::unique_ptr<QTemporaryDir> m_folder; // removed with everything in it when the program ends
    QHash<QString, std::shared_ptr<std::string>> m_raw;
    std::deque<QString> m_rawOrder;
    // Attachments with their paths, by message key. The files may have vanished since, so
    // SaveAttachments checks them before use.
    QHash<QString, QVector<MailAttachment>> m_saved;
};

} // namespace

std::unique_ptr<MailBackend> MakeRealMailBackend()
{
    return std::make_unique<RealMailBackend>();
}

} // namespace quillet
