#pragma once

#include "mail/system/MailStore.h"
#include "mail/system/MailTypes.h"

#include <QHash>
#include <QString>

#include <string>

namespace quillet {

// The user's local Maildir, read by our own scanner: unread messages are the files of new/
// and the files of cur/ whose flags lack S (seen) and T (trashed). Listing renames and
// writes nothing and reads only each file's header.
class MaildirStore final : public MailStore {
public:
    explicit MaildirStore(QString root);

    // Succeeds when the folder has both new/ and cur/.
    MailStatus SignOn() override { return Check(); }
    MailStatus Check() const;
    // The unread messages, oldest delivered first. A message's key is "new/NAME" or "cur/NAME".
    MailStatus FetchUnread(QVector<MailMessage>& messages) override;
    // Reads the whole message; finds it again if another program moved it meanwhile (key is
    // updated to where it is now).
    MailStatus ReadMessage(QString& key, std::string& raw) override;
    // Adds the S flag, moving a message of new/ to cur/, with one atomic rename.
    MailStatus MarkRead(QString& key) override;

    // The flags after ":2," of a file name (empty when there are none).
    static QString FlagsOf(const QString& fileName);
    // The unique part of a file name (before the ":" of its info).
    static QString UniqueOf(const QString& fileName);

private:
    QString locate(const QString& key) const;
    QString m_root;
    // What was read of each file listed last time: Maildir files never change their contents
    // (a new flag is a new name), so a check that finds the same names reads no file.
    struct Summary {
        qint64 received;
        QString sender;
        QString subject;
    };
    QHash<QString, Summary> m_seen;
};

} // namespace quillet
