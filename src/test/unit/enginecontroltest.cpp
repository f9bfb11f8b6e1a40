#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/enginecontrol.h"

namespace {

TEST(EngineControlTest, StartsAtZero) {
    EngineControl control("[Channel1]", UserSettingsPointer());
    const SampleOfTrack record = control.getSampleOfTrack();
    EXPECT_EQ(0.0, record.current);
    EXPECT_EQ(0.0, record.total);
    EXPECT_EQ(0.0, record.rate);
    EXPECT_EQ(nullptr, control.getEngineBuffer());
    EXPECT_EQ(nullptr, control.getEngineMaster());
    control.setCurrentSample(10.0, 20.0, 44100.0);
    EXPECT_EQ(10.0, control.getSampleOfTrack().current);
    EXPECT_EQ(20.0, control.getSampleOfTrack().total);
    EXPECT_EQ(44100.0, control.getSampleOfTrack().rate);
}

// One writer publishes records whose fields belong together; two readers
// must never see a mix of two. (A reader may get a record a few writes
// old: it steps back past a slot that the writer holds.)
TEST(EngineControlTest, ReadersNeverSeeAMixedRecord) {
    EngineControl control("[Channel1]", UserSettingsPointer());
    std::atomic<bool> start{false};
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    auto reader = [&] {
        while (!start.load()) {
        }
        while (!done.load()) {
            const SampleOfTrack record = control.getSampleOfTrack();
            if (record.total != 2 * record.current || record.rate != 3 * record.current) {
                ++mixed;
            }
        }
    };
    std::thread reader1(reader);
    std::thread reader2(reader);
    start.store(true);
    for (int i = 1; i <= 200000; ++i) {
        control.setCurrentSample(i, 2.0 * i, 3.0 * i);
    }
    done.store(true);
    reader1.join();
    reader2.join();
    EXPECT_EQ(0, mixed.load());
    EXPECT_EQ(200000.0, control.getSampleOfTrack().current);
}

} // namespace
