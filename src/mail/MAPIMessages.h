#pragma once

#include "mail/system/MailTypes.h"

#include <QObject>

class QWidget;

namespace quillet {

// The messages control: the fetched set of unread messages with a current message and a
// current attachment, and the compose buffer (message index -1) for sending.
class MAPIMessages : public QObject {
    Q_OBJECT
public:
    explicit MAPIMessages(QWidget* owner);

    qint64 SessionID() const { return m_sessionId; }
    void SetSessionID(qint64 id) { m_sessionId = id; }

    // Action 1 fetches (as Fetch does), 2 sends the compose buffer through the send dialog.
    MailStatus SetAction(int action);
    MailStatus Fetch();

    int MsgCount() const { return int(m_messages.size()); }
    int MsgIndex() const { return m_msgIndex; }
    void SetMsgIndex(int index);

    QString MsgDateReceived() const;
    QString MsgOrigDisplayName() const;
    QString MsgSubject() const;
    void SetMsgSubject(const QString& subject);
    QString MsgNoteText() const;
    void SetMsgNoteText(const QString& text);

    // Reads the current message's body and attachment list from the store (and marks it
    // read). Show message calls it after choosing MsgIndex; the members below need it.
    MailStatus LoadCurrent();
    // Saves the current message's attachments so that AttachmentPathName names real files.
    MailStatus SaveAttachments();
    // The index of the fetched message with the store's key, or -1.
    int IndexOfKey(const QString& key) const;

    int AttachmentCount() const;
    int AttachmentIndex() const { return m_attachmentIndex; }
    void SetAttachmentIndex(int index) { m_attachmentIndex = index; }
    int AttachmentType() const;
    QString AttachmentPathName() const;
    QString AttachmentName() const;

    // The fetched set, for tests and benchmarks.
    const QVector<MailMessage>& Messages() const { return m_messages; }

private:
    const MailMessage* current() const;
    const MailAttachment* currentAttachment() const;
    void putBack(const QString& key, const MailMessage& message);

    QWidget* m_owner;
    qint64 m_sessionId = 0;
    QVector<MailMessage> m_messages;
    int m_msgIndex = 0;
    int m_attachmentIndex = 0;
    OutgoingMail m_compose;
};

} // namespace quillet
