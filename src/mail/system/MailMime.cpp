#include "mail/system/MailMime.h"

#include <vmime/platforms/posix/posixHandler.hpp>
#include <vmime/vmime.hpp>

#include <QDateTime>

#include <mutex>

namespace quillet::mailmime {

void InitVmime()
{
    static std::once_flag once;
    std::call_once(once, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });
}

QString FormatReceived(qint64 secsSinceEpoch)
{
    // No mail was sent before 1970: such a time is a store's "no date" (IMAP NIL, a file
    // without a modification time).
    if (secsSinceEpoch <= 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace quillet::mailmime
