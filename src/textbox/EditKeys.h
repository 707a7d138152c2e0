#pragma once

class QKeyEvent;

namespace quillet::textbox {

// What the box does with a key: a Windows multi-line edit box's keys and no others.
enum class KeyAction { Refuse, Navigate, Edit, Enter, Undo, Cut, Copy, Paste, ContextMenu };

// The edit box's key table. A key it refuses is left to the window's shortcuts.
KeyAction ClassifyKey(const QKeyEvent* event);

} // namespace quillet::textbox
