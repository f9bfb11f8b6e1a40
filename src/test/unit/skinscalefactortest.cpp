#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <cmath>

#include "preferences/dialog/dlgpreferences.h"
#include "preferences/dialog/dlgprefinterface.h"
#include "skin/legacy/skinloader.h"
#include "test/unit/skinfit.h"
#include "widget/wlibrary.h"
#include "widget/wlibrarysidebar.h"
#include "widget/wsearchlineedit.h"
#include "widget/wtracktableview.h"
#include "test/unit/tarvomainwindowfixture.h"

namespace {

// The sizes that the skin's scale factor sets, in the project skin.
struct Sizes {
    QSize cueButton;    // its picture's size
    QSize knob;         // a size the skin gives
    int titleFont = 0;  // a pixel size of the style sheet
    int rowSpacing = 0; // a layout spacing of the style sheet
    QSize minimum;      // the window's
    // The library's own widgets, which the skin does not build.
    int searchFont = 0;
    int sidebarFont = 0;
    int tableFont = 0;
    int tableRow = 0;
    int headerFont = 0;
    double paneFont = 0.0;  // a library pane's button, in points
};

Sizes measure(TarvoMainWindow* pWindow) {
    skinfit::layOut(pWindow, QSize(1366, 768));
    const QWidget* pView = pWindow->skinView();
    Sizes sizes;
    if (!pView) {
        return sizes;
    }
    if (const QWidget* pCue = pView->findChild<QWidget*>(QStringLiteral("CueButton"))) {
        sizes.cueButton = pCue->size();
    }
    if (const QWidget* pKnob = pView->findChild<QWidget*>(QStringLiteral("Knob"))) {
        sizes.knob = pKnob->size();
    }
    if (const QWidget* pTitle = pView->findChild<QWidget*>(QStringLiteral("TrackTitle"))) {
        sizes.titleFont = pTitle->font().pixelSize();
    }
    if (const QWidget* pRow = pView->findChild<QWidget*>(QStringLiteral("DeckRow"))) {
        sizes.rowSpacing = pRow->layout() ? pRow->layout()->spacing() : -1;
    }
    sizes.minimum = pWindow->minimumSize();
    if (const auto* pSearch = pView->findChild<WSearchLineEdit*>()) {
        sizes.searchFont = pSearch->font().pixelSize();
    }
    if (const auto* pSidebar = pView->findChild<WLibrarySidebar*>()) {
        sizes.sidebarFont = pSidebar->font().pixelSize();
    }
    if (const auto* pTable = pView->findChild<WTrackTableView*>()) {
        sizes.tableFont = pTable->font().pixelSize();
        sizes.tableRow = pTable->verticalHeader()->defaultSectionSize();
        sizes.headerFont = pTable->horizontalHeader()->font().pixelSize();
    }
    if (const auto* pLibrary = pView->findChild<WLibrary*>()) {
        if (const auto* pButton = pLibrary->findChild<QPushButton*>()) {
            sizes.paneFont = pButton->font().pointSizeF();
        }
    }
    return sizes;
}

class SkinScaleFactorTest : public TarvoMainWindowFixture {
  protected:
    // Unticks "Automatic", sets the percentage and presses OK.
    void chooseOnThePage(TarvoMainWindow* pWindow, double percent) {
        DlgPreferences* pDialog = pWindow->preferences();
        DlgPrefInterface* pPage = pDialog->interfacePage();
        ASSERT_NE(nullptr, pPage);
        auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(nullptr, pButtons);
        pDialog->show();
        pPage->checkBoxScaleFactorAuto->setChecked(false);
        ASSERT_TRUE(pPage->spinBoxScaleFactor->isEnabled());
        pPage->spinBoxScaleFactor->setValue(percent);
        pButtons->button(QDialogButtonBox::Ok)->click();
        QApplication::processEvents();
    }
};

// 90 % and 75 % chosen on the interface page: OK reloads the skin with
// every size of it scaled, the window's minimum too; the choice is stored
// and the next start shows the skin at it.
TEST_F(SkinScaleFactorTest, ThePagesFactorScalesTheSkinOnOkAndAtTheNextStart) {
    TarvoMainWindow* pWindow = makeWindow();
    // Offscreen the screen has no pixel ratio above 1: automatic is 100 %.
    ASSERT_EQ(1.0, QGuiApplication::primaryScreen()->devicePixelRatio());
    const Sizes full = measure(pWindow);
    ASSERT_EQ(QSize(54, 40), full.cueButton);
    ASSERT_EQ(QSize(40, 40), full.knob);
    ASSERT_EQ(15, full.titleFont);
    ASSERT_EQ(4, full.rowSpacing);
    ASSERT_EQ(12, full.searchFont);
    ASSERT_EQ(12, full.sidebarFont);
    ASSERT_EQ(12, full.tableFont);
    ASSERT_EQ(20, full.tableRow);
    ASSERT_EQ(11, full.headerFont);
    ASSERT_DOUBLE_EQ(QApplication::font().pointSizeF(), full.paneFont);

    struct Case {
        double percent;
        QSize cueButton;
        QSize knob;
        int titleFont;  // truncated, as the widgets scale fonts
        int rowSpacing;
        int libraryFont;
        int tableRow;
        int headerFont;
    };
    const Case cases[] = {
            {90.0, QSize(49, 36), QSize(36, 36), 13, 4, 11, 18, 10},
            {75.0, QSize(41, 30), QSize(30, 30), 11, 3, 9, 15, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        QSignalSpy loaded(pWindow, &TarvoMainWindow::newSkinLoaded);
        chooseOnThePage(pWindow, c.percent);
        EXPECT_EQ(1, loaded.count());
        EXPECT_EQ(QStringLiteral("0"),
                config()->getValueString(
                        ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactorAuto"))));
        EXPECT_DOUBLE_EQ(c.percent * 0.01,
                config()->getValue<double>(
                        ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactor")),
                        0.0));

        const Sizes applied = measure(pWindow);
        // The library's own widgets too, rounded: the search box, the
        // sidebar, the track table and its rows and header, the panes.
        EXPECT_EQ(c.libraryFont, applied.searchFont);
        EXPECT_EQ(c.libraryFont, applied.sidebarFont);
        EXPECT_EQ(c.libraryFont, applied.tableFont);
        EXPECT_EQ(c.tableRow, applied.tableRow);
        EXPECT_EQ(c.headerFont, applied.headerFont);
        EXPECT_DOUBLE_EQ(full.paneFont * c.percent * 0.01, applied.paneFont);
        EXPECT_EQ(c.cueButton, applied.cueButton);
        EXPECT_EQ(c.knob, applied.knob);
        EXPECT_EQ(c.titleFont, applied.titleFont);
        EXPECT_EQ(c.rowSpacing, applied.rowSpacing);
        // The window's minimum shrinks with the skin (its menu bar keeps
        // its size).
        const double factor = c.percent * 0.01;
        EXPECT_LE(applied.minimum.width(), std::lround(full.minimum.width() * (factor + 0.05)));
        EXPECT_LE(applied.minimum.height(), std::lround(full.minimum.height() * (factor + 0.08)));
        EXPECT_GE(applied.minimum.width(), std::lround(full.minimum.width() * (factor - 0.05)));

        // The next start.
        m_pWindow.reset();
        saveAndReloadSettings();
        pWindow = makeWindow();
        const Sizes restarted = measure(pWindow);
        EXPECT_EQ(applied.cueButton, restarted.cueButton);
        EXPECT_EQ(applied.knob, restarted.knob);
        EXPECT_EQ(applied.titleFont, restarted.titleFont);
        EXPECT_EQ(applied.rowSpacing, restarted.rowSpacing);
        EXPECT_EQ(applied.minimum, restarted.minimum);
        EXPECT_EQ(applied.tableFont, restarted.tableFont);
        EXPECT_EQ(applied.tableRow, restarted.tableRow);
    }
}

// A maximized window stays maximized at its size when a new factor
// reloads the skin: the window manager would otherwise place the shrunk
// window anew.
TEST_F(SkinScaleFactorTest, AMaximizedWindowStaysMaximizedAfterANewFactor) {
    TarvoMainWindow* pWindow = makeWindow();
    pWindow->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(pWindow->isMaximized());
    const QRect maximized = pWindow->geometry();
    for (const double percent : {75.0, 90.0}) {
        SCOPED_TRACE(percent);
        chooseOnThePage(pWindow, percent);
        EXPECT_TRUE(pWindow->isMaximized());
        // Never smaller than the skin allows (the offscreen screen is small).
        EXPECT_EQ(maximized.topLeft(), pWindow->geometry().topLeft());
        EXPECT_EQ(maximized.size().expandedTo(pWindow->minimumSize()), pWindow->size());
    }
}

// Which factor the skin gets from the settings.
TEST_F(SkinScaleFactorTest, TheLoaderReadsTheFactorOrFollowsTheScreen) {
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    struct Case {
        const char* automatic;  // null: no entry
        const char* factor;     // null: no entry
        double expected;
    };
    const Case cases[] = {
            // Automatic unless unticked: the screen's pixel ratio.
            {nullptr, nullptr, ratio},
            {nullptr, "0.75", ratio},
            {"1", "0.75", ratio},
            {"0", "0.75", 0.75},
            {"0", "1.25", 1.25},
            {"0", nullptr, 1.0},
            // Within the page's range; a value that is no size is 100 %.
            {"0", "0.1", SkinLoader::kMinScaleFactor},
            {"0", "9", SkinLoader::kMaxScaleFactor},
            {"0", "0", 1.0},
            {"0", "-2", 1.0},
            {"0", "nan", 1.0},
            {"0", "big", 1.0},
    };
    const ConfigKey autoKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactorAuto"));
    const ConfigKey factorKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactor"));
    SkinLoader loader(config());
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(QLatin1String(c.automatic ? c.automatic : "-"),
                                     QLatin1String(c.factor ? c.factor : "-"))
                             .toStdString());
        config()->remove(autoKey);
        config()->remove(factorKey);
        if (c.automatic) {
            config()->set(autoKey, ConfigValue(QLatin1String(c.automatic)));
        }
        if (c.factor) {
            config()->set(factorKey, ConfigValue(QLatin1String(c.factor)));
        }
        EXPECT_DOUBLE_EQ(c.expected, loader.getScaleFactor());
    }
}

} // namespace
