#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAction;

class QLabel;

namespace quillet {

class Quillet;

// Character formatting of the document's text box: the Fonts menu (Bold, Italic,
// Underline, Refresh, the sizes, Toolbar selected, the font names), the size box Combo1,
// the style box Combo4 and the font-name label Label6. The menu check marks and the two
// boxes record the settings; the text itself is untouched, so nothing marks the document
// modified.
class Formatting : public QObject {
    Q_OBJECT
public:
    explicit Formatting(Quillet& window);

    // Styles only ever turn on; Refresh turns all three off.
    void Bold();
    void Italic();
    void Underline();
    void Refresh();
    void MenuSize(QAction* item, int points);
    void ToolbarSelected();
    void FontName(QAction* element);

protected:
    // Label6 has no Click of its own; the combo boxes' fields would keep Ctrl+U.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void styleOn(QAction* item, const QString& name);
    void sizeBoxClicked();
    void styleBoxClicked();
    void fontLabelClicked();
    void checkToolbarSelected();

    Quillet& w;
    bool m_labelPressed = false;
    QLabel* m_label = nullptr;
    QList<QObject*> m_fields;
    QList<QKeySequence> m_typeKeys;
};

} // namespace quillet
