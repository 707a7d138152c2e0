/*
 * Holds the fetched messages and carries calls on one message to the mail backend. A fetch
 * replaces the set, but first moves messages that some window still shows into m_kept;
 * forgetUnshown later drops them when no window names them. Load and SaveAttachments run on a
 * copy, and putBack stores the result wherever the message then is. Lookups by key go through
 * m_renamed first, so a key a window got earlier still finds a message renamed since.
 */
#include "mail/MAPIMessages.h"

#include "mail/system/MailBackend.h"

#include <QWidget>

namespace quillet {

MAPIMessages::MAPIMessages(MailSystem& mail, QWidget* owner)
    : QObject(owner)
    , m_mail(mail)
    , m_owner(owner)
{
}

MailStatus MAPIMessages::SetAction(int action)
{
    switch (action) {
    case 1:
        return Fetch();
    case 2:
        return m_mail.Backend().Send(m_compose, m_owner);
    default:
        return MailStatus::Failed(QStringLiteral("The messages control does not know action %1.").arg(action));
    }
}

MailStatus MAPIMessages::Fetch()
{
    QVector<MailMessage> fetched;
    // Fetched into a local set, so a failure leaves the old messages and the kept ones as they
    // were.
    MailStatus status = m_mail.Backend().FetchUnread(fetched);
    if (!status)
        return status;
    // Must run before the set is replaced, since it moves messages out of m_messages. The
    // moved-from entries left behind are discarded by the assignment below.
    if (!m_shownBy.isEmpty())
        keepLeftOut(fetched);
    m_messages = std::move(fetched);
    forgetUnshown();
    return status;
}

// The messages of the old set that the new one leaves out go to the kept ones while a window
// shows them; a kept message that is listed again is the set's once more.
void MAPIMessages::keepLeftOut(const QVector<MailMessage>& fetched)
{
    QSet<QString> listed;
    listed.reserve(fetched.size());
    for (const MailMessage& m : fetched)
        listed.insert(m.key);
    for (auto it = m_kept.begin(); it != m_kept.end();)
        it = listed.contains(it.key()) ? m_kept.erase(it) : std::next(it);
    // The map key is a copy of its own, because the message holding the original key is moved in
    // the same call.
    for (MailMessage& m : m_messages)
        if (!m.key.isEmpty() && !listed.contains(m.key) && shown(m.key, nullptr))
            m_kept.emplace(QString(m.key), std::move(m));
}

// Tells whether any window names the key. whole is only ever set to true, so the caller must start
// it at false; the loop goes through every window because a later one may want the message whole.
bool MAPIMessages::shown(const QString& storeKey, bool* whole) const
{
    bool found = false;
    for (const Shown& s : m_shownBy) {
        if (!s.keys.contains(storeKey))
            continue;
        found = true;
        if (whole && s.what == Keep::Whole)
            *whole = true;
    }
    return found;
}

// Drops what no window shows any more, and the bodies of kept messages only the grid shows.
void MAPIMessages::forgetUnshown()
{
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        bool whole = false;
        if (!shown(it.key(), &whole)) {
            it = m_kept.erase(it);
            continue;
        }
        // Clearing loaded along with the body makes the next Load read the message again instead
        // of returning at once with empty text.
        if (!whole && it->loaded) {
            it->loaded = false;
            it->noteText = QString();
            it->attachments = {};
        }
        ++it;
    }
    // A rename is needed only while some window still names the old key.
    for (auto it = m_renamed.begin(); it != m_renamed.end();)
        it = shown(it.key(), nullptr) ? std::next(it) : m_renamed.erase(it);
}

void MAPIMessages::KeepShown(const QObject* window, const QStringList& keys, Keep what)
{
    // Connected once per window: its entry stays in m_shownBy, even with no keys, until the window
    // is destroyed.
    if (!m_shownBy.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] {
            m_shownBy.remove(window);
            forgetUnshown();
        });
    Shown& s = m_shownBy[window];
    s.what = what;
    s.keys.clear();
    s.keys.reserve(keys.size());
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        // Both the window's key and the store's present key are entered. If A was renamed to B,
        // naming A enters A and B: B keeps the message, A keeps the rename entry.
        s.keys.insert(key);
        s.keys.insert(storeKey(key));
    }
    forgetUnshown();
}

void MAPIMessages::SetMsgIndex(int index)
{
    // Taken unchecked: -1 means the compose buffer, and current() returns null for any other index
    // outside the set. A fetch does not reset it, so the index may then point at another message
    // or past the end.
    m_msgIndex = index;
}

const MailMessage* MAPIMessages::current() const
{
    if (m_msgIndex < 0 || m_msgIndex >= m_messages.size())
        return nullptr;
    return &m_messages[m_msgIndex];
}

QString MAPIMessages::MsgKey() const
{
    const MailMessage* m = current();
    return m ? m->key : QString();
}

QString MAPIMessages::MsgDateReceived() const
{
    const MailMessage* m = current();
    return m ? m->dateReceived : QString();
}

QString MAPIMessages::MsgOrigDisplayName() const
{
    const MailMessage* m = current();
    return m ? m->origDisplayName : QString();
}

QString MAPIMessages::MsgSubject() const
{
    if (m_msgIndex == -1)
        return m_compose.subject;
    const MailMessage* m = current();
    return m ? m->subject : QString();
}

void MAPIMessages::SetMsgSubject(const QString& subject)
{
    if (m_msgIndex == -1)
        m_compose.subject = subject;
}

QString MAPIMessages::MsgNoteText() const
{
    if (m_msgIndex == -1)
        return m_compose.noteText;
    const MailMessage* m = current();
    return m ? m->noteText : QString();
}

void MAPIMessages::SetMsgNoteText(const QString& text)
{
    if (m_msgIndex == -1)
        m_compose.noteText = text;
}

MailStatus MAPIMessages::Load(const QString& key)
{
    const MailMessage* m = Find(key);
    if (!m)
        return MailStatus::Failed(QStringLiteral("There is no such message."));
    // An opened message is not read again, so the backend is called just for the first opening or
    // after the body was dropped.
    if (m->loaded)
        return MailStatus::Ok();
    return callOn(*m, &MailBackend::LoadMessage);
}

MailStatus MAPIMessages::SaveAttachments(const QString& key)
{
    const MailMessage* m = Find(key);
    if (!m)
        return MailStatus::Failed(QStringLiteral("There is no such message."));
    return callOn(*m, &MailBackend::SaveAttachments);
}

// The mail system's calls wait in an event loop, where a timer tick may fetch a new set; the
// work is therefore done on a copy and put back only into a message that is still there.
MailStatus MAPIMessages::callOn(const MailMessage& message, MailStatus (MailBackend::*call)(MailMessage&))
{
    // Copied before the call, because message refers into the set or the kept ones and may be gone
    // when the call returns. The old key is saved too, as the call may change the copy's key.
    MailMessage copy = message;
    const QString was = copy.key;
    MailStatus status = (m_mail.Backend().*call)(copy);
    if (status)
        putBack(was, std::move(copy));
    return status;
}

void MAPIMessages::putBack(const QString& was, MailMessage&& message)
{
    // A fetch during the call may already list the message under its new key, so both keys are
    // tried, first in the set and then among the kept ones. If neither has it, the result is
    // dropped though the call still reports success; callers must therefore check Find.
    const QString now = message.key;
    for (MailMessage& m : m_messages) {
        if (m.key == was || m.key == now) {
            m = std::move(message);
            noteRename(was, now);
            return;
        }
    }
    auto it = m_kept.find(was);
    if (it == m_kept.end())
        it = m_kept.find(now);
    if (it == m_kept.end())
        return;
    // Erased and entered anew, because a rename changes the key it is filed under.
    m_kept.erase(it);
    m_kept.emplace(now, std::move(message));
    noteRename(was, now);
}

// Opening may rename a message in the store; the windows go on knowing it by the old key.
void MAPIMessages::noteRename(const QString& was, const QString& now)
{
    if (was == now || was.isEmpty())
        return;
    // Earlier renames are moved on to the newest key, so one lookup is enough. After A to B, a
    // rename of B to C leaves both A and B pointing to C.
    for (QString& target : m_renamed)
        if (target == was)
            target = now;
    m_renamed.insert(was, now);
    for (Shown& s : m_shownBy)
        if (s.keys.contains(was))
            s.keys.insert(now);
}

QString MAPIMessages::storeKey(const QString& key) const
{
    return m_renamed.value(key, key);
}

const MailMessage* MAPIMessages::Find(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    const QString k = storeKey(key);
    for (const MailMessage& m : m_messages)
        if (m.key == k)
            return &m;
    auto it = m_kept.constFind(k);
    return it == m_kept.cend() ? nullptr : &*it;
}

int MAPIMessages::IndexOfKey(const QString& key) const
{
    if (key.isEmpty())
        return -1;
    const QString k = storeKey(key);
    for (int i = 0; i < m_messages.size(); ++i)
        if (m_messages[i].key == k)
            return i;
    return -1;
}

} // namespace quillet
