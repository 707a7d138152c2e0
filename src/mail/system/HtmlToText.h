#pragma once

#include <QString>

namespace quillet::mailmime {

// The text of an HTML part, for a plain-text viewer; nothing external is loaded.
QString HtmlToPlainText(const QString& html);

} // namespace quillet::mailmime
