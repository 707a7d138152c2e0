#pragma once

#include "ui/ToolWindow.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <functional>

namespace quillet {

class Advanced;
class Customise;
class Quillet;

// The status bar under the text box: its bevels at start, the clock panel, and the two
// windows that switch the panels off and on (Advanced) and change their bevels (Customise).
class StatusBar : public QObject {
    Q_OBJECT
public:
    using TimeSource = std::function<QTime()>;

    explicit StatusBar(Quillet& window);
    ~StatusBar() override;

    // "h:mm AM/PM": the hour without a leading zero, two-digit minutes, English AM or PM.
    static QString ClockText(const QTime& time);

    // Where the clock reads the time of day; the system clock unless a test gives another.
    void SetTimeSource(TimeSource now);

    // Rewrites the clock panel (a caption that stays the same is not repainted) and sets
    // Timer1 to wake just after the next second begins: one wake a second keeps the
    // program idle.
    void Tick();

    void ShowAdvanced();
    void ShowCustomise();
    // The windows while they are loaded (shown or hidden), else null.
    Advanced* LoadedAdvanced() const;
    Customise* LoadedCustomise() const;

private:
    Quillet& w;
    TimeSource m_now;
    ToolWindow<Advanced> m_advanced;
    ToolWindow<Customise> m_customise;
};

} // namespace quillet
