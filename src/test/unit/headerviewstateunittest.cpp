/*
 * Tests how the layout of a track table header is stored and restored. HeaderViewState turns a
 * header into a base64 text of a protobuf message and back, and WTrackTableViewHeader keeps that
 * text in its model's settings and offers a menu to show or hide columns. The helpers build such
 * texts by hand, including damaged ones, and read the resulting header back as names and counts.
 * Throughout, a logical index is the column number in the model and a visual index is the place on
 * screen.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <climits>

#include "proto/headers.pb.h"
#include "test/unit/faketrackmodel.h"
#include "widget/headerviewstate.h"
#include "widget/wtracktableviewheader.h"

namespace {

using Column = FakeTrackModel::Column;

// One entry of a stored layout. It has no visual index, because storedText() takes that from the
// place in the list.
struct StoredColumn {
    bool hidden;
    int size;
    int logicalIndex;
    const char* name;  // null: no name stored
};

struct StoredSort {
    bool shown;
    int section;
    int order;
};

// Builds a layout as the settings would hold it, without needing a header. This allows contents
// that a real header would not produce, such as negative indexes.
QString storedText(const QList<StoredColumn>& columns, StoredSort sort = {false, 0, 0}) {
    tarvo::library::HeaderViewState message;
    int visual = 0;
    for (const StoredColumn& column : columns) {
        auto* pState = message.add_header_state();
        pState->set_hidden(column.hidden);
        pState->set_size(column.size);
        pState->set_logical_index(column.logicalIndex);
        pState->set_visual_index(visual++);
        if (column.name) {
            pState->set_column_name(column.name);
        }
    }
    message.set_sort_indicator_shown(sort.shown);
    // Section and order are written only with a shown indicator, so by default both fields stay
    // unset in the message.
    if (sort.shown) {
        message.set_sort_indicator_section(sort.section);
        message.set_sort_order(sort.order);
    }
    // The text is made by HeaderViewState itself, so it has the form that its constructor for
    // texts reads.
    return HeaderViewState(message).saveState();
}

tarvo::library::HeaderViewState parsedMessage(const QString& text) {
    tarvo::library::HeaderViewState message;
    // Undoes the base64 step, so that tests can check single fields of the message.
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    EXPECT_TRUE(message.ParseFromArray(bytes.constData(), bytes.size()));
    return message;
}

// Field names of the visible sections, left to right.
QStringList visibleNames(const QHeaderView& header) {
    QStringList names;
    for (int visual = 0; visual < header.count(); ++visual) {
        // The loop runs over places on screen, while hiding and header data go by logical index,
        // so each place is translated first.
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical)) {
            names << header.model()
                             ->headerData(logical, Qt::Horizontal, TrackModel::kHeaderNameRole)
                             .toString();
        }
    }
    return names;
}

int visibleCount(const QHeaderView& header) {
    int count = 0;
    for (int i = 0; i < header.count(); ++i) {
        count += header.isSectionHidden(i) ? 0 : 1;
    }
    return count;
}

QList<Column> namedColumns(const QStringList& names) {
    QList<Column> columns;
    for (const QString& name : names) {
        // The visible title is the name in capitals, so a mix-up of title and name would show. The
        // proposed width is 50.
        columns.append(Column{name.toUpper(), name, 50});
    }
    return columns;
}

QList<QAction*> menuActions(const WTrackTableViewHeader& header) {
    const QMenu* pMenu = header.findChild<QMenu*>();
    // Without a menu the list is empty, so the size checks of the callers fail before an action is
    // accessed.
    return pMenu ? pMenu->actions() : QList<QAction*>();
}

TEST(HeaderViewStateUnitTest, CaptureThenRestoreGivesTheSameLayout) {
    FakeTrackModel model(namedColumns({"artist", "title", "bpm", "comment"}));
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    // Moves "bpm" to the front, which gives the visual order 2, 0, 1, 3. The calls below still use
    // logical indexes, so resizing section 2 resizes "bpm".
    header.moveSection(header.visualIndex(2), 0);
    header.resizeSection(2, 45);
    header.resizeSection(0, 77);
    header.hideSection(1);
    header.setSortIndicatorShown(true);
    header.setSortIndicator(3, Qt::DescendingOrder);

    const QString saved = HeaderViewState(header).saveState();

    const tarvo::library::HeaderViewState message = parsedMessage(saved);
    ASSERT_EQ(4, message.header_state_size());
    EXPECT_EQ(2, message.header_state(0).logical_index());
    EXPECT_EQ(0, message.header_state(0).visual_index());
    EXPECT_EQ("bpm", message.header_state(0).column_name());
    // Entries are in visual order, so entry 2 is "title", logical index 1. Qt reports a hidden
    // section with size 0, and so it is stored.
    EXPECT_TRUE(message.header_state(2).hidden());
    EXPECT_EQ(0, message.header_state(2).size());
    EXPECT_EQ(3, message.sort_indicator_section());
    // Qt::DescendingOrder has the value 1.
    EXPECT_EQ(1, message.sort_order());

    QHeaderView restored(Qt::Horizontal);
    restored.setModel(&model);
    HeaderViewState(saved).restoreState(&restored);
    EXPECT_EQ(QStringList({"bpm", "artist", "comment"}), visibleNames(restored));
    EXPECT_EQ(45, restored.sectionSize(2));
    EXPECT_EQ(77, restored.sectionSize(0));
    EXPECT_TRUE(restored.isSectionHidden(1));
    EXPECT_EQ(3, restored.sortIndicatorSection());
    EXPECT_EQ(Qt::DescendingOrder, restored.sortIndicatorOrder());
    // Whether the indicator shows is the view's (sorting on); the restore
    // sets only its section and order.
    restored.setSortIndicatorShown(true);
    EXPECT_EQ(saved, HeaderViewState(restored).saveState());
}

TEST(HeaderViewStateUnitTest, NamesAreStoredOnlyWhereTheModelGivesOne) {
    // The second column gives an empty name, which must be stored as no name at all rather than as
    // an empty one.
    FakeTrackModel model({Column{"A", "artist", 50}, Column{"B", "", 50}});
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    const tarvo::library::HeaderViewState message =
            parsedMessage(HeaderViewState(header).saveState());
    ASSERT_EQ(2, message.header_state_size());
    EXPECT_TRUE(message.header_state(0).has_column_name());
    EXPECT_FALSE(message.header_state(1).has_column_name());
    EXPECT_FALSE(message.sort_indicator_shown());
    EXPECT_FALSE(message.has_sort_indicator_section());
}

TEST(HeaderViewStateUnitTest, HealthyNeedsOneVisibleColumn) {
    struct Case {
        const char* what;
        QList<StoredColumn> columns;
        bool healthy;
    };
    const QList<Case> cases = {
            {"no columns", {}, false},
            {"all hidden", {{true, 0, 0, "a"}, {true, 0, 1, "b"}}, false},
            {"one visible", {{true, 0, 0, "a"}, {false, 40, 1, "b"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.healthy, HeaderViewState(storedText(c.columns)).healthy());
    }
}

TEST(HeaderViewStateUnitTest, RestoreFollowsColumnsByName) {
    // The stored indexes no longer fit the model: "comment" was 2 and is now 1, "artist" was 0 and
    // is now 2. Going by index would give the width 60 to "artist".
    const QString saved = storedText({
            {false, 60, 2, "comment"},
            {false, 70, 0, "artist"},
            {true, 0, 1, "title"},
    });
    // The model's column order has changed since the layout was stored.
    FakeTrackModel model(namedColumns({"title", "comment", "artist"}));
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    HeaderViewState(saved).restoreState(&header);
    EXPECT_EQ(QStringList({"comment", "artist"}), visibleNames(header));
    EXPECT_EQ(60, header.sectionSize(1));
    EXPECT_EQ(70, header.sectionSize(2));
    EXPECT_TRUE(header.isSectionHidden(0));
}

TEST(HeaderViewStateUnitTest, ColumnsTheLayoutDoesNotListStayHidden) {
    // The model has two columns more than the layout. Both start out visible in a fresh header, so
    // the restore has to hide them.
    const QString saved = storedText({{false, 60, 0, "artist"}, {false, 70, 1, "title"}});
    FakeTrackModel model(namedColumns({"artist", "title", "bpm", "key"}));
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    HeaderViewState(saved).restoreState(&header);
    EXPECT_EQ(QStringList({"artist", "title"}), visibleNames(header));
}

TEST(HeaderViewStateUnitTest, UnknownNameKeepsItsStoredIndex) {
    // The model has no "gone", so the stored index 1 decides and "title" gets its width and its
    // first place. "artist" is still found by name.
    const QString saved = storedText({{false, 60, 1, "gone"}, {false, 70, 0, "artist"}});
    FakeTrackModel model(namedColumns({"artist", "title"}));
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    HeaderViewState(saved).restoreState(&header);
    EXPECT_EQ(QStringList({"title", "artist"}), visibleNames(header));
    EXPECT_EQ(60, header.sectionSize(1));
}

// Stored layouts come from the settings and may be damaged: whatever they
// hold, the header keeps a visible column.
TEST(HeaderViewStateUnitTest, DamagedLayoutNeverHidesEveryColumn) {
    struct Case {
        const char* what;
        QList<StoredColumn> columns;
    };
    // None of these names is in the model, so the indexes decide. Each case has a visible entry
    // and so passes healthy(), but following it literally would leave nothing to see. In the
    // first, section 0 is hidden, 7 does not exist among three sections, and 1 and 2 are not
    // listed.
    const QList<Case> cases = {
            {"index past the end", {{true, 0, 0, "x"}, {false, 50, 7, "y"}}},
            {"negative index", {{false, 50, -1, "x"}, {true, 0, 1, "y"}}},
            {"largest index", {{false, 50, INT_MAX, "x"}, {true, 0, 0, "y"}}},
            {"smallest index", {{false, 50, INT_MIN, "x"}}},
            {"visible column hidden again later",
                    {{false, 50, 1, "x"}, {true, 0, 1, "y"}, {true, 0, 0, "z"}}},
            {"visible column past the header's count",
                    {{true, 0, 0, "x"}, {true, 0, 1, "y"}, {true, 0, 2, "z"}, {false, 50, 1, "w"}}},
    };
    FakeTrackModel model(namedColumns({"artist", "title", "bpm"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderViewState state(storedText(c.columns));
        ASSERT_TRUE(state.healthy());
        QHeaderView header(Qt::Horizontal);
        header.setModel(&model);
        state.restoreState(&header);
        EXPECT_GT(visibleCount(header), 0);
    }
}

TEST(HeaderViewStateUnitTest, DamagedSortIndicatorIsNotApplied) {
    struct Case {
        StoredSort sort;
    };
    // The model has sections 0 to 2, so 3 is the first one out of range. The last two cases have a
    // valid section but an order that is neither 0 nor 1, the two values of Qt::SortOrder.
    const QList<Case> cases = {
            {{true, 3, 0}},
            {{true, 1000000, 1}},
            {{true, -7, 1}},
            {{true, 1, 2}},
            {{true, 1, -1}},
    };
    FakeTrackModel model(namedColumns({"artist", "title", "bpm"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sort.section << " " << c.sort.order);
        QHeaderView header(Qt::Horizontal);
        header.setModel(&model);
        // Starts from a known sort, so that an indicator left alone can be told from one that was
        // changed.
        header.setSortIndicator(0, Qt::AscendingOrder);
        HeaderViewState(storedText({{false, 50, 0, "artist"}}, c.sort)).restoreState(&header);
        EXPECT_EQ(0, header.sortIndicatorSection());
        EXPECT_EQ(Qt::AscendingOrder, header.sortIndicatorOrder());
    }
}

class WTrackTableViewHeaderTest : public testing::Test {
  protected:
    // An internal id column first, as the library's track models have.
    static QList<Column> libraryColumns() {
        // The flag on "Id" keeps it out of the menu, and the last flag on "Comment" hides that
        // column by default. A width of 0 means that the model proposes none.
        return {
                Column{"Id", "id", 0, true},
                Column{"Artist", "artist", 120},
                Column{"Title", "title", 0},
                Column{"Comment", "comment", 90, false, true},
        };
    }

    FakeTrackModel m_model{libraryColumns()};
};

TEST_F(WTrackTableViewHeaderTest, WithoutStoredLayoutTheModelProposesWidthsAndColumns) {
    WTrackTableViewHeader header(Qt::Horizontal, nullptr);
    // Read before the model is set, to compare with the width of "Title", for which the model
    // proposes none.
    const int qtDefaultWidth = header.defaultSectionSize();
    header.setModel(&m_model);
    EXPECT_FALSE(header.hasPersistedHeaderState());
    EXPECT_EQ(120, header.sectionSize(1));
    EXPECT_EQ(qtDefaultWidth, header.sectionSize(2));
    EXPECT_EQ(90, header.sectionSize(3));
    EXPECT_TRUE(header.sectionsMovable());
    EXPECT_EQ(20, header.minimumSectionSize());

    const QList<QAction*> actions = menuActions(header);
    // Four columns give three entries, as the internal one has none. Entry i therefore belongs to
    // section i + 1.
    ASSERT_EQ(3, actions.size());
    EXPECT_EQ("Artist", actions[0]->text());
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_EQ(1, header.hiddenCount());
}

TEST_F(WTrackTableViewHeaderTest, UnusableStoredLayoutGivesTheDefaults) {
    struct Case {
        const char* what;
        QString stored;
    };
    // The first two texts are rejected as a whole. The third passes healthy() because of its
    // visible entry, but 42 is out of range and the name unknown, so it turns out to be useless
    // only when restored.
    const QList<Case> cases = {
            {"not a message", QStringLiteral("BLAHBLAHBLAHBAD")},
            {"every column hidden",
                    storedText({{true, 0, 1, "artist"}, {true, 0, 2, "title"}})},
            {"visible column out of range",
                    storedText({{true, 0, 1, "artist"}, {true, 0, 2, "title"},
                            {false, 80, 42, "gone"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTrackModel model(libraryColumns());
        model.m_settings.insert("header_state_pb", c.stored);
        WTrackTableViewHeader header(Qt::Horizontal, nullptr);
        header.setModel(&model);
        // This tells only that a text is stored, not that it can be used.
        EXPECT_TRUE(header.hasPersistedHeaderState());
        // 120 is the width the model proposes for "Artist", so the defaults were applied.
        EXPECT_EQ(120, header.sectionSize(1));
        EXPECT_FALSE(header.isSectionHidden(1));
        EXPECT_GT(visibleCount(header), 0);
    }
}

TEST_F(WTrackTableViewHeaderTest, TheLastVisibleColumnCannotBeHidden) {
    WTrackTableViewHeader header(Qt::Horizontal, nullptr);
    header.setModel(&m_model);
    const QList<QAction*> actions = menuActions(header);
    ASSERT_EQ(3, actions.size());

    actions[1]->trigger();
    EXPECT_TRUE(header.isSectionHidden(2));
    // "Title" was hidden just before and "Comment" is hidden by default, so "Artist" is the last
    // one left. Triggering unchecks the action first, so the header has to check it again besides
    // keeping the section. The internal id column does not count as a visible one.
    actions[0]->trigger();
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_FALSE(header.isSectionHidden(1));

    actions[2]->trigger();
    EXPECT_FALSE(header.isSectionHidden(3));

    // A column number without an entry changes nothing.
    header.showOrHideColumn(0);
    header.showOrHideColumn(17);
    EXPECT_EQ(1, header.hiddenCount());
}

TEST_F(WTrackTableViewHeaderTest, NarrowAndHiddenColumnsAreGivenTheMinimumWidth) {
    // The stored width 5 is below the minimum of 20 and is raised, while 40 is kept.
    m_model.m_settings.insert("header_state_pb",
            storedText({{false, 5, 1, "artist"}, {true, 0, 2, "title"}, {false, 40, 3, "comment"}}));
    WTrackTableViewHeader header(Qt::Horizontal, nullptr);
    header.setModel(&m_model);
    EXPECT_EQ(20, header.sectionSize(1));
    EXPECT_EQ(40, header.sectionSize(3));
    EXPECT_TRUE(header.isSectionHidden(2));

    const QList<QAction*> actions = menuActions(header);
    ASSERT_EQ(3, actions.size());
    EXPECT_FALSE(actions[1]->isChecked());
    // "Title" was stored hidden with size 0. Shown with that width it would still be invisible, so
    // it gets the minimum.
    actions[1]->trigger();
    EXPECT_FALSE(header.isSectionHidden(2));
    EXPECT_EQ(20, header.sectionSize(2));
}

TEST_F(WTrackTableViewHeaderTest, LayoutSurvivesShowingAnotherModel) {
    // Each header saves into the settings of its own model. The second header stores the default
    // layout of the other model, which must not replace the one stored for m_model.
    FakeTrackModel other(libraryColumns());
    {
        WTrackTableViewHeader header(Qt::Horizontal, nullptr);
        header.setModel(&m_model);
        header.moveSection(header.visualIndex(3), 1);
        // "Comment" is hidden by default, so only a restored layout can show it later.
        header.showSection(3);
        header.resizeSection(2, 66);
        header.setSortIndicatorShown(true);
        header.setSortIndicator(2, Qt::DescendingOrder);
        header.saveHeaderState();
    }
    {
        WTrackTableViewHeader header(Qt::Horizontal, nullptr);
        header.setModel(&other);
        header.saveHeaderState();
    }
    WTrackTableViewHeader header(Qt::Horizontal, nullptr);
    header.setModel(&m_model);
    EXPECT_EQ(QStringList({"id", "comment", "artist", "title"}), visibleNames(header));
    EXPECT_EQ(66, header.sectionSize(2));
    EXPECT_EQ(2, header.sortIndicatorSection());
    EXPECT_EQ(Qt::DescendingOrder, header.sortIndicatorOrder());
    const QList<QAction*> actions = menuActions(header);
    ASSERT_EQ(3, actions.size());
    EXPECT_TRUE(actions[2]->isChecked());

    // The same model again keeps the menu as it is.
    header.setModel(&m_model);
    // The lists hold pointers, so a menu rebuilt with the same texts would not count as unchanged.
    EXPECT_EQ(actions, menuActions(header));
}

} // namespace
