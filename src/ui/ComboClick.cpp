#include "ui/ComboClick.h"

#include <QComboBox>
#include <QLineEdit>

namespace quillet {

void ConnectComboClick(QComboBox* combo, QObject* context, std::function<void()> click)
{
    // A Qt box also chooses the entry matching a typed text when editing finishes (Enter,
    // or the focus leaving the field); that reaction is its own connection to the edit
    // field, so it goes.
    if (combo->lineEdit())
        QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    QObject::connect(combo, &QComboBox::activated, context, [click = std::move(click)](int) { click(); });
}

void SetComboText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setEditText(text);
    // Its beginning shows when the text is longer than the box, as in a Windows box.
    if (combo->lineEdit())
        combo->lineEdit()->home(false);
}

} // namespace quillet
