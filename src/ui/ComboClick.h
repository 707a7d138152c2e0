#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QObject;

namespace quillet {

// Connects a box's Click: an entry chosen from its list with the mouse, the arrow keys or
// the open list. Text typed into the edit field chooses nothing, neither by Enter nor by
// leaving the field (a Qt box would take a typed text matching an entry as a choice).
void ConnectComboClick(QComboBox* combo, QObject* context, std::function<void()> click);

// Sets an editable box's text, showing its beginning; a text of the list also becomes the
// current entry, so the arrow keys go on from there.
void SetComboText(QComboBox* combo, const QString& text);

} // namespace quillet
