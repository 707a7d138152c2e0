/*
 * Sorts a key press into the one action the edit box takes for it, or refuses it. ClassifyKey
 * tests navigation keys first, then keys with a fixed meaning, and last the text the key would
 * type. It reads only the event and keeps no state.
 */
#include "textbox/EditKeys.h"

#include <QKeyEvent>

namespace quillet::textbox {

namespace {

bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyAction ClassifyKey(const QKeyEvent* event)
{
    // Keypad and group-switch flags say where a key came from or which layout is active, so they
    // must not make a key count as modified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // Shift and Ctrl are left for the navigation code to interpret; Alt or Meta with these keys is
    // refused.
    if (IsNavigationKey(event->key()))
        return (mods & ~shiftCtrl) ? KeyAction::Refuse : KeyAction::Navigate;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return (mods == Qt::NoModifier || mods == Qt::ShiftModifier) ? KeyAction::Edit : KeyAction::Refuse;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier)
            return KeyAction::Edit;
        return mods == Qt::ShiftModifier ? KeyAction::Cut : KeyAction::Refuse;
    case Qt::Key_Insert:
        if (mods == Qt::ControlModifier)
            return KeyAction::Copy;
        return mods == Qt::ShiftModifier ? KeyAction::Paste : KeyAction::Refuse;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (mods & ~shiftCtrl) ? KeyAction::Refuse : KeyAction::Enter;
    case Qt::Key_Tab:
        return mods == Qt::NoModifier ? KeyAction::Edit : KeyAction::Refuse;
    case Qt::Key_Z:
        if (mods == Qt::ControlModifier)
            return KeyAction::Undo;
        // Z without exactly Ctrl goes on to the text test, where a plain or shifted Z is typed.
        break;
    case Qt::Key_F10:
        return mods == Qt::ShiftModifier ? KeyAction::ContextMenu : KeyAction::Refuse;
    default:
        break;
    }
    // Typed characters; Ctrl+Alt is how Windows reports AltGr.
    const QString text = event->text();
    if (text.isEmpty())
        return KeyAction::Refuse;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier && mods != (Qt::ControlModifier | Qt::AltModifier))
        return KeyAction::Refuse;
    const QChar c = text.at(0);
    // Only the first unit is tested. Half of a surrogate pair is not printable by itself, nor is a
    // format character such as a zero-width joiner, so both are admitted by name.
    if (c.isPrint() || c.isHighSurrogate() || c.category() == QChar::Other_Format)
        return KeyAction::Edit;
    return KeyAction::Refuse;
}

} // namespace quillet::textbox
