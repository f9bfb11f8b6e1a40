/*
 * Tests the numbering of channel groups and the map keyed by the resulting handles. A factory
 * hands out numbers from 0 in order of first request, and the map then stores values under these
 * handles.
 */
#include <gtest/gtest.h>

#include <QString>

#include "engine/channelhandle.h"
#include "test/tarvotest.h"

namespace {

TEST(ChannelHandleTest, BasicUsage) {
    ChannelHandleFactory factory;
    const QString group = "[Test]";
    const QString group2 = "[Test2]";
    const ChannelHandle nullHandle;

    EXPECT_EQ(nullHandle, nullHandle);
    EXPECT_FALSE(nullHandle.valid());
    // Looking a group up does not create it; getOrCreateHandle() does, and a repeated request
    // returns the same number.
    EXPECT_FALSE(factory.handleForGroup(group).valid());
    EXPECT_EQ(0, factory.getOrCreateHandle(group).handle());
    EXPECT_EQ(0, factory.getOrCreateHandle(group).handle());

    const ChannelHandle testHandle = factory.handleForGroup(group);
    EXPECT_TRUE(testHandle.valid());
    // Zero is a valid number, so validity has to be asked through valid().
    EXPECT_EQ(0, testHandle.handle());
    EXPECT_QSTRING_EQ(group, factory.groupForHandle(testHandle));
    EXPECT_NE(nullHandle, testHandle);
    EXPECT_EQ(testHandle, testHandle);

    EXPECT_FALSE(factory.handleForGroup(group2).valid());
    EXPECT_EQ(1, factory.getOrCreateHandle(group2).handle());
    EXPECT_EQ(1, factory.getOrCreateHandle(group2).handle());

    const ChannelHandle testHandle2 = factory.handleForGroup(group2);
    EXPECT_TRUE(testHandle2.valid());
    EXPECT_EQ(1, testHandle2.handle());
    EXPECT_QSTRING_EQ(group2, factory.groupForHandle(testHandle2));
    EXPECT_NE(nullHandle, testHandle2);
    EXPECT_EQ(testHandle2, testHandle2);
    EXPECT_NE(testHandle, testHandle2);
}

TEST(ChannelHandleTest, ChannelHandleMap) {
    ChannelHandleFactory factory;
    const ChannelHandle test = factory.getOrCreateHandle("[Test]");
    EXPECT_TRUE(test.valid());
    const ChannelHandle test2 = factory.getOrCreateHandle("[Test2]");
    EXPECT_TRUE(test2.valid());

    ChannelHandleMap<QString> map;
    // An invalid handle reads as a default-constructed value.
    EXPECT_QSTRING_EQ(QString(), map.at(ChannelHandle()));

    // Handle 1 is set before handle 0, so the map must accept entries out of order.
    map.set(test2, "bar");
    EXPECT_QSTRING_EQ("bar", map.at(test2));

    map.set(test, "foo");
    EXPECT_QSTRING_EQ("foo", map.at(test));

    // ref() gives access to the stored value itself, so chop() turns "foo" into "fo" in place.
    map.ref(test).chop(1);
    EXPECT_QSTRING_EQ("fo", map.at(test));

    map.set(test, "foo");
    EXPECT_QSTRING_EQ("foo", map.at(test));
}

} // namespace
