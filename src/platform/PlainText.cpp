#include "platform/PlainText.h"

namespace quillet {

namespace {
const QString kPlaceholder = QStringLiteral("[*]");
const QString kEscapedPlaceholder = QStringLiteral("[*][*]");
} // namespace

QString PlainWindowTitle(const QString& text)
{
    // "[*]" cannot overlap itself, so doubling every one is undone exactly by halving.
    return QString(text).replace(kPlaceholder, kEscapedPlaceholder);
}

QString FromPlainWindowTitle(const QString& title)
{
    return QString(title).replace(kEscapedPlaceholder, kPlaceholder);
}

QString PlainMenuText(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace quillet
