#include "mail/MAPIMessages.h"

#include "mail/system/MailBackend.h"

#include <QWidget>

namespace quillet {

MAPIMessages::MAPIMessages(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
}

MailStatus MAPIMessages::SetAction(int action)
{
    switch (action) {
    case 1:
        return Fetch();
    case 2:
        return TheMailBackend().Send(m_compose, m_owner);
    default:
        return MailStatus::Failed(QStringLiteral("The messages control does not know action %1.").arg(action));
    }
}

MailStatus MAPIMessages::Fetch()
{
    QVector<MailMessage> fetched;
    MailStatus status = TheMailBackend().FetchUnread(fetched);
    if (status)
        m_messages = std::move(fetched);
    return status;
}

void MAPIMessages::SetMsgIndex(int index)
{
    m_msgIndex = index;
    m_attachmentIndex = 0;
}

const MailMessage* MAPIMessages::current() const
{
    if (m_msgIndex < 0 || m_msgIndex >= m_messages.size())
        return nullptr;
    return &m_messages[m_msgIndex];
}

const MailAttachment* MAPIMessages::currentAttachment() const
{
    const MailMessage* m = current();
    if (!m || m_attachmentIndex < 0 || m_attachmentIndex >= m->attachments.size())
        return nullptr;
    return &m->attachments[m_attachmentIndex];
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

// The mail system's calls wait in an event loop, where a timer tick may fetch a new set; the
// work is therefore done on a copy and put back only into a message that is still there.
MailStatus MAPIMessages::LoadCurrent()
{
    if (m_msgIndex < 0 || m_msgIndex >= m_messages.size())
        return MailStatus::Failed(QStringLiteral("There is no such message."));
    if (m_messages[m_msgIndex].loaded)
        return MailStatus::Ok();
    MailMessage copy = m_messages[m_msgIndex];
    const QString key = copy.key;
    MailStatus status = TheMailBackend().LoadMessage(copy);
    if (status)
        putBack(key, copy);
    return status;
}

MailStatus MAPIMessages::SaveAttachments()
{
    if (m_msgIndex < 0 || m_msgIndex >= m_messages.size())
        return MailStatus::Failed(QStringLiteral("There is no such message."));
    MailMessage copy = m_messages[m_msgIndex];
    const QString key = copy.key;
    MailStatus status = TheMailBackend().SaveAttachments(copy);
    if (status)
        putBack(key, copy);
    return status;
}

void MAPIMessages::putBack(const QString& key, const MailMessage& message)
{
    for (MailMessage& m : m_messages) {
        if (m.key == key || m.key == message.key) {
            m = message;
            return;
        }
    }
}

int MAPIMessages::AttachmentCount() const
{
    const MailMessage* m = current();
    return m ? int(m->attachments.size()) : 0;
}

int MAPIMessages::AttachmentType() const
{
    const MailAttachment* a = currentAttachment();
    return a ? a->type : kAttachmentData;
}

QString MAPIMessages::AttachmentPathName() const
{
    const MailAttachment* a = currentAttachment();
    return a ? a->pathName : QString();
}

QString MAPIMessages::AttachmentName() const
{
    const MailAttachment* a = currentAttachment();
    return a ? a->name : QString();
}

int MAPIMessages::IndexOfKey(const QString& key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < m_messages.size(); ++i)
        if (m_messages[i].key == key)
            return i;
    return -1;
}

} // namespace quillet
