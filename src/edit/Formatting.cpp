#include "edit/Formatting.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "ui/ComboClick.h"
#include "ui/QuestionMode.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace quillet {

namespace {

// The size box's list, in its order.
constexpr int kBoxSizes[] = {8, 10, 12, 14, 18, 20, 24, 28, 30, 34, 38, 40, 44, 48, 50, 54, 58, 60, 64, 68, 70, 72};

const QString kBold = QStringLiteral("Bold");
const QString kItalic = QStringLiteral("Italic");
const QString kUnderline = QStringLiteral("Underline");
const QString kRefresh = QStringLiteral("Refresh");

} // namespace

Formatting::Formatting(Quillet& window)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("Formatting"));
    connect(w.mnuFontsTypeBold, &QAction::triggered, this, &Formatting::Bold);
    connect(w.mnuFontsTypeItalic, &QAction::triggered, this, &Formatting::Italic);
    connect(w.mnuFontsTypeUnder, &QAction::triggered, this, &Formatting::Underline);
    connect(w.mnuFontsTypeRefresh, &QAction::triggered, this, &Formatting::Refresh);

    const std::pair<QAction*, int> sizes[] = {{w.mnuFontsSize10, 10}, {w.mnuFontsSize12, 12}, {w.mnuFontsSize14, 14},
                                              {w.mnuFontsSize20, 20}, {w.mnuFontsSize30, 30}, {w.mnuFontsSize40, 40},
                                              {w.mnuFontsSize72, 72}};
    for (const auto& [item, points] : sizes)
        connect(item, &QAction::triggered, this, [this, item = item, points = points] { MenuSize(item, points); });
    connect(w.mnuFontsSizeToolbar, &QAction::triggered, this, &Formatting::ToolbarSelected);

    // The font names are added to the Name submenu after start-up has wired the controllers,
    // so the submenu's own signal serves every element.
    connect(w.mnuFontsName, &QMenu::triggered, this, [this](QAction* item) {
        if (w.mnuFontName.contains(item))
            FontName(item);
    });

    ConnectComboClick(w.Combo1, this, [this] { sizeBoxClicked(); });
    ConnectComboClick(w.Combo4, this, [this] { styleBoxClicked(); });
    m_label = w.Label6;
    m_label->installEventFilter(this);

    // The Type keys work from the field of every box on the row, as from the text box. On X11
    // a line edit takes Ctrl+U for deleting its line before any shortcut sees it, so the
    // field and its box (which hands the key on to the field) are told to leave these keys
    // to the menu.
    for (QAction* item : {w.mnuFontsTypeBold, w.mnuFontsTypeItalic, w.mnuFontsTypeUnder, w.mnuFontsTypeRefresh})
        m_typeKeys.append(item->shortcut());
    for (QComboBox* box : {w.Combo1, w.Combo2, w.Combo3, w.Combo4, w.Combo5, w.Combo6}) {
        for (QObject* field : {static_cast<QObject*>(box), static_cast<QObject*>(box->lineEdit())}) {
            field->installEventFilter(this);
            m_fields.append(field);
        }
    }
}

void Formatting::styleOn(QAction* item, const QString& name)
{
    item->setChecked(true);
    w.mnuFontsTypeRefresh->setChecked(false);
    SetComboText(w.Combo4, name);
}

void Formatting::Bold()
{
    w.Text1->SetFontBold(true);
    styleOn(w.mnuFontsTypeBold, kBold);
}

void Formatting::Italic()
{
    w.Text1->SetFontItalic(true);
    styleOn(w.mnuFontsTypeItalic, kItalic);
}

void Formatting::Underline()
{
    w.Text1->SetFontUnderline(true);
    styleOn(w.mnuFontsTypeUnder, kUnderline);
}

void Formatting::Refresh()
{
    w.mnuFontsTypeBold->setChecked(false);
    w.mnuFontsTypeItalic->setChecked(false);
    w.mnuFontsTypeUnder->setChecked(false);
    w.mnuFontsTypeRefresh->setChecked(true);
    w.Text1->SetFontBold(false);
    w.Text1->SetFontItalic(false);
    w.Text1->SetFontUnderline(false);
    SetComboText(w.Combo4, kRefresh);
}

void Formatting::MenuSize(QAction* item, int points)
{
    w.Text1->SetFontSize(points);
    for (QAction* size : w.SizeMenuItems())
        size->setChecked(size == item);
    w.mnuFontsSizeToolbar->setChecked(false);
    SetComboText(w.Combo1, QString::number(points));
}

void Formatting::checkToolbarSelected()
{
    for (QAction* size : w.SizeMenuItems())
        size->setChecked(false);
    w.mnuFontsSizeToolbar->setChecked(true);
}

void Formatting::ToolbarSelected()
{
    checkToolbarSelected();
}

void Formatting::FontName(QAction* element)
{
    // Setting the default pointer afterwards also ends Question mode.
    w.SetMousePointer(Quillet::PointerHourglass);
    w.Text1->SetFontName(element->text());
    w.Label6->setText(element->text());
    w.SetMousePointer(Quillet::PointerDefault);
}

void Formatting::sizeBoxClicked()
{
    if (w.InQuestionMode()) {
        ShowExplanation(QStringLiteral("Use this feature to change the size of the text."));
        return;
    }
    w.SetMousePointer(Quillet::PointerHourglass);
    const QString text = w.Combo1->currentText();
    for (const int points : kBoxSizes) {
        if (text == QString::number(points))
            w.Text1->SetFontSize(points);
    }
    // Even a size the menu has moves the check to "Toolbar selected".
    checkToolbarSelected();
    w.SetMousePointer(Quillet::PointerDefault);
}

void Formatting::styleBoxClicked()
{
    if (w.InQuestionMode()) {
        ShowExplanation(QStringLiteral("Use this feature to change the type of text available."));
        return;
    }
    const QString text = w.Combo4->currentText();
    if (text == kBold)
        w.mnuFontsTypeBold->trigger();
    else if (text == kItalic)
        w.mnuFontsTypeItalic->trigger();
    else if (text == kUnderline)
        w.mnuFontsTypeUnder->trigger();
    else if (text == kRefresh)
        w.mnuFontsTypeRefresh->trigger();
}

void Formatting::fontLabelClicked()
{
    // Outside Question mode the label only shows the name.
    if (w.InQuestionMode())
        ShowExplanation(QStringLiteral("Present font name."));
}

bool Formatting::eventFilter(QObject* watched, QEvent* event)
{
    // The label is compared by identity only: while the window is being taken down, its
    // children still deliver events here after the window's own part is gone.
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && m_fields.contains(watched)) {
        // Left unaccepted, the key goes on to the window's shortcuts.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_typeKeys.contains(QKeySequence(key->keyCombination())))
            return true;
    }
    if (watched == m_label && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                               type == QEvent::MouseButtonDblClick)) {
        // A Click is a left button pressed and released over the label. A double click
        // (press, release, press, double click, release) is one Click, as on Windows.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_labelPressed = true;
        } else if (type == QEvent::MouseButtonDblClick) {
            m_labelPressed = false;
        } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            const bool click = m_labelPressed && m_label->rect().contains(mouse->position().toPoint());
            m_labelPressed = false;
            if (click)
                fontLabelClicked();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillet
