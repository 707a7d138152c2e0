#include "mail/system/MailBackend.h"

#include "mail/system/MailContext.h"
#include "mail/system/MailMime.h"
#include "mail/system/MailQuestions.h"
#include "mail/system/MailStore.h"
#include "mail/system/MailTransport.h"
#include "mail/system/MailWorker.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

const QString kEnding = QStringLiteral("The mail work was stopped because the program is ending.");

// The store lives in an object shared with the worker, so a job still running when the
// program ends never touches freed memory.
struct Stores {
    std::unique_ptr<MailStore> store;
};

// Writes bytes to a new file (never following or replacing anything), readable by the user only.
bool writePrivateFile(const QString& path, const std::string& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (!WriteAll(fd, QByteArrayView(bytes.data(), qsizetype(bytes.size())))) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    if (::close(fd) != 0) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

class RealMailBackend final : public MailBackend {
    using Parts = std::vector<mailmime::AttachmentPart>;

public:
    explicit RealMailBackend(std::shared_ptr<MailContext> context)
        : m_context(context ? std::move(context) : std::make_shared<MailContext>())
        , m_stores(std::make_shared<Stores>())
    {
        mailmime::InitVmime();
        m_context->abandoned = m_worker.Abandoned();
    }

    MailStatus SignOn(bool showLogonUI, QWidget* dialogParent) override
    {
        if (m_signedOn)
            return MailStatus::Ok();
        return signOn(showLogonUI, dialogParent);
    }

    MailStatus SignOnAgain(bool showLogonUI, QWidget* dialogParent) override
    {
        return signOn(showLogonUI, dialogParent);
    }

    bool SignedOn() const override { return m_signedOn; }
    qint64 SessionID() const override { return m_signedOn ? m_sessionId : 0; }

    MailStatus FetchUnread(QVector<MailMessage>& messages) override
    {
        if (!m_signedOn)
            return notSignedOn();
        auto stores = m_stores;
        struct Fetched {
            QVector<MailMessage> messages;
            MailStatus status;
        } result;
        if (!runFor(result, [stores](Fetched& r) { r.status = stores->store->FetchUnread(r.messages); }))
            return MailStatus::Failed(kEnding);
        if (result.status)
            messages = std::move(result.messages);
        return result.status;
    }

    MailStatus LoadMessage(MailMessage& message) override
    {
        if (!m_signedOn)
            return notSignedOn();
        auto stores = m_stores;
        struct Loaded {
            QString key;
            std::string raw;
            mailmime::ParsedMessage parsed;
            MailStatus status;
        } result;
        const QString start = message.key;
        if (!runFor(result, [stores, start](Loaded& r) {
                r.key = start;
                r.status = stores->store->ReadMessage(r.key, r.raw);
                if (!r.status)
                    return;
                // Parsed once with the attachments' contents: parsing a large message is what
                // costs, and showing the attachment list then needs no second pass.
                r.parsed = mailmime::ParseMessage(r.raw, true);
                // Freed here: handing a large message's memory back takes the UI thread a while.
                std::string().swap(r.raw);
                if (!r.parsed.error.isEmpty()) {
                    r.status = MailStatus::Failed(r.parsed.error); // not shown, so it stays unread
                    return;
                }
                // A message shown stays shown if marking it read fails.
                stores->store->MarkRead(r.key);
            }))
            return MailStatus::Failed(kEnding);
        if (!result.status)
            return result.status;
        const QString& key = result.key;
        // The body goes to the message alone; only the attachments are kept here, for saving.
        message.key = key;
        message.noteText = std::move(result.parsed.noteText);
        message.attachments.clear();
        for (const mailmime::AttachmentPart& a : result.parsed.attachments) {
            MailAttachment att;
            att.type = kAttachmentData;
            att.name = a.name;
            message.attachments.append(att);
        }
        message.loaded = true;
        remember(key, std::move(result.parsed.attachments));
        return MailStatus::Ok();
    }

    MailStatus SaveAttachments(MailMessage& message) override
    {
        if (!m_signedOn)
            return notSignedOn();
        if (!message.loaded) {
            if (MailStatus s = LoadMessage(message); !s)
                return s;
        }
        if (message.attachments.isEmpty())
            return MailStatus::Ok();
        if (auto it = m_saved.constFind(message.key);
            it != m_saved.constEnd() && it->size() == message.attachments.size()) {
            bool allThere = true;
            for (const QString& path : *it)
                allThere = allThere && QFileInfo::exists(path);
            if (allThere) {
                for (int i = 0; i < it->size(); ++i)
                    message.attachments[i].pathName = it->at(i);
                return MailStatus::Ok();
            }
        }
        if (!ensureFolder())
            return MailStatus::Failed(QStringLiteral("No private folder for attachments could be made in %1.")
                                          .arg(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
        std::shared_ptr<const Parts> cached = m_parsed.value(message.key);
        auto stores = m_stores;
        const QString key = message.key;
        const QString folder = m_folder->path();
        struct Saved {
            QStringList paths;
            MailStatus status;
        } result;
        const QStringList existing = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (!runFor(result, [stores, cached, key, folder, existing](Saved& r) {
                mailmime::AttachmentNamer names(existing);
                std::shared_ptr<const Parts> parts = cached;
                if (!parts) {
                    std::string bytes;
                    QString k = key;
                    r.status = stores->store->ReadMessage(k, bytes);
                    if (!r.status)
                        return;
                    mailmime::ParsedMessage parsed = mailmime::ParseMessage(bytes, true);
                    if (!parsed.error.isEmpty()) {
                        r.status = MailStatus::Failed(parsed.error);
                        return;
                    }
                    parts = std::make_shared<const Parts>(std::move(parsed.attachments));
                }
                for (const mailmime::AttachmentPart& a : *parts) {
                    const QString path =
                        folder + QLatin1Char('/') + names.Next(mailmime::SafeFileName(a.name, a.isMessage));
                    if (!writePrivateFile(path, a.data)) {
                        r.status =
                            MailStatus::Failed(QStringLiteral("The attachment %1 could not be saved.").arg(a.name));
                        return;
                    }
                    r.paths.append(path);
                }
            }))
            return MailStatus::Failed(kEnding);
        if (!result.status)
            return result.status;
        const QStringList& paths = result.paths;
        if (paths.size() != message.attachments.size())
            return MailStatus::Failed(QStringLiteral("The message changed while its attachments were saved."));
        for (int i = 0; i < paths.size(); ++i)
            message.attachments[i].pathName = paths.at(i);
        m_saved.insert(message.key, paths);
        return MailStatus::Ok();
    }

    MailStatus Send(const OutgoingMail& mail, QWidget* dialogParent) override
    {
        if (!m_signedOn) {
            if (MailStatus s = SignOn(true, dialogParent); !s)
                return s;
        }
        const MailAccount account = m_context->Account();
        if (MailStatus s = m_transport->Check(); !s)
            return s;
        std::optional<SendAnswer> answer = m_context->questions->AskSend(mail, dialogParent);
        if (!answer)
            return MailStatus::Cancelled(QStringLiteral("The message was not sent."));
        QString error;
        if (!CheckRecipients(*answer, error))
            return MailStatus::Failed(error);
        mailmime::Outgoing out;
        out.fromName = account.yourName;
        out.fromAddress = account.yourAddress;
        QStringList bcc, bccNames;
        mailmime::ParseAddressList(answer->to, out.to, out.toNames, error);
        mailmime::ParseAddressList(answer->cc, out.cc, out.ccNames, error);
        mailmime::ParseAddressList(answer->bcc, bcc, bccNames, error);
        out.subject = answer->subject;
        out.body = answer->body;
        auto transport = m_transport;
        MailStatus status;
        const bool finished =
            runFor(status, [transport, out, bcc](MailStatus& status) { status = transport->Send(out, bcc); });
        if (!finished)
            return MailStatus::Failed(kEnding);
        return status;
    }

    void EndAtOnce() override
    {
        // A job saving attachments gives up before the folder goes.
        m_worker.Abandoned()->store(true);
        m_folder.reset();
    }

private:
    // Signs on with the saved account, or with what the logon dialog gives. Signed on already,
    // what is chosen replaces the session's account for the rest of the run; a sign-on to
    // another store that fails leaves the session as it was.
    MailStatus signOn(bool showLogonUI, QWidget* dialogParent)
    {
        MailAccount account = MailAccount::Load();
        QString imapPassword, smtpPassword;
        if (showLogonUI) {
            std::optional<LogonAnswer> answer = m_context->questions->AskLogon(account, dialogParent);
            if (!answer)
                return MailStatus::Cancelled(QStringLiteral("The sign-on to the mail system was cancelled."));
            answer->account.pinned = account.pinned;
            account = answer->account;
            imapPassword = answer->imapPassword;
            smtpPassword = answer->smtpPassword;
            // The account is kept for next time even when this sign-on fails; no password is.
            account.Save();
        }
        MailAccount running;
        QString runningImapPassword, runningSmtpPassword;
        {
            std::lock_guard<std::mutex> lock(m_context->mutex);
            running = m_context->account;
            runningImapPassword = m_context->imapPassword;
            runningSmtpPassword = m_context->smtpPassword;
        }
        if (m_signedOn) {
            // Passwords are never shown again: a box left empty keeps the one given this run
            // for the same server.
            if (imapPassword.isEmpty() && sameServer(account.imap, running.imap))
                imapPassword = runningImapPassword;
            if (smtpPassword.isEmpty() && sameServer(account.smtp, running.smtp))
                smtpPassword = runningSmtpPassword;
            account.pinned.insert(running.pinned);
        }
        {
            std::lock_guard<std::mutex> lock(m_context->mutex);
            m_context->account = account;
            m_context->imapPassword = imapPassword;
            m_context->smtpPassword = smtpPassword;
        }
        // The same store goes on as it is, with the messages already fetched from it.
        if (m_signedOn && sameStore(account, running)) {
            m_transport = MakeMailTransport(account, m_context);
            return MailStatus::Ok();
        }
        auto stores = std::make_shared<Stores>();
        auto previous = m_stores;
        auto context = m_context;
        MailStatus status;
        const bool finished = runFor(status, [stores, previous, context, account](MailStatus& status) {
            stores->store = MakeMailStore(account, context);
            status = stores->store->SignOn();
            // Connections are closed on the worker, where they were made.
            if (status)
                previous->store.reset();
            else
                stores->store.reset();
        });
        if (!finished)
            return MailStatus::Failed(kEnding);
        if (!status) {
            if (m_signedOn) {
                std::lock_guard<std::mutex> lock(m_context->mutex);
                m_context->account = running;
                m_context->imapPassword = runningImapPassword;
                m_context->smtpPassword = runningSmtpPassword;
            }
            return status;
        }
        m_stores = stores;
        m_transport = MakeMailTransport(account, m_context);
        // Keys name messages of one store only.
        m_parsed.clear();
        m_parsedOrder.clear();
        m_saved.clear();
        m_signedOn = true;
        m_sessionId = 1 + QRandomGenerator::global()->bounded(0x7ffffffe);
        return MailStatus::Ok();
    }

    static bool sameServer(const MailServer& a, const MailServer& b)
    {
        return a.host == b.host && a.port == b.port && a.security == b.security && a.userName == b.userName;
    }

    static bool sameStore(const MailAccount& a, const MailAccount& b)
    {
        return a.useImap == b.useImap && (a.useImap ? sameServer(a.imap, b.imap) : a.maildirPath == b.maildirPath);
    }

    // Runs fn(result) on the worker. The result lives in a box the job shares, so a job left
    // running when the program ends never writes into a caller's stack.
    template <typename T, typename Fn> bool runFor(T& result, Fn fn)
    {
        auto box = std::make_shared<T>();
        if (!m_worker.Run([box, fn]() mutable { fn(*box); }))
            return false;
        result = std::move(*box);
        return true;
    }

    static MailStatus notSignedOn()
    {
        return MailStatus::Failed(QStringLiteral("Nobody has signed on to the mail system."));
    }

    bool ensureFolder()
    {
        if (m_folder && m_folder->isValid() && QFileInfo(m_folder->path()).isDir())
            return true;
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty() || !QDir().mkpath(base))
            return false;
        removeLeftovers(base);
        m_folder = std::make_unique<QTemporaryDir>(
            base + QStringLiteral("/QuilletMail-attachments-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
        if (!m_folder->isValid()) {
            m_folder.reset();
            return false;
        }
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return true;
    }

    // A run that did not end normally leaves its folder behind; the folder names the process,
    // so one whose process is gone is removed (another running Quillet keeps its own).
    static void removeLeftovers(const QString& base)
    {
        const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (baseFd < 0)
            return;
        const QStringList names = QDir(base).entryList({QStringLiteral("QuilletMail-attachments-*")}, QDir::Dirs);
        for (const QString& name : names) {
            bool ok = false;
            const qint64 pid = name.section(QLatin1Char('-'), 2, 2).toLongLong(&ok);
            if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
                continue;
            if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                removeLeftover(baseFd, QFile::encodeName(name));
        }
        ::close(baseFd);
    }

    // Empties and removes one leftover folder, by names relative to open folders so that
    // nothing is ever reached through a link: only a real folder this user owns, and only the
    // files directly inside it (the program never makes folders in it).
    static void removeLeftover(int baseFd, const QByteArray& name)
    {
        const int fd = ::openat(baseFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* e = ::readdir(dir)) {
            struct stat entry;
            if (::fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(entry.st_mode))
                ::unlinkat(fd, e->d_name, 0);
        }
        ::closedir(dir);
        ::unlinkat(baseFd, name.constData(), AT_REMOVEDIR);
    }

    // Keeps the attachments of the last few messages opened, so saving them needs no second
    // read. A message without attachments has nothing to save and takes no place.
    void remember(const QString& key, Parts&& parts)
    {
        if (parts.empty())
            return;
        m_parsed.insert(key, std::make_shared<const Parts>(std::move(parts)));
        m_parsedOrder.push_back(key);
        while (m_parsedOrder.size() > 4) {
            m_parsed.remove(m_parsedOrder.front());
            m_parsedOrder.pop_front();
        }
    }

    MailWorker m_worker;
    std::shared_ptr<MailContext> m_context;
    std::shared_ptr<Stores> m_stores;
    std::shared_ptr<MailTransport> m_transport; // chosen with the store, at each sign-on
    bool m_signedOn = false;
    qint64 m_sessionId = 0;
    std::unique_ptr<QTemporaryDir> m_folder; // removed with everything in it when the program ends
    // By store key: the decoded attachments of the last few messages opened (their bodies
    // are the message set's), and the files each message's attachments were saved to.
    QHash<QString, std::shared_ptr<const Parts>> m_parsed;
    std::deque<QString> m_parsedOrder;
    QHash<QString, QStringList> m_saved;
};

} // namespace

std::unique_ptr<MailBackend> MakeRealMailBackend(std::shared_ptr<MailContext> context)
{
    return std::make_unique<RealMailBackend>(std::move(context));
}

} // namespace quillet
