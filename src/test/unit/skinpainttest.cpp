/*
 * Checks two properties of a parsed skin: its widgets stay within their parents, and a control
 * change repaints only the widgets that show it. The fixture parses either the project skin or a
 * generated one into a 1920 x 1080 window and lets layout settle before a test starts. The repaint
 * test first maps controls to widgets through their connections, then moves one control at a time
 * while an application-wide event filter records who was painted. Paints left over from one step
 * must be drained before the next, or they would be blamed on the wrong control.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "control/controlobject.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/plainimageloaders.h"
#include "test/tarvotest.h"
#include "test/unit/generatedskin.h"
#include "test/unit/screenshot.h"
#include "widget/wtime.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wbasewidget.h"

namespace {

// Counts the paint events every widget receives.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint && pObject->isWidgetType()) {
            m_painted.insert(static_cast<QWidget*>(pObject));
        }
        // False lets the event go on to its widget, so watching does not change the painting.
        return false;
    }
    // Hands over the recorded set and leaves an empty one, so the next call reports only later
    // paints.
    QSet<QWidget*> takePainted() {
        QSet<QWidget*> painted;
        painted.swap(m_painted);
        return painted;
    }

  private:
    QSet<QWidget*> m_painted;
};

WBaseWidget* baseWidgetOf(QWidget* pWidget) {
    // qt_metacast returns a pointer already adjusted to the WBaseWidget part, or null for a widget
    // without one, so the static_cast from void* needs no further offset.
    return static_cast<WBaseWidget*>(pWidget->qt_metacast("WBaseWidget"));
}

// The project skin and a generated one, parsed offscreen into a full-HD
// window without services (the deck, library and waveform elements that
// need them stay empty).
class SkinPaintTest : public TarvoTest, public testing::WithParamInterface<const char*>, private PlainImageLoaders {
  protected:
    void SetUp() override {
        QString skinPath;
        if (QLatin1String(GetParam()) == QLatin1String("project")) {
            skinPath = QStringLiteral("res/skins/Quorne");
        } else {
            // A failed ASSERT in SetUp also keeps the test body from running, so the tests can
            // rely on m_pSkin.
            ASSERT_FALSE(writeGeneratedSkin(m_generatedDir.path(), 200).isEmpty());
            skinPath = m_generatedDir.path();
        }
        m_window.resize(1920, 1080);
        LegacySkinParser parser(config(), &m_keyboard, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr);
        m_pSkin = parser.parseSkin(skinPath, &m_window);
        ASSERT_TRUE(m_pSkin);
        m_pSkin->resize(m_window.size());
        m_window.show();
        QApplication::processEvents();
        // The second pass gives work queued by the first its turn before geometry is read or
        // paints are counted.
        QApplication::processEvents();
    }

    QList<QWidget*> visibleWidgets() const {
        QList<QWidget*> widgets;
        for (QWidget* pWidget : m_pSkin->findChildren<QWidget*>()) {
            if (pWidget->isVisibleTo(&m_window)) {
                widgets.append(pWidget);
            }
        }
        return widgets;
    }

    // Controls of the program that widgets read.
    ControlObject m_touchShift{ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("touch_shift"))};
    ControlObject m_guiTickTime{ConfigKey(QStringLiteral("[Master]"), QStringLiteral("guiTickTime"))};
    QTemporaryDir m_generatedDir;
    ConfigObject<ConfigValueKeyboard> m_keyboardConfig{QString()};
    KeyboardEventFilter m_keyboard{&m_keyboardConfig};
    // Comes after the controls and the keyboard filter, so its widgets are destroyed while those
    // still exist.
    QWidget m_window;
    QWidget* m_pSkin = nullptr;
};

TEST_P(SkinPaintTest, WidgetsLieInsideTheirParents) {
    saveScreenshot(m_window.grab().toImage(), QStringLiteral("skin-%1").arg(GetParam()));
    int checked = 0;
    for (QWidget* pWidget : visibleWidgets()) {
        // A window's geometry is not in its parent's coordinates, so the comparison below would
        // mean nothing for it.
        if (pWidget->isWindow() || !pWidget->parentWidget()) {
            continue;
        }
        ++checked;
        // For example, a child at x 90 with width 20 in a parent 100 wide ends at 110 and fails.
        EXPECT_TRUE(pWidget->parentWidget()->rect().contains(pWidget->geometry()))
                << pWidget->metaObject()->className() << " "
                << pWidget->objectName().toStdString() << " at "
                << pWidget->geometry().x() << "," << pWidget->geometry().y() << " "
                << pWidget->width() << "x" << pWidget->height() << " in "
                << pWidget->parentWidget()->width() << "x" << pWidget->parentWidget()->height();
    }
    // Without a lower bound, a skin that gave hardly any widgets would pass; at least 21 must have
    // been checked.
    EXPECT_LT(20, checked);
}

// A control shown by some widgets repaints those widgets (and what lies
// beneath them), nothing else.
TEST_P(SkinPaintTest, ControlChangeRepaintsOnlyItsWidgets) {
    // The controls the visible widgets show, and who shows each. Controls
    // that a widget reads into a property (visibility, highlight) move
    // other widgets and are left out.
    QHash<ConfigKey, QSet<QWidget*>> shownBy;
    QSet<ConfigKey> movesWidgets;
    for (QWidget* pWidget : visibleWidgets()) {
        const WBaseWidget* pBase = baseWidgetOf(pWidget);
        if (!pBase) {
            continue;
        }
        // Only direct children count: a connection deeper down belongs to a nested widget, which
        // has its own turn in the outer loop.
        for (const auto* pConnection : pWidget->findChildren<ControlWidgetPropertyConnection*>(
                     QString(), Qt::FindDirectChildrenOnly)) {
            movesWidgets.insert(pConnection->getKey());
        }
        for (const auto* pList :
                {&pBase->connections(), &pBase->leftConnections(), &pBase->rightConnections()}) {
            for (const ControlParameterWidgetConnection* pConnection : *pList) {
                shownBy[pConnection->getKey()].insert(pWidget);
            }
        }
    }

    // The clocks repaint on their own timers whatever a control does (and
    // with them what lies beneath): they are held still while counting.
    for (WTime* pClock : m_window.findChildren<WTime*>()) {
        for (QTimer* pTimer : pClock->findChildren<QTimer*>()) {
            pTimer->stop();
        }
    }
    PaintCounter counter;
    // Installed on the application, the filter sees events before the widgets do, with no need to
    // install it on each one.
    qApp->installEventFilter(&counter);
    int checked = 0;
    for (auto it = shownBy.constBegin(); it != shownBy.constEnd(); ++it) {
        ControlObject* pControl = ControlObject::getControl(it.key(), false);
        if (!pControl || movesWidgets.contains(it.key())) {
            continue;
        }
        QSet<QWidget*> allowed;
        for (QWidget* pWidget : it.value()) {
            // Painting a widget can make Qt paint the ancestors beneath it, so the whole parent
            // chain is allowed, but siblings are not.
            for (QWidget* pAbove = pWidget; pAbove; pAbove = pAbove->parentWidget()) {
                allowed.insert(pAbove);
            }
        }
        QApplication::processEvents();
        // Discards paints from earlier work, among them those caused by restoring the previous
        // control.
        counter.takePainted();
        const double before = pControl->get();
        // Jumps to the far side of the range so that the change is visible: 0.7 goes to 0.1, while
        // 0.5 goes to 0.9.
        pControl->setParameter(pControl->getParameter() > 0.5 ? 0.1 : 0.9);
        // A control that kept its value gives no repaint to judge, and there is nothing to
        // restore.
        if (pControl->get() == before) {
            continue;
        }
        QApplication::processEvents();
        ++checked;
        for (QWidget* pPainted : counter.takePainted()) {
            EXPECT_TRUE(allowed.contains(pPainted))
                    << it.key().group.toStdString() << "," << it.key().item.toStdString()
                    << " repainted " << pPainted->metaObject()->className() << " "
                    << pPainted->objectName().toStdString();
        }
        pControl->set(before);
    }
    qApp->removeEventFilter(&counter);
    // At least six controls must really have changed, or the loop would have proved little.
    EXPECT_LT(5, checked);
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinPaintTest, testing::Values("project", "generated"));

} // namespace
