#pragma once

// Messages in MIME: read (MimeReader), written (MimeWriter), HTML bodies as text
// (HtmlToText) and attachment names (AttachmentNames), with what they share.
#include "mail/system/AttachmentNames.h"
#include "mail/system/HtmlToText.h"
#include "mail/system/MimeReader.h"
#include "mail/system/MimeWriter.h"

#include <QString>

namespace quillet::mailmime {

// Sets up VMime once per process (platform handler for the posix calls).
void InitVmime();

// Seconds since 1970 as local time "yyyy/MM/dd HH:mm:ss"; empty for none (0 or less).
QString FormatReceived(qint64 secsSinceEpoch);

} // namespace quillet::mailmime
