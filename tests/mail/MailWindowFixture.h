// A scripted mail system for the mail windows' tests: what the store holds, what each call
// answers, and a record of the calls made. Header-only, shared by the window tests.
#pragma once

#include "TestSupport.h"

#include "app/Quillet.h"
#include "mail/Form1.h"
#include "mail/MailCommands.h"
#include "mail/system/MailBackend.h"
#include "platform/Beep.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>

namespace quillet::test {

struct MailScript {
    // Sign-on
    bool signOnFails = false;
    bool signOnCancels = false; // the user says Cancel in the logon dialog
    QString signOnError = QStringLiteral("The user cancelled the logon.");
    QList<bool> logonUIs;
    bool signedOn = false;
    // The store
    QVector<MailMessage> inbox; // unread, oldest first
    QMap<QString, QString> bodies;
    QMap<QString, QVector<MailAttachment>> attachments;
    QString fetchError;
    QString loadError;
    QString saveError;
    QString sendError;
    // While set, a send finds no way to send; a sign-on afresh chooses one.
    QString noWayToSend;
    int signOnsAgain = 0;
    bool sendCancels = false; // the user says Cancel in the send dialog
    // Opening renames the message in the store (as marking a Maildir file read does): its key
    // gets this ending.
    QString renameOnLoad;
    int fetches = 0;
    QStringList loaded; // keys, in order
    QStringList saved;  // keys, in order
    QList<OutgoingMail> sent;
    // Runs inside every call, while the call waits, as events do in the real mail system's
    // local event loop.
    std::function<void(const char* call)> duringCall;

    void deliver(const QString& key, const QString& date, const QString& sender, const QString& subject,
                 const QString& body = {}, const QVector<MailAttachment>& files = {})
    {
        MailMessage m;
        m.key = key;
        m.dateReceived = date;
        m.origDisplayName = sender;
        m.subject = subject;
        inbox.append(m);
        bodies[key] = body;
        attachments[key] = files;
    }
    void markRead(const QString& key)
    {
        for (int i = 0; i < inbox.size(); ++i)
            if (inbox[i].key == key)
                inbox.remove(i--);
    }
};

class ScriptedMailBackend final : public MailBackend {
public:
    explicit ScriptedMailBackend(std::shared_ptr<MailScript> script)
        : s(std::move(script))
    {
    }

    MailStatus SignOn(bool showLogonUI, QWidget*) override
    {
        s->logonUIs.append(showLogonUI);
        during("SignOn");
        if (s->signedOn)
            return MailStatus::Ok();
        if (s->signOnCancels)
            return MailStatus::Cancelled(QStringLiteral("The sign-on was cancelled."));
        if (s->signOnFails)
            return MailStatus::Failed(s->signOnError);
        s->signedOn = true;
        return MailStatus::Ok();
    }
    MailStatus SignOnAgain(bool showLogonUI, QWidget*) override
    {
        ++s->signOnsAgain;
        s->logonUIs.append(showLogonUI);
        during("SignOnAgain");
        if (s->signOnCancels)
            return MailStatus::Cancelled(QStringLiteral("The sign-on was cancelled."));
        if (s->signOnFails)
            return MailStatus::Failed(s->signOnError);
        s->signedOn = true;
        s->noWayToSend.clear();
        return MailStatus::Ok();
    }
    bool SignedOn() const override { return s->signedOn; }
    qint64 SessionID() const override { return s->signedOn ? 4711 : 0; }
    MailStatus FetchUnread(QVector<MailMessage>& messages) override
    {
        ++s->fetches;
        during("FetchUnread");
        if (!s->fetchError.isEmpty())
            return MailStatus::Failed(s->fetchError);
        if (!s->signedOn)
            return MailStatus::Failed(QStringLiteral("Nobody has signed on to the mail system."));
        messages = s->inbox;
        return MailStatus::Ok();
    }
    MailStatus LoadMessage(MailMessage& message) override
    {
        during("LoadMessage");
        if (!s->loadError.isEmpty())
            return MailStatus::Failed(s->loadError);
        QString key = message.key;
        if (!s->renameOnLoad.isEmpty() && key.endsWith(s->renameOnLoad))
            key.chop(s->renameOnLoad.size());
        s->loaded.append(key);
        message.noteText = s->bodies.value(key);
        message.attachments = s->attachments.value(key);
        message.loaded = true;
        message.key = key + s->renameOnLoad;
        s->markRead(key);
        return MailStatus::Ok();
    }
    MailStatus SaveAttachments(MailMessage& message) override
    {
        during("SaveAttachments");
        if (!s->saveError.isEmpty())
            return MailStatus::Failed(s->saveError);
        s->saved.append(message.key);
        for (MailAttachment& a : message.attachments)
            a.pathName = QStringLiteral("/cache/quillet/") + message.key + QLatin1Char('/');
        return MailStatus::Ok();
    }
    MailStatus Send(const OutgoingMail& mail, QWidget*) override
    {
        during("Send");
        if (s->sendCancels)
            return MailStatus::Cancelled(QStringLiteral("The message was not sent."));
        if (!s->sendError.isEmpty())
            return MailStatus::Failed(s->sendError);
        if (!s->noWayToSend.isEmpty())
            return MailStatus::NoWayToSend(s->noWayToSend);
        s->sent.append(mail);
        return MailStatus::Ok();
    }

private:
    void during(const char* call)
    {
        if (s->duringCall)
            s->duringCall(call);
    }
    std::shared_ptr<MailScript> s;
};

inline MailCommands& mailOf(Quillet& w)
{
    return *w.findChild<MailCommands*>();
}

// A scripted mail system for one test's editor, and a count of the beeps.
class ScriptedMailSystem {
public:
    ScriptedMailSystem()
        : script(std::make_shared<MailScript>())
    {
        SetBeeper([this] { ++beeps; });
    }
    ~ScriptedMailSystem() { SetBeeper({}); }
    ScriptedMailSystem(const ScriptedMailSystem&) = delete;
    ScriptedMailSystem& operator=(const ScriptedMailSystem&) = delete;

    MailScript* operator->() { return script.get(); }

    // Starts the editor as a user does, with this mail system behind its mail windows.
    std::unique_ptr<Quillet> startEditor()
    {
        std::unique_ptr<Quillet> w = test::startEditor();
        installIn(*w);
        return w;
    }
    void installIn(Quillet& w) { mailOf(w).Mail().SetBackend(std::make_unique<ScriptedMailBackend>(script)); }

    std::shared_ptr<MailScript> script;
    int beeps = 0;
};

// Opens the mail window as a user does: Networking > QuilletMail system.
inline Form1& openMail(Quillet& w)
{
    w.mnuNetQMail->trigger();
    QCoreApplication::processEvents();
    return *mailOf(w).LoadedForm1();
}

// Opens the mail window as a user does, on the given mail system (a real one, for the tests
// of the real stores); null when the window did not load.
inline Form1* openMailOn(Quillet& w, std::unique_ptr<MailBackend> backend)
{
    mailOf(w).Mail().SetBackend(std::move(backend));
    w.mnuNetQMail->trigger();
    QCoreApplication::processEvents();
    return mailOf(w).LoadedForm1();
}

// Three unread messages, oldest first.
inline void deliverThree(MailScript& s)
{
    s.deliver(QStringLiteral("m1"), QStringLiteral("2026/12/18 09:01:02"), QStringLiteral("Ann Archer"),
              QStringLiteral("Minutes"), QStringLiteral("First body"));
    s.deliver(QStringLiteral("m2"), QStringLiteral("2026/12/19 10:11:12"), QStringLiteral("Bob Baker"),
              QStringLiteral("Budget"), QStringLiteral("Second body"));
    s.deliver(QStringLiteral("m3"), QStringLiteral("2026/12/20 23:59:58"), QStringLiteral("Cy Carter"),
              QStringLiteral("Party"), QStringLiteral("Third body"));
}

} // namespace quillet::test
