#pragma once

#include <QApplication>
#include <QLayout>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "preferences/configobject.h"
#include "preferences/usersettings.h"
#include "tarvomainwindow.h"

// The project skin's window laid out as on a screen: what lies outside it.
namespace skinfit {

// A window manager's frame around the window: its borders and title bar.
inline const QSize kFrame(4, 32);

// The controls of the project skin and how many of each it shows: deck
// controls twice, one per deck.
struct Named {
    const char* name;
    int count;
};
inline const std::vector<Named> kDeckControls = {{"DeckBadge", 2}, {"TrackTitle", 2},
        {"Bpm", 2}, {"TrackAlbum", 2}, {"Key", 2}, {"Rate", 2}, {"Position", 2},
        {"Overview", 2}, {"Waveform", 2}, {"CueButton", 2}, {"PlayButton", 2},
        {"HotcueButton", 8}, {"LoopButton", 2}, {"ReloopButton", 2}, {"LoopHalve", 2},
        {"LoopDouble", 2}, {"DeckCover", 2}, {"SyncButton", 2}, {"KeylockButton", 2},
        {"QuantizeButton", 2}, {"RateSlider", 2}};
inline const std::vector<Named> kMixerControls = {{"Knob", 7}, {"PflButton", 2},
        {"VolumeSlider", 2}, {"ChannelVu", 2}, {"MasterVuLeft", 1}, {"MasterVuRight", 1},
        {"Crossfader", 1}};
inline const std::vector<Named> kPaneControls = {{"ToggleEffects", 1}, {"ToggleSamplers", 1},
        {"Clock", 1}, {"EffectSelector", 3}, {"EffectEnable", 3}, {"EffectKnob", 6},
        {"EffectAssign", 2}, {"SamplerPlay", 4}, {"SamplerGain", 4}, {"SamplerPosition", 4},
        {"SamplerOverview", 4}, {"Search", 1}, {"Sidebar", 1}, {"LibraryTable", 1}};

inline void setScale(const UserSettingsPointer& pConfig, double factor) {
    pConfig->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactorAuto")),
            ConfigValue(QStringLiteral("0")));
    pConfig->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactor")),
            ConfigValue(QString::number(factor)));
}

// The window shown at the client size that a screen of that size leaves
// inside a window manager's frame (never below the window's minimum).
inline void layOut(TarvoMainWindow* pWindow, const QSize& screen) {
    pWindow->show();
    pWindow->resize(screen - kFrame);
    pWindow->layout()->activate();
    QApplication::processEvents();
}

// What is wrong with one widget in the laid-out window: not shown, not
// wholly inside the window's client area, or partly hidden by its parents.
inline QString misplaced(const QWidget* pWidget, const QWidget* pWindow) {
    const QRect rect(pWidget->mapTo(pWindow, QPoint(0, 0)), pWidget->size());
    QString name = pWidget->objectName();
    if (!pWidget->isVisibleTo(pWindow)) {
        return name + QStringLiteral(" is hidden");
    }
    if (pWidget->width() <= 0 || pWidget->height() <= 0) {
        return name + QStringLiteral(" has no size");
    }
    if (!pWindow->rect().contains(rect)) {
        return QStringLiteral("%1 at (%2, %3) %4 x %5 leaves the window of %6 x %7")
                .arg(name)
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height())
                .arg(pWindow->width())
                .arg(pWindow->height());
    }
    // Each group shows only what lies inside it.
    QRect shown = rect;
    for (const QWidget* pParent = pWidget->parentWidget(); pParent && pParent != pWindow;
            pParent = pParent->parentWidget()) {
        shown &= QRect(pParent->mapTo(pWindow, QPoint(0, 0)), pParent->size());
    }
    if (shown != rect) {
        return name + QStringLiteral(" is cut off by its group");
    }
    return QString();
}

// Every failure among the named controls of the window's skin, and a count
// that does not match the skin's.
inline QStringList misplacedControls(const TarvoMainWindow* pWindow,
        const std::vector<Named>& controls) {
    QStringList failures;
    for (const Named& named : controls) {
        const QList<QWidget*> widgets =
                pWindow->skinView()->findChildren<QWidget*>(QLatin1String(named.name));
        if (widgets.size() != named.count) {
            failures.append(QStringLiteral("%1 %2 times, not %3")
                                    .arg(QLatin1String(named.name))
                                    .arg(widgets.size())
                                    .arg(named.count));
        }
        for (const QWidget* pWidget : widgets) {
            const QString failure = misplaced(pWidget, pWindow);
            if (!failure.isEmpty()) {
                failures.append(failure);
            }
        }
    }
    return failures;
}

} // namespace skinfit
