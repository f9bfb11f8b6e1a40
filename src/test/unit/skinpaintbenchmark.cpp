/*
 * Times the painting of a skin's deck row through its live widget tree against drawing the same
 * widgets from pictures taken beforehand. The skin is parsed into a window, shown and laid out,
 * and the deck pair is then found by object name. ownPictures captures the visible widgets once,
 * outside the timed part, so the second closure holds only the fill and the pixmap draws. Both
 * closures fill images of the same size and format, which makes their times comparable.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <utility>
#include <vector>

#include "controllers/keyboard/keyboardeventfilter.h"
#include "preferences/usersettings.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/alternatetiming.h"

namespace {

const QString kProjectSkin = QStringLiteral("res/skins/Quorne");
const QString kDeckPair = QStringLiteral("DeckRow");

// Each widget's own picture, without its children, at its place in the
// painted widget: what painting the tree has to put on the screen.
std::vector<std::pair<QPoint, QPixmap>> ownPictures(QWidget* pTop) {
    std::vector<std::pair<QPoint, QPixmap>> pictures;
    QList<QWidget*> widgets{pTop};
    widgets += pTop->findChildren<QWidget*>();
    for (QWidget* pWidget : widgets) {
        // isVisibleTo also rules out a widget whose ancestor below the top is hidden, which its
        // own flag alone would not show.
        if (!pWidget->isVisibleTo(pTop) || pWidget->size().isEmpty()) {
            continue;
        }
        QPixmap pixmap(pWidget->size());
        pixmap.fill(Qt::transparent);
        // Leaving out the DrawChildren flag keeps the children out of the picture; they get
        // entries of their own.
        pWidget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        pictures.emplace_back(pWidget->mapTo(pTop, QPoint()), pixmap);
    }
    return pictures;
}

// The project skin's deck pair painted into an image at 1920 x 1080,
// against blitting each of its widgets' pictures. The iteration time is
// the paint's; "ratio" is paint / blit.
void BM_SkinPaintDeckPair(benchmark::State& state) {
    QTemporaryDir settingsDir;
    const UserSettingsPointer pConfig(
            new UserSettings(settingsDir.filePath(QStringLiteral("settings.cfg"))));
    ConfigObject<ConfigValueKeyboard> keyboardConfig{QString()};
    KeyboardEventFilter keyboard(&keyboardConfig);
    // Declared after the config and the keyboard filter, so the window and its widgets are
    // destroyed before them.
    QWidget window;
    window.resize(1920, 1080);
    QWidget* pSkin = nullptr;
    {
        LegacySkinParser parser(pConfig, &keyboard, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr);
        pSkin = parser.parseSkin(kProjectSkin, &window);
    }
    QWidget* pDeckPair = pSkin ? window.findChild<QWidget*>(kDeckPair) : nullptr;
    if (!pDeckPair) {
        state.SkipWithError("the project skin has no deck pair");
        return;
    }
    pSkin->resize(window.size());
    window.show();
    // Pending layout work runs here, before sizes and pictures are taken.
    QCoreApplication::processEvents();

    const std::vector<std::pair<QPoint, QPixmap>> pictures = ownPictures(pDeckPair);
    QImage painted(pDeckPair->size(), QImage::Format_ARGB32_Premultiplied);
    QImage blitted(pDeckPair->size(), QImage::Format_ARGB32_Premultiplied);
    const AlternateTimes times = timeAlternately(state,
            [&] {
                painted.fill(Qt::transparent);
                pDeckPair->render(&painted);
            },
            [&] {
                blitted.fill(Qt::transparent);
                QPainter painter(&blitted);
                for (const auto& picture : pictures) {
                    painter.drawPixmap(picture.first, picture.second);
                }
            });
    state.counters["paint_ms"] = times.firstNs / 1e6;
    state.counters["blit_ms"] = times.secondNs / 1e6;
    // For example, 6 ms of painting against 2 ms of blitting gives 3.0; a blit time of zero gives
    // 0.0 instead of a division by zero.
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
    state.counters["widgets"] = static_cast<double>(pictures.size());
    state.counters["width"] = pDeckPair->width();
    state.counters["height"] = pDeckPair->height();
}
BENCHMARK(BM_SkinPaintDeckPair)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
