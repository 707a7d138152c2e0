#include "toolbar/StatusBar.h"

#include "app/Quillet.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "toolbar/Advanced.h"
#include "toolbar/Customise.h"

#include <QAction>
#include <QTimer>

namespace quillet {

namespace {
// Waking a little after the second turns keeps a tick that lands a hair early from showing
// the old minute for another second.
constexpr int kWakeMarginMs = 20;
} // namespace

StatusBar::StatusBar(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_now([] { return QTime::currentTime(); })
    , m_advanced(&window,
                 [this](QWidget* owner) {
                     auto* advanced = new Advanced(w, owner);
                     connect(advanced->SSCommand5, &SSCommand::Click, this, &StatusBar::ShowCustomise);
                     return advanced;
                 })
    , m_customise(&window, [this](QWidget* owner) { return new Customise(w, owner); })
{
    setObjectName(QStringLiteral("StatusBar"));

    // The bar itself is raised inside as well as outside; its panels keep an inset inner bevel.
    w.SSPanel1->SetBevelOuter(2);
    w.SSPanel1->SetBevelInner(2);
    for (SSPanel* panel : {w.SSPanel2, w.SSPanel3, w.SSPanel4}) {
        panel->SetBevelOuter(2);
        panel->SetBevelInner(1);
    }

    w.Timer1->setSingleShot(true);
    w.Timer1->setTimerType(Qt::PreciseTimer);
    connect(w.Timer1, &QTimer::timeout, this, &StatusBar::Tick);
    Tick();

    connect(w.mnuOptionsAdvanced, &QAction::triggered, this, &StatusBar::ShowAdvanced);
}

StatusBar::~StatusBar() = default;

QString StatusBar::ClockText(const QTime& time)
{
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + QLatin1Char(':') + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')) +
           (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

void StatusBar::SetTimeSource(TimeSource now)
{
    m_now = std::move(now);
}

void StatusBar::Tick()
{
    const QTime now = m_now();
    w.SSPanel2->SetCaption(ClockText(now));
    // Waking at each second, not only at the minute, puts the clock right within a second
    // after a suspend or a change of the system time (the timer runs on a monotonic clock).
    w.Timer1->start(1000 - now.msec() + kWakeMarginMs);
}

void StatusBar::ShowAdvanced()
{
    m_advanced.Show();
}

void StatusBar::ShowCustomise()
{
    m_customise.Show();
}

Advanced* StatusBar::LoadedAdvanced() const
{
    return m_advanced.Loaded();
}

Customise* StatusBar::LoadedCustomise() const
{
    return m_customise.Loaded();
}

} // namespace quillet
