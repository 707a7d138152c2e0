#pragma once

#include <QByteArray>
#include <QStringView>

namespace quillet {

// A WordPerfect 5.1 document holding text: one hard return between lines, tabs as the tab
// function, characters outside ASCII as WordPerfect characters (multinational, typographic
// and math sets), "?" for those WordPerfect 5.1 has no character for.
QByteArray WordPerfectDocument(QStringView text);

} // namespace quillet
