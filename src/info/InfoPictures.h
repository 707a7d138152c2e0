#pragma once

#include <QPixmap>

namespace quillet {

// Pictures of the information windows, drawn in code; each is size x size pixels.
QPixmap ProductPicture(int size);
// An envelope: the mail feature.
QPixmap MailPicture(int size);
// A book with a question mark: help.
QPixmap HelpPicture(int size);

} // namespace quillet
