#pragma once

#include "mail/system/MailTypes.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class QWidget;

namespace quillet {

class MailBackend;
class MailSystem;

// The messages control: the fetched set of unread messages with a current message, and the
// compose buffer (message index -1) for sending.
//
// It is the mail windows' only way to the mail system's messages, and it owns the one message
// set they show: every message of the last fetch, in the store's order, by index and by the
// store's key, with its body and attachment list once opened. Nobody else keeps a copy. The
// list window (Form1) fills its rows through the current message and keeps only their keys;
// it and the viewer (Form2) reach a message by its key (Load, SaveAttachments, Find). The mail
// system (MailBackend) keeps only what saving attachments needs without reading the message
// again. The send window's own control holds only its compose buffer.
//
// A window that goes on showing messages after a later fetch has left them out (the grid's
// rows of its last fill, the viewer's message) names their keys with KeepShown. Such a
// message stays here, found by its key, until no window names it any more (a window names
// others, or is destroyed): whole for the viewer, for the grid its headers only (opening it
// from its row again reads it again). A key stays valid when opening renames the message in
// the store (a Maildir file marked read).
class MAPIMessages : public QObject {
    Q_OBJECT
public:
    MAPIMessages(MailSystem& mail, QWidget* owner);

    qint64 SessionID() const { return m_sessionId; }
    void SetSessionID(qint64 id) { m_sessionId = id; }

    // Action 1 fetches (as Fetch does), 2 sends the compose buffer through the send dialog.
    MailStatus SetAction(int action);
    MailStatus Fetch();

    int MsgCount() const { return int(m_messages.size()); }
    int MsgIndex() const { return m_msgIndex; }
    void SetMsgIndex(int index);

    // The store's key of the current message (empty for the compose buffer).
    QString MsgKey() const;
    QString MsgDateReceived() const;
    QString MsgOrigDisplayName() const;
    QString MsgSubject() const;
    void SetMsgSubject(const QString& subject);
    QString MsgNoteText() const;
    void SetMsgNoteText(const QString& text);

    // Reads the body and attachment list of the message with the store's key, in the set or
    // kept for a window, from the store (and marks it read). Show message calls it for the
    // row's message; Find then has them.
    MailStatus Load(const QString& key);
    // Saves that message's attachments so that their pathName names real files.
    MailStatus SaveAttachments(const QString& key);
    // The index of the fetched message with the store's key, or -1.
    int IndexOfKey(const QString& key) const;
    // The message with the store's key, in the set or kept for a window; null when neither.
    // Valid until the next call on this control.
    const MailMessage* Find(const QString& key) const;

    enum class Keep { Headers, Whole };
    // The messages a window shows, by key: kept after a fetch leaves them out, until the
    // window names others or is destroyed.
    void KeepShown(const QObject* window, const QStringList& keys, Keep what);

    // The fetched set, for tests and benchmarks.
    const QVector<MailMessage>& Messages() const { return m_messages; }

private:
    struct Shown {
        QSet<QString> keys;
        Keep what = Keep::Headers;
    };

    const MailMessage* current() const;
    QString storeKey(const QString& key) const;
    MailStatus callOn(const MailMessage& message, MailStatus (MailBackend::*call)(MailMessage&));
    void putBack(const QString& was, MailMessage&& message);
    void noteRename(const QString& was, const QString& now);
    bool shown(const QString& storeKey, bool* whole) const;
    void keepLeftOut(const QVector<MailMessage>& fetched);
    void forgetUnshown();

    MailSystem& m_mail;
    QWidget* m_owner;
    qint64 m_sessionId = 0;
    QVector<MailMessage> m_messages;
    // Left out by a fetch while a window still shows them, by store key.
    QHash<QString, MailMessage> m_kept;
    // Key a window knows -> the store's key now, for messages that opening renamed.
    QHash<QString, QString> m_renamed;
    QHash<const QObject*, Shown> m_shownBy;
    int m_msgIndex = 0;
    OutgoingMail m_compose;
};

} // namespace quillet
