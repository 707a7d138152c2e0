#pragma once

#include <QObject>

namespace quillet {

class Quillet;

// Text and background colours of the document's text box: the View menu and the two
// colour boxes Combo5 and Combo6, which run the menu items. Colours are not part of the
// document and never mark it modified.
class Colours : public QObject {
    Q_OBJECT
public:
    explicit Colours(Quillet& window);

    // Windows colour values (red in the lowest byte). The text red and green are not pure.
    static constexpr quint32 TextBlue = 0xFF0000;
    static constexpr quint32 TextRed = 0xFF0;
    static constexpr quint32 TextGreen = 0xFF000;
    static constexpr quint32 BackBlue = 0xFF0000;
    static constexpr quint32 BackRed = 0x0000FF;
    static constexpr quint32 BackGreen = 0x00FF00;
    static constexpr quint32 Black = 0x000000;
    static constexpr quint32 White = 0xFFFFFF;

    void ResetAll();

private:
    void backgroundBoxClicked();
    void textBoxClicked();

    Quillet& w;
};

} // namespace quillet
