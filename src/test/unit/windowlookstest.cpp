#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <cmath>

#include "control/controlobject.h"
#include "library/library.h"
#include "library/trackcollection.h"
#include "library/trackmodel.h"
#include "track/track.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wbasewidget.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

namespace {

// The relative luminance and contrast ratio of the accessibility
// guidelines: 1 for equal colours, 21 for black on white.
double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
            0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb first, QRgb second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How well a text drawn in the picture stands out: its background is the
// colour most of the picture has, the text the pixel farthest from it.
double textContrast(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> frequency;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++frequency[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = frequency.constBegin(); it != frequency.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = frequency.constBegin(); it != frequency.constEnd(); ++it) {
        best = std::max(best, contrast(background, it.key()));
    }
    return best;
}

// The part of the window's picture where the widget's text is drawn and
// seen (not scrolled away or covered): for check and radio buttons without
// their indicator.
QRect textRect(const QWidget* pWidget, const QWidget* pWindow) {
    QRect rect = pWidget->visibleRegion().boundingRect();
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
        QStyleOptionButton option;
        option.initFrom(pButton);
        option.text = pButton->text();
        const QStyle::SubElement element = qobject_cast<const QRadioButton*>(pWidget)
                ? QStyle::SE_RadioButtonContents
                : QStyle::SE_CheckBoxContents;
        rect &= pButton->style()->subElementRect(element, &option, pButton);
    }
    return QRect(pWidget->mapTo(pWindow, rect.topLeft()), rect.size());
}

QString skinDir() {
    return QDir::current().absoluteFilePath(QStringLiteral("res/skins/Quorne"));
}

// The window with the project skin at the width of a small laptop screen.
class WindowLooksTest : public TarvoMainWindowFixture {
  protected:
    TarvoMainWindow* showWindow(const QString& scheme = QString()) {
        config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("Scheme")),
                ConfigValue(scheme));
        TarvoMainWindow* pWindow = m_pWindow ? m_pWindow.get() : makeWindow();
        if (!scheme.isEmpty()) {
            pWindow->rebootTarvoView();
        }
        pWindow->resize(1366, 768);
        pWindow->show();
        QApplication::processEvents();
        return pWindow;
    }

    // Every text widget shown in the window that the user can read: its
    // text's contrast, and a name for the failure message.
    static void expectReadableTexts(QWidget* pWindow, QWidget* pRoot, const QString& where) {
        const QImage picture = pWindow->grab().toImage();
        int checked = 0;
        for (QWidget* pWidget : pRoot->findChildren<QWidget*>()) {
            QString text;
            if (auto* pLabel = qobject_cast<QLabel*>(pWidget)) {
                text = pLabel->text();
            } else if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget)) {
                if (!qobject_cast<QCheckBox*>(pWidget) && !qobject_cast<QRadioButton*>(pWidget)) {
                    continue;
                }
                text = pButton->text();
            } else {
                continue;
            }
            // Disabled texts are greyed on purpose.
            if (text.trimmed().isEmpty() || !pWidget->isVisibleTo(pWindow) ||
                    !pWidget->isEnabled() || text.startsWith(QLatin1String("<"))) {
                continue;
            }
            // A text partly scrolled out of its page is read after scrolling.
            if (pWidget->visibleRegion().boundingRect() != pWidget->rect()) {
                continue;
            }
            const QRect rect = textRect(pWidget, pWindow) & picture.rect();
            if (rect.width() < 4 || rect.height() < 4) {
                continue;
            }
            ++checked;
            const double ratio = textContrast(picture.copy(rect));
            EXPECT_GE(ratio, 3.0) << where.toStdString() << ": "
                                  << pWidget->metaObject()->className() << " \""
                                  << text.toStdString() << "\"";
        }
        EXPECT_GT(checked, 0) << where.toStdString();
    }
};

// A control that a skin names and nothing made is created by the skin and
// does nothing; the window's own managers must make every one it binds.
TEST_F(WindowLooksTest, ProjectSkinBindsOnlyControlsTheWindowMade) {
    MessageCapture capture;
    TarvoMainWindow* pWindow = showWindow();
    QWidget* pSkin = pWindow->skinView();
    ASSERT_NE(nullptr, pSkin);
    EXPECT_EQ(QStringList(), capture.messages().filter(QStringLiteral("getControl returning NULL")));
    EXPECT_EQ(QStringList(), capture.messages().filter(QStringLiteral("SKIN ERROR")));

    QStringList madeBySkin;
    int bound = 0;
    for (QWidget* pWidget : pSkin->findChildren<QWidget*>()) {
        const auto* pBase = dynamic_cast<const WBaseWidget*>(pWidget);
        if (!pBase) {
            continue;
        }
        QList<ControlParameterWidgetConnection*> connections = pBase->connections();
        connections += pBase->leftConnections();
        connections += pBase->rightConnections();
        for (const ControlParameterWidgetConnection* pConnection : connections) {
            const ConfigKey key = pConnection->getKey();
            ++bound;
            ControlObject* pControl = ControlObject::getControl(key, false);
            ASSERT_NE(nullptr, pControl) << key.group.toStdString() << "," << key.item.toStdString();
            // The skin's own layout switches are its own state.
            if (key.group == QLatin1String("[Quorne]")) {
                continue;
            }
            for (QObject* pOwner = pControl->parent(); pOwner; pOwner = pOwner->parent()) {
                if (pOwner == pSkin) {
                    madeBySkin.append(key.group + QLatin1Char(',') + key.item);
                    break;
                }
            }
        }
    }
    EXPECT_GT(bound, 100);
    madeBySkin.removeDuplicates();
    EXPECT_EQ(QStringList(), madeBySkin);
}

// With TARVO_SCREENSHOT_DIR set, the pane is saved as analyze-<scheme>.png.
TEST_F(WindowLooksTest, AnalyzePaneTextsAreReadableInEveryScheme) {
    for (const QString& scheme : LegacySkinParser::getSkinColorSchemes(skinDir())) {
        SCOPED_TRACE(scheme.toStdString());
        TarvoMainWindow* pWindow = showWindow(scheme);
        auto* pLibrary = pWindow->skinView()->findChild<WLibrary*>();
        ASSERT_NE(nullptr, pLibrary);
        pWindow->library()->switchToView(QStringLiteral("Analysis"));
        QApplication::processEvents();
        QWidget* pPane = pLibrary->currentWidget();
        ASSERT_NE(nullptr, pPane);
        ASSERT_TRUE(pPane->isVisible());
        saveScreenshot(pWindow->grab().toImage(), QStringLiteral("analyze-") + scheme);
        int radios = 0;
        for (QRadioButton* pButton : pPane->findChildren<QRadioButton*>()) {
            ++radios;
            EXPECT_GE(textContrast(pWindow->grab(textRect(pButton, pWindow)).toImage()), 4.5)
                    << pButton->text().toStdString();
        }
        EXPECT_EQ(2, radios);
        expectReadableTexts(pWindow, pPane, QStringLiteral("Analyze ") + scheme);
    }
}

// With TARVO_SCREENSHOT_DIR set, each page is saved as
// preferences-<scheme>-<n>.png.
TEST_F(WindowLooksTest, EveryPreferencePageIsReadableInEveryScheme) {
    for (const QString& scheme : LegacySkinParser::getSkinColorSchemes(skinDir())) {
        SCOPED_TRACE(scheme.toStdString());
        TarvoMainWindow* pWindow = showWindow(scheme);
        DlgPreferences* pPreferences = pWindow->preferences();
        ASSERT_NE(nullptr, pPreferences);
        pPreferences->resize(1100, 720);
        pPreferences->show();
        QApplication::processEvents();
        const QList<DlgPreferencePage*> pages = pPreferences->findChildren<DlgPreferencePage*>();
        ASSERT_GT(pages.size(), 10);
        int number = 0;
        for (DlgPreferencePage* pPage : pages) {
            pPreferences->switchToPage(pPage);
            QApplication::processEvents();
            if (pPreferences->currentPage() != pPage) {
                // Pages that are not in the tree (a controller's own page
                // without a controller) are never shown.
                continue;
            }
            const QString name = QStringLiteral("%1 %2").arg(scheme, pPage->metaObject()->className());
            saveScreenshot(pPreferences->grab().toImage(),
                    QStringLiteral("preferences-%1-%2").arg(scheme).arg(++number, 2, 10,
                            QLatin1Char('0')));
            expectReadableTexts(pPreferences, pPage, name);
            // A box that holds entries shows one of them.
            for (const QComboBox* pBox : pPage->findChildren<QComboBox*>()) {
                if (pBox->isVisibleTo(pPreferences) && pBox->count() > 0 && !pBox->isEditable()) {
                    EXPECT_GE(pBox->currentIndex(), 0)
                            << name.toStdString() << " " << pBox->objectName().toStdString();
                }
            }
        }
        pPreferences->hide();
    }
}

// At the width of a small laptop screen the table shows every column it
// shows by default, the deck-side ones (length, tempo, key) among them.
TEST_F(WindowLooksTest, TrackTableFitsItsColumnsAt1366) {
    TarvoMainWindow* pWindow = showWindow();
    auto* pTable = pWindow->skinView()->findChild<WTrackTableView*>();
    ASSERT_NE(nullptr, pTable);
    ASSERT_TRUE(pTable->isVisible());
    const QHeaderView* pHeader = pTable->horizontalHeader();
    QStringList shown;
    int right = 0;
    for (int visual = 0; visual < pHeader->count(); ++visual) {
        const int logical = pHeader->logicalIndex(visual);
        if (pHeader->isSectionHidden(logical)) {
            continue;
        }
        shown.append(pTable->model()->headerData(logical, Qt::Horizontal).toString());
        right = pHeader->sectionViewportPosition(logical) + pHeader->sectionSize(logical);
        EXPECT_GE(pHeader->sectionSize(logical), 50) << shown.last().toStdString();
    }
    for (const char* column : {"Title", "Duration", "BPM", "Key"}) {
        EXPECT_TRUE(shown.contains(QLatin1String(column))) << column;
    }
    EXPECT_LE(right, pTable->viewport()->width());
    saveScreenshot(pWindow->grab().toImage(), QStringLiteral("library-1366"));
}

// A row's preview cell shows the play symbol on the row's own background,
// not a plain button of the desktop's light style.
TEST_F(WindowLooksTest, PreviewCellsShowThePlaySymbolOnTheRow) {
    TarvoMainWindow* pWindow = showWindow();
    TrackDAO& tracks = pWindow->library()->trackCollection()->getTrackDAO();
    ASSERT_TRUE(tracks.addTracksPrepare());
    ASSERT_TRUE(tracks.addTracksAddTrack(
            Track::createUncached(QFileInfo(QStringLiteral("src/test/sine-30.wav"))), false)
                        .isValid());
    ASSERT_TRUE(tracks.addTracksFinish());
    pWindow->library()->slotRefreshLibraryModels();
    pWindow->library()->switchToView(QStringLiteral("Tracks"));
    QApplication::processEvents();
    auto* pTable = pWindow->skinView()->findChild<WTrackTableView*>();
    ASSERT_NE(nullptr, pTable);
    ASSERT_GE(pTable->model()->rowCount(), 1);
    const auto* pModel = dynamic_cast<TrackModel*>(pTable->model());
    ASSERT_NE(nullptr, pModel);
    const int previewColumn = pModel->fieldIndex(QStringLiteral("preview"));
    const int titleColumn = pModel->fieldIndex(QStringLiteral("title"));
    ASSERT_GE(previewColumn, 0);
    const QImage picture = pTable->viewport()->grab().toImage();
    saveScreenshot(pWindow->grab().toImage(), QStringLiteral("library-preview"));
    const QModelIndex preview = pTable->model()->index(0, previewColumn);
    const QRect previewRect = pTable->visualRect(preview);
    const QRect titleRect = pTable->visualRect(pTable->model()->index(0, titleColumn));
    ASSERT_FALSE(previewRect.isEmpty());
    const QImage previewCell = picture.copy(previewRect);
    const QImage titleCell = picture.copy(titleRect);
    // The cell's background is the row's; the symbol stands out from it.
    const QRgb rowBackground = titleCell.pixel(titleCell.width() - 2, 1);
    const QRgb cellBackground = previewCell.pixel(1, 1);
    EXPECT_LT(contrast(rowBackground, cellBackground), 1.2)
            << std::hex << rowBackground << " " << cellBackground;
    EXPECT_GE(textContrast(previewCell), 3.0);
}

} // namespace
