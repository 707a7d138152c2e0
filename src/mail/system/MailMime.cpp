/*
 * Registers VMime's posix platform handler and formats receive times. InitVmime may be called
 * repeatedly and from several threads, since the once flag lets the setup run once.
 */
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
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace quillet::mailmime
