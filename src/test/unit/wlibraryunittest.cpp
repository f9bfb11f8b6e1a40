/*
 * Tests the library's page container and its track table from the outside, through small fakes.
 * Pages are registered under a name with the container, which decides which one is shown, told
 * that it has been activated and handed a search; FakeView counts and records those calls. The
 * table tests run the real table code, with FakeTableView filling in just the two focus-related
 * overrides. They cover moving the selection, keeping scroll positions per model or from the
 * settings, row heights and edit triggers.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <QKeyEvent>

#include <QFont>
#include <algorithm>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWidget>

#include "preferences/usersettings.h"
#include "test/unit/faketrackmodel.h"
#include "widget/wlibrary.h"
#include "widget/wlibrarytableview.h"

namespace {

// A page needs both bases: registerView takes a QWidget, and a plain QWidget without the
// LibraryView part is refused.
class FakeView : public QWidget, public LibraryView {
  public:
    void activateView() override {
        ++m_activations;
    }
    bool isViewFocused() const override {
        return false;
    }
    // Records the text before switching, so the search is on record even though the page changes
    // while the container is still inside its search call.
    void applySearch(const QString& text) override {
        m_searches << text;
        if (m_pSwitchOnSearch) {
            m_pSwitchOnSearch->switchToView(text);
        }
    }

    int m_activations = 0;
    QStringList m_searches;
    // Borrowed, not owned. When null, a search is recorded and nothing else happens.
    WLibrary* m_pSwitchOnSearch = nullptr;
};

class FakeTableView : public WLibraryTableView {
  public:
    explicit FakeTableView(UserSettingsPointer pConfig = UserSettingsPointer(),
            ConfigKey key = ConfigKey())
            : WLibraryTableView(nullptr, pConfig, key) {
    }
    void activateView() override {
    }
    bool isViewFocused() const override {
        return false;
    }
};

TEST(WLibraryTest, RegistryRefusesTakenNamesAndOtherWidgets) {
    WLibrary library(nullptr);
    auto* pFirst = new FakeView();
    EXPECT_TRUE(library.registerView("tracks", pFirst));
    EXPECT_EQ(pFirst, library.currentWidget());
    EXPECT_EQ(0, pFirst->m_activations);

    auto* pSecond = new FakeView();
    // This registration is expected to fail, so the parent set here is what gets the widget
    // deleted together with the library.
    pSecond->setParent(&library);
    EXPECT_FALSE(library.registerView("tracks", pSecond));
    QWidget* pPlain = new QWidget(&library);
    EXPECT_FALSE(library.registerView("plain", pPlain));
    EXPECT_EQ(1, library.count());

    // A refused name must not have become a page, and the taken name must still lead to the first
    // view rather than to pSecond.
    library.switchToView("plain");
    library.switchToView("tracks");
    EXPECT_EQ(pFirst, library.currentWidget());
    // With two bases, the LibraryView part of the object has its own address, so the comparison is
    // made between LibraryView pointers.
    EXPECT_EQ(static_cast<LibraryView*>(pFirst), library.getActiveView());
}

TEST(WLibraryTest, SwitchingActivatesOnlyANewlyShownPage) {
    WLibrary library(nullptr);
    auto* pTracks = new FakeView();
    auto* pBrowse = new FakeView();
    library.registerView("tracks", pTracks);
    library.registerView("browse", pBrowse);

    // The first registered page is already shown, so switching to it is no change and its
    // activation count stays at 0.
    library.switchToView("tracks");
    EXPECT_EQ(0, pTracks->m_activations);
    library.switchToView("browse");
    // Repeating the switch must not activate the page again, and the unknown name below leaves the
    // shown page alone.
    library.switchToView("browse");
    EXPECT_EQ(pBrowse, library.currentWidget());
    EXPECT_EQ(1, pBrowse->m_activations);
    library.switchToView("unknown");
    EXPECT_EQ(pBrowse, library.currentWidget());
    library.switchToView("tracks");
    EXPECT_EQ(1, pTracks->m_activations);
}

TEST(WLibraryTest, SearchGoesToTheShownPageWhichMayCallBack) {
    WLibrary library(nullptr);
    // With no page registered there is no receiver, so the text is dropped and the active view is
    // null.
    library.search("dropped");
    EXPECT_EQ(nullptr, library.getActiveView());

    auto* pTracks = new FakeView();
    auto* pBrowse = new FakeView();
    library.registerView("tracks", pTracks);
    library.registerView("browse", pBrowse);
    pTracks->m_pSwitchOnSearch = &library;
    // The search text doubles as a page name: the tracks page receives "browse" and switches to
    // that page during the call. The newly shown page must not be handed the same search as well.
    library.search("browse");
    EXPECT_EQ(QStringList({"browse"}), pTracks->m_searches);
    EXPECT_TRUE(pBrowse->m_searches.isEmpty());
    EXPECT_EQ(pBrowse, library.currentWidget());
}

TEST(WLibraryTableViewTest, MoveSelectionStopsAtTheEnds) {
    struct Case {
        int startRow;  // -1: no current row
        int delta;
        int endRow;
    };
    // The target is clamped to rows 0 to 2: from row 1 by 3 would be row 4 and ends at 2, from row
    // 2 by -5 would be -3 and ends at 0. Without a current row, moving down lands on row 0 and
    // moving up selects nothing.
    const QList<Case> cases = {
            {1, 3, 2},
            {2, -5, 0},
            {0, 1, 1},
            {-1, 1, 0},
            {-1, -2, -1},
            {1, 0, 1},
    };
    QStandardItemModel model(3, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startRow << " by " << c.delta);
        FakeTableView view;
        // No modifier an earlier key event left held widens the selection.
        QKeyEvent release(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
        view.moveSelectionBy(1);  // without a model nothing happens
        view.setModel(&model);
        if (c.startRow >= 0) {
            view.selectRow(c.startRow);
        }
        view.moveSelectionBy(c.delta);
        // An invalid index reports row -1, which is how the table of cases expresses that there is
        // still no current row.
        EXPECT_EQ(c.endRow, view.currentIndex().row());
        if (c.endRow >= 0) {
            // Qt lists a row here when its cells in both columns are selected, so this also checks
            // that whole rows are selected and that the old row was let go.
            const QModelIndexList rows = view.selectionModel()->selectedRows();
            ASSERT_EQ(1, rows.size());
            EXPECT_EQ(c.endRow, rows[0].row());
        }
    }
}

class WLibraryTableViewScrollTest : public testing::Test {
  protected:
    void SetUp() override {
        m_view.resize(200, 100);
        m_view.setModel(&m_model);
        m_view.show();
        // The tests scroll as far as 40, and a scroll bar clamps its value to its maximum. The
        // small view over 200 rows provides that range once it has been shown.
        ASSERT_GT(m_view.verticalScrollBar()->maximum(), 40);
    }

    // Declared before the view so that the view is destroyed first, while its model still exists.
    FakeTrackModel m_model{{FakeTrackModel::Column{"Title", "title", 50}}, 200};
    FakeTableView m_view;
};

TEST_F(WLibraryTableViewScrollTest, EachModelKeepsItsPosition) {
    // The view keeps showing m_model throughout; this model serves to tell one saved position from
    // the other.
    FakeTrackModel other({FakeTrackModel::Column{"Title", "title", 50}}, 200);
    QScrollBar* pBar = m_view.verticalScrollBar();

    m_view.restoreModelScrollPosition(&m_model);
    EXPECT_EQ(0, pBar->value());
    pBar->setValue(30);
    // Nothing has been saved for this model yet, so restoring goes to the top instead of leaving
    // the bar at 30.
    m_view.restoreModelScrollPosition(&m_model);
    EXPECT_EQ(0, pBar->value());

    pBar->setValue(40);
    m_view.saveModelScrollPosition(&m_model);
    pBar->setValue(10);
    m_view.saveModelScrollPosition(&other);
    m_view.restoreModelScrollPosition(&m_model);
    EXPECT_EQ(40, pBar->value());
    m_view.restoreModelScrollPosition(&other);
    EXPECT_EQ(10, pBar->value());
}

TEST_F(WLibraryTableViewScrollTest, SingleSavedPositionStartsFromTheSettings) {
    struct Case {
        const char* stored;
        int position;
    };
    const ConfigKey key("[Library]", "ScrollPosition");
    for (const Case c : {Case{"25", 25}, Case{"not a number", 0}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        UserSettingsPointer pConfig(new UserSettings(QString()));
        if (c.stored) {
            pConfig->set(key, ConfigValue(QString::fromLatin1(c.stored)));
        }
        FakeTableView view(pConfig, key);
        view.resize(200, 100);
        view.setModel(&m_model);
        view.show();
        // Starting at 7 tells a restore to 0 apart from a restore that did nothing.
        view.verticalScrollBar()->setValue(7);
        view.restoreScrollPosition();
        EXPECT_EQ(c.position, view.verticalScrollBar()->value());
        view.verticalScrollBar()->setValue(33);
        view.saveScrollPosition();
        view.verticalScrollBar()->setValue(0);
        view.restoreScrollPosition();
        EXPECT_EQ(33, view.verticalScrollBar()->value());
        // Saving 33 stays within the view: the settings still hold what they held before, so they
        // supply just the starting position.
        EXPECT_EQ(QString::fromLatin1(c.stored), pConfig->getValueString(key));
    }
}

TEST(WLibraryTableViewTest, RowHeightNeverBelowTheFont) {
    FakeTableView view;
    QFont big = view.font();
    big.setPixelSize(40);
    view.setTrackTableFont(big);
    const int bigHeight = view.verticalHeader()->defaultSectionSize();
    EXPECT_GE(bigHeight, QFontMetrics(big).height());

    QFont small = big;
    small.setPixelSize(20);
    view.setTrackTableFont(small);
    // A smaller font does not shrink the rows; going lower takes an explicit row height, as below.
    EXPECT_EQ(bigHeight, view.verticalHeader()->defaultSectionSize());

    // Qt keeps rows no lower than the header's own minimum.
    view.setTrackTableRowHeight(1);
    EXPECT_EQ(std::max(QFontMetrics(small).height(), view.verticalHeader()->minimumSectionSize()),
            view.verticalHeader()->defaultSectionSize());
    // A height above both lower limits is taken as it is.
    view.setTrackTableRowHeight(77);
    EXPECT_EQ(77, view.verticalHeader()->defaultSectionSize());
}

TEST(WLibraryTableViewTest, SelectedClickEditsOnlyWhenEnabled) {
    FakeTableView view;
    const auto both = QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed;
    EXPECT_EQ(both, view.editTriggers());
    view.setSelectedClick(false);
    // Turning off the selected click must leave editing by key in place, so one flag is cleared
    // rather than the whole set.
    EXPECT_EQ(QAbstractItemView::EditKeyPressed, view.editTriggers());
    view.setSelectedClick(true);
    EXPECT_EQ(both, view.editTriggers());
}

} // namespace
