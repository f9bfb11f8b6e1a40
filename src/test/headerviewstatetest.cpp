/*
 * Checks that a table header layout survives the way between the protobuf message, the
 * HeaderViewState object and its string form. One test starts from a message built by hand, one
 * from a stored string and one from text that must be refused. The checks compare whole strings or
 * the health flag, not single columns.
 */
#include <gtest/gtest.h>

#include <QString>

#include "proto/headers.pb.h"
#include "widget/headerviewstate.h"

namespace {

// A stored layout of 31 columns, sorted descending on section 22.
const QString kGoodSerializedProto = QStringLiteral(
        "ChEIARAAGAEgACoHcHJldmlldwoICAAQSxgEIAEKEggBEAAYAiACKghjb3ZlcmFydAoICAEQABgDIAMKCAgBEAAYBSAECggIABBaGBYgBQoICAEQABgGIAYKCQgAEPwBGBcgBwoJCAAQvAEYByAICgkIABDmARgIIAkKCAgBEAAYCSAKCggIARAAGAogCwoJCAAQkwQYGSAMCggIARAAGAwgDQoICAEQABgNIA4KCAgBEAAYDiAPCggIARAAGBAgEAoICAAQVxgRIBEKCAgBEAAYEiASCggIABBGGBMgEwoICAAQMhgPIBQKCAgAEHUYCyAVCggIARAAGBQgFgoICAAQNxgVIBcKCAgBEAAYGCAYCggIARAAGBogGQoICAEQABgbIBoKCAgBEAAYHCAbCggIARAAGAAgHAoICAEQABgdIB0KCAgBEAAYHiAeEAEYFiAB");

class HeaderViewStateTest : public testing::Test {};

TEST_F(HeaderViewStateTest, RoundTrip) {
    tarvo::library::HeaderViewState headerViewState_pb;
    tarvo::library::HeaderViewState_HeaderState* header_state_pb =
            headerViewState_pb.add_header_state();
    header_state_pb->set_hidden(true);
    header_state_pb->set_size(50);
    header_state_pb->set_logical_index(10);
    header_state_pb->set_visual_index(2);
    header_state_pb->set_column_name("MyCol");
    // The pointer now refers to a second entry. The message owns both entries, so nothing is
    // deleted here.
    header_state_pb = headerViewState_pb.add_header_state();
    header_state_pb->set_hidden(false);
    header_state_pb->set_size(22);
    header_state_pb->set_logical_index(6);
    header_state_pb->set_visual_index(3);
    header_state_pb->set_column_name("MyOtherCol");
    headerViewState_pb.set_sort_indicator_shown(true);
    headerViewState_pb.set_sort_indicator_section(1);
    headerViewState_pb.set_sort_order(1);

    const HeaderViewState view_state(headerViewState_pb);
    const QString saved_state = view_state.saveState();

    const HeaderViewState loaded_state(saved_state);
    ASSERT_EQ(saved_state, loaded_state.saveState());
    // Two empty strings would pass the comparison above, so this rules out a save that yields
    // nothing.
    ASSERT_NE(QString(""), saved_state);
}

TEST_F(HeaderViewStateTest, GoodHeaderState) {
    const HeaderViewState view_state(kGoodSerializedProto);
    ASSERT_TRUE(view_state.healthy());
    // The text must match character for character, so a change in what is serialized, or in its
    // order, shows up here.
    ASSERT_EQ(kGoodSerializedProto, view_state.saveState());
}

TEST_F(HeaderViewStateTest, BadHeaderState) {
    const HeaderViewState view_state(QStringLiteral("BLAHBLAHBLAHBAD"));
    ASSERT_FALSE(view_state.healthy());
}

} // namespace
