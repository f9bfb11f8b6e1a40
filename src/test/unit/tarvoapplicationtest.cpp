/*
 * Checks the application object of the test run itself, and the value types that Qt's meta-type
 * system must know by name. Nothing is set up here: the tests read process-wide state, and the
 * first one needs a TarvoApplication to exist already.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>

#include "soundio/sounddeviceid.h"
#include "tarvoapplication.h"
#include "util/duration.h"

namespace {

TEST(TarvoApplicationTest, IsTheRunsApplicationObject) {
    auto* pApplication = qobject_cast<TarvoApplication*>(QCoreApplication::instance());
    ASSERT_NE(nullptr, pApplication);
    // The lookup by name gives the object itself for its own class and null for an unknown or a
    // null name.
    EXPECT_EQ(pApplication, pApplication->qt_metacast("TarvoApplication"));
    EXPECT_EQ(nullptr, pApplication->qt_metacast("NoSuchClass"));
    EXPECT_EQ(nullptr, pApplication->qt_metacast(nullptr));
    EXPECT_STREQ("QApplication", pApplication->metaObject()->superClass()->className());
}

TEST(TarvoApplicationTest, ValueTypesAreRegisteredByName) {
    for (const char* name : {"TrackId",
                 "QList<TrackId>",
                 "QSet<TrackId>",
                 "CrateId",
                 "QList<CrateId>",
                 "QSet<CrateId>",
                 "TrackPointer",
                 "tarvo::ReplayGain",
                 "tarvo::Bpm",
                 "tarvo::Duration",
                 "SoundDeviceId"}) {
        SCOPED_TRACE(name);
        // The lookup goes by the exact text at run time, so a type registered under another
        // spelling counts as unknown.
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(name));
    }
    EXPECT_EQ(qMetaTypeId<tarvo::Duration>(), QMetaType::type("tarvo::Duration"));
    // A duration travels in a QVariant by value.
    const QVariant variant = QVariant::fromValue(tarvo::Duration::fromMillis(3));
    // 3 ms are 3,000,000 ns.
    EXPECT_EQ(3000000, variant.value<tarvo::Duration>().toIntegerNanos());
    // Device ids in QVariants compare by value.
    const QVariant card = QVariant::fromValue(SoundDeviceId("Card", "hw:0,0", 1));
    EXPECT_TRUE(card == QVariant::fromValue(SoundDeviceId("Card", "hw:0,0", 1)));
    EXPECT_FALSE(card == QVariant::fromValue(SoundDeviceId("Card", "hw:0,0", 2)));
    const SoundDeviceId first("A", "", 9);
    const SoundDeviceId second("Card", "hw:0,0", 1);
    int order = 0;
    // Returns false when the type has no registered comparison, and order would then mean nothing.
    ASSERT_TRUE(QMetaType::compare(&first, &second, qMetaTypeId<SoundDeviceId>(), &order));
    // Negative means first sorts before second, although its last number is the larger one, 9
    // against 1.
    EXPECT_GT(0, order);
}

} // namespace
