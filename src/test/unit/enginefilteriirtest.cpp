/*
 * Feeds stereo sines, constants and noise through the IIR filters and compares the output with the
 * design library's response or with a twin filter that took another path. A filter carries its
 * history and a pending cross-fade from one call to the next, so the order of setFilterSpec,
 * cancelCrossfade and run decides what a test measures. A new or changed filter fades during its
 * next buffer; cancelCrossfade beforehand gives the plain filter at once. Exact comparisons need
 * twins that have seen the same left and right samples in the same order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/filters/enginefilterbessel4.h"
#include "fidlib/fidlib.h"

// The IIR stages: the cascade against the design library's response, the
// cross-fade after a change, channel separation and buffer handling.
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<CSAMPLE>;

// Both channels get the same value, and frames counts stereo pairs, so 4 frames give 8 samples.
// startFrame continues the phase of an earlier buffer: after 256 frames the next one starts at 256
// without a jump.
Samples sine(double hz, int frames, double amplitude = 0.5, int startFrame = 0) {
    Samples buffer(2 * frames);
    for (int f = 0; f < frames; ++f) {
        const double value = amplitude * std::sin(2 * kPi * hz * (startFrame + f) / kRate);
        buffer[2 * f] = static_cast<CSAMPLE>(value);
        buffer[2 * f + 1] = static_cast<CSAMPLE>(value);
    }
    return buffer;
}

// Passes the number of samples, not frames. The filter keeps its state, so two runs in a row act
// as one continuous stream.
Samples run(EngineFilterIIRBase* filter, const Samples& in) {
    Samples out(in.size());
    filter->process(in.data(), out.data(), static_cast<int>(in.size()));
    return out;
}

// The three filters of the waveform bands, settled.
struct Bands {
    Bands() {
        for (EngineFilterIIRBase* filter : all()) {
            filter->cancelCrossfade();
        }
    }
    // The order low, band, high is relied on by tests that index in parallel. The pointers lead
    // into this object and must not outlive it.
    std::vector<EngineFilterIIRBase*> all() {
        return {&low, &band, &high};
    }
    EngineFilterBessel4Low low{kRate, 600};
    EngineFilterBessel4Band band{kRate, 600, 4000};
    EngineFilterBessel4High high{kRate, 4000};
};

TEST(EngineFilterIIRTest, SteadySineComesOutAtTheDesignedMagnitude) {
    // The cascade with its built-in numerators must be the filter the
    // library designed: same magnitude for every section arrangement.
    struct Case {
        const char* spec;
        double f0, f1;
    };
    const Case designs[] = {{"LpBe4", 600, 0}, {"BpBe4", 600, 4000}, {"HpBe4", 4000, 0}};
    // The frequencies lie below, on and between the corners and above both; 1549 is about the
    // geometric mean of 600 and 4000, the middle of the band-pass.
    for (double hz : {150.0, 600.0, 1549.0, 4000.0, 10000.0}) {
        Bands bands;
        const int frames = kRate; // one second settles every band
        const Samples in = sine(hz, frames);
        int index = 0;
        for (EngineFilterIIRBase* filter : bands.all()) {
            const Case& design = designs[index++];
            SCOPED_TRACE(std::string(design.spec) + " at " + std::to_string(hz));
            const Samples out = run(filter, in);
            double peak = 0;
            // Only the second half is measured, since the start-up transient could exceed the
            // steady peak.
            for (int f = frames / 2; f < frames; ++f) {
                peak = std::max(peak, std::fabs(static_cast<double>(out[2 * f])));
            }
            FidFilter* list = fid_design_filter(design.spec, kRate, design.f0, design.f1, 0,
                    nullptr);
            // The library wants the frequency as a fraction of the sample rate, so 600 Hz is
            // passed as about 0.0136. The factor 0.5 is the amplitude of the input sine.
            const double expected = 0.5 * fid_response(list, hz / kRate);
            // The design comes back as one block from malloc, which the caller has to free.
            std::free(list);
            EXPECT_NEAR(expected, peak, 2e-3 * 0.5 + 1e-6);
        }
    }
}

TEST(EngineFilterIIRTest, SettledLowPassRisesToOneAndHighPassDecays) {
    Bands bands;
    // A constant input is 0 Hz, which a low-pass passes at gain 1 and a high-pass blocks. Forty
    // buffers of 1024 frames give the filters most of a second to settle.
    const Samples ones(2 * 1024, 1.0f);
    Samples low, high;
    for (int buffer = 0; buffer < 40; ++buffer) {
        low = run(&bands.low, ones);
        high = run(&bands.high, ones);
    }
    for (size_t i = low.size() - 8; i < low.size(); ++i) {
        EXPECT_NEAR(1.0, low[i], 1e-5);
        EXPECT_NEAR(0.0, high[i], 1e-5);
    }
    // The first settled buffer starts from rest and rises.
    EngineFilterBessel4Low fresh(kRate, 600);
    fresh.cancelCrossfade();
    const Samples first = run(&fresh, ones);
    // The very first output is already above zero, so the cascade adds no whole frame of delay.
    // Index 200 is the left sample of frame 100.
    EXPECT_GT(first[0], 0.0f);
    EXPECT_LT(first[0], first[200]);
}

TEST(EngineFilterIIRTest, NewFilterIsSilentForHalfABufferThenFadesIn) {
    const int count = 64;
    const Samples in = sine(1000, count / 2);
    EngineFilterBessel4Low fresh(kRate, 600);
    EngineFilterBessel4Low settled(kRate, 600);
    settled.cancelCrossfade();
    const Samples out = run(&fresh, in);
    const Samples reference = run(&settled, in);
    for (int i = 0; i < count; i += 2) {
        SCOPED_TRACE(i);
        // With 64 samples the gain is 0 up to i = 32, then grows by 4/64 per frame: 0.0625 at i =
        // 34 and 0.9375 at i = 62. It would reach 1 with the first frame of the next buffer.
        const double fade = i < count / 2 ? 0.0 : (i - count / 2) / 2 * 4.0 / count;
        EXPECT_NEAR(reference[i] * fade, out[i], 1e-7);
        EXPECT_NEAR(reference[i + 1] * fade, out[i + 1], 1e-7);
    }
    // The next buffer is the filter alone.
    const Samples next = sine(1000, count / 2, 0.5, count / 2);
    // Exact equality shows that the fade scales only the output: the filter's history ran at full
    // level even through the silent half.
    EXPECT_EQ(run(&settled, next), run(&fresh, next));

    // Settled at once (under either name), there is no fade at all.
    EngineFilterBessel4Low marked(kRate, 600);
    static_cast<EngineFilterIIRBase&>(marked).markSettled();
    EXPECT_EQ(reference, run(&marked, in));
}

TEST(EngineFilterIIRTest, ChangedFilterCrossfadesFromTheOldOne) {
    // Count 8: frames 0 to 2 are the old filter (frame 2 at s = 0), frame 3
    // is the mean of old and new; the new one starts from silence.
    const Samples warmUp = sine(700, 256);
    EngineFilterIIR<4, IirLowPass> changed;
    EngineFilterIIR<4, IirLowPass> old;
    // Both get the same design and warm-up, so their histories match until one of them is changed.
    for (auto* filter : {&changed, &old}) {
        filter->setFilterSpec("LpBe4", kRate, 2000, 0, 0);
        filter->cancelCrossfade();
        run(filter, warmUp);
    }
    // Gets no warm-up, because the changed filter must also start its new design with an empty
    // history.
    EngineFilterIIR<4, IirLowPass> fresh;
    fresh.setFilterSpec("LpBe4", kRate, 500, 0, 0);
    fresh.cancelCrossfade();

    changed.setFilterSpec("LpBe4", kRate, 500, 0, 0);
    // Starts at frame 256, where the warm-up ended; a phase jump would disturb the old filter's
    // output.
    const Samples in = sine(700, 4, 0.5, 256);
    const Samples out = run(&changed, in);
    const Samples oldOut = run(&old, in);
    const Samples freshOut = run(&fresh, in);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(oldOut[i], out[i]) << i;
    }
    for (int i = 6; i < 8; ++i) {
        // Samples 6 and 7 are frame 3, one frame past the middle, so the new share is 1 * 4 / 8 =
        // 0.5.
        EXPECT_NEAR(0.5 * (oldOut[i] + freshOut[i]), out[i], 1e-7) << i;
    }
    const Samples next = sine(700, 4, 0.5, 260);
    // Once the fade buffer is over, nothing of the old filter may remain in the output.
    EXPECT_EQ(run(&fresh, next), run(&changed, next));
}

// Largest step between neighbouring left samples.
double largestStep(const Samples& buffer, CSAMPLE before) {
    double largest = 0;
    CSAMPLE previous = before;
    for (size_t i = 0; i < buffer.size(); i += 2) {
        largest = std::max(largest, std::fabs(static_cast<double>(buffer[i] - previous)));
        previous = buffer[i];
    }
    return largest;
}

TEST(EngineFilterIIRTest, ChangingCornersMidStreamDoesNotClick) {
    // A sine through a low-pass whose corner moves every buffer: each
    // change cross-fades, so no step exceeds the sine's own slope by much.
    // Cancelling the cross-fade on a change shows what a click looks like.
    const int frames = 512;
    const double corners[] = {4000, 900, 3000, 600, 2000, 700, 4000};
    for (bool crossfade : {true, false}) {
        SCOPED_TRACE(crossfade ? "cross-faded" : "switched");
        EngineFilterIIR<4, IirLowPass> filter;
        filter.setFilterSpec("LpBe4", kRate, 4000, 0, 0);
        filter.cancelCrossfade();
        CSAMPLE last = 0;
        double steady = 0;
        double atChanges = 0;
        int frame = 0;
        for (int buffer = 0; buffer < 4; ++buffer, frame += frames) {
            const Samples out = run(&filter, sine(300, frames, 0.5, frame));
            // The first two buffers hold the rise from rest. The two that follow span 1024 frames,
            // about seven periods of 300 Hz, so the steepest slope is among them.
            if (buffer > 1) {
                steady = std::max(steady, largestStep(out, last));
            }
            // The samples are interleaved, so the last left one is second from the end.
            last = out[out.size() - 2];
        }
        for (double corner : corners) {
            filter.setFilterSpec("LpBe4", kRate, corner, 0, 0);
            if (!crossfade) {
                filter.cancelCrossfade();
            }
            // frame runs on across the corner changes, so the input has no jump and a large step
            // can only come from the filter.
            const Samples out = run(&filter, sine(300, frames, 0.5, frame));
            atChanges = std::max(atChanges, largestStep(out, last));
            last = out[out.size() - 2];
            frame += frames;
        }
        if (crossfade) {
            EXPECT_LT(atChanges, 1.2 * steady);
        } else {
            // This half proves that the measure works: if switching hard gave no large step
            // either, the limit above would mean nothing.
            EXPECT_GT(atChanges, 5 * steady);
        }
    }
}

// Left carries a signal; right carries noise in one filter and silence in
// its twin. Left must not depend on right, and a right channel that only
// ever carried silence stays exactly 0: settled, changed, and new.
template<typename Filter, typename... Args>
void expectChannelsKeptApart(const char* spec, double f0, double f1, Args... args) {
    const int frames = 300;
    Samples leftOnly(2 * frames, 0.0f);
    Samples both(2 * frames);
    for (int f = 0; f < frames; ++f) {
        leftOnly[2 * f] = both[2 * f] = static_cast<CSAMPLE>(std::sin(f * 0.37) * 0.8);
        // The remainder runs from 0 to 200, which gives noise from -1 to 1: frame 0 is -1.0, and
        // frame 1 has remainder 80 and is -0.2.
        both[2 * f + 1] = static_cast<CSAMPLE>(((f * 7919) % 201 - 100) / 100.0);
    }
    for (const char* state : {"settled", "changed", "new"}) {
        SCOPED_TRACE(state);
        Filter withNoise(args...);
        Filter withSilence(args...);
        // A "new" filter skips settling and warm-up, so its first compared buffer is the silent
        // half and the fade-in.
        if (std::strcmp(state, "new") != 0) {
            withNoise.cancelCrossfade();
            withSilence.cancelCrossfade();
            run(&withNoise, both);
            run(&withSilence, leftOnly);
        }
        // No cancelCrossfade follows, so the first buffer below mixes old and new design and both
        // paths are checked for leaks.
        if (std::strcmp(state, "changed") == 0) {
            withNoise.setFilterSpec(spec, kRate, f0, f1, 0);
            withSilence.setFilterSpec(spec, kRate, f0, f1, 0);
        }
        // The first buffer may contain a fade, the second is the filter alone.
        for (int buffer = 0; buffer < 2; ++buffer) {
            const Samples noisy = run(&withNoise, both);
            const Samples quiet = run(&withSilence, leftOnly);
            double leftLevel = 0;
            for (int f = 0; f < frames; ++f) {
                ASSERT_EQ(noisy[2 * f], quiet[2 * f]) << f;
                ASSERT_EQ(0.0f, quiet[2 * f + 1]) << f;
                leftLevel += std::fabs(quiet[2 * f]);
            }
            // Without this, a filter that puts out only zeros would pass the comparisons above.
            EXPECT_GT(leftLevel, 0.0);
        }
    }
}

TEST(EngineFilterIIRTest, LeftAndRightAreKeptApart) {
    {
        SCOPED_TRACE("low");
        // The new spec has to be of the filter's own type, since the number of coefficients must
        // fit, but with other corners so that the design really changes.
        expectChannelsKeptApart<EngineFilterBessel4Low>("LpBe4", 1000, 0, kRate, 600.0);
    }
    {
        SCOPED_TRACE("band");
        expectChannelsKeptApart<EngineFilterBessel4Band>(
                "BpBe4", 300, 3000, kRate, 600.0, 4000.0);
    }
    {
        SCOPED_TRACE("high");
        expectChannelsKeptApart<EngineFilterBessel4High>("HpBe4", 3000, 0, kRate, 4000.0);
    }
}

TEST(EngineFilterIIRTest, InPlaceEqualsSeparateBuffers) {
    // 333 frames are 666 samples, so half the count is odd and the middle of the fade does not
    // fall on a frame boundary.
    const Samples in = sine(2500, 333);
    for (bool settle : {false, true}) {
        Bands separate;
        Bands inPlace;
        // Bands settles its filters on construction, so these two are the ones that still fade
        // when settle is false.
        EngineFilterBessel4Low freshSeparate(kRate, 600);
        EngineFilterBessel4Low freshInPlace(kRate, 600);
        std::vector<EngineFilterIIRBase*> a = separate.all();
        std::vector<EngineFilterIIRBase*> b = inPlace.all();
        a.push_back(&freshSeparate);
        b.push_back(&freshInPlace);
        for (size_t k = 0; k < a.size(); ++k) {
            SCOPED_TRACE(k);
            if (settle) {
                a[k]->cancelCrossfade();
                b[k]->cancelCrossfade();
            }
            const Samples expected = run(a[k], in);
            Samples buffer = in;
            // Input and output are the same memory, so each sample must be read before its place
            // is overwritten, also while two filters are mixed.
            b[k]->process(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
            EXPECT_EQ(expected, buffer);
        }
    }
}

TEST(EngineFilterIIRTest, EmptyBufferOnlyEndsAPendingCrossfade) {
    EngineFilterBessel4High filter(kRate, 4000);
    EngineFilterBessel4High settled(kRate, 4000);
    settled.cancelCrossfade();
    CSAMPLE untouched = 7.0f;
    // A count of 0 touches no sample but uses up the start-up fade, so the next buffer equals that
    // of a filter settled by hand.
    filter.process(&untouched, &untouched, 0);
    EXPECT_EQ(7.0f, untouched);
    const Samples in = sine(5000, 64);
    EXPECT_EQ(run(&settled, in), run(&filter, in));
}

TEST(EngineFilterIIRTest, OddCountLeavesTheLastSampleAlone) {
    // Only whole frames are filtered; nothing past the buffer is read or
    // written (the sanitizer build checks the bounds).
    const Samples in = sine(1000, 4);
    for (bool settle : {false, true}) {
        EngineFilterBessel4Low odd(kRate, 600);
        EngineFilterBessel4Low even(kRate, 600);
        if (settle) {
            odd.cancelCrossfade();
            even.cancelCrossfade();
        }
        // Heap blocks of exactly 7 samples, so that a step beyond the third frame's partner sample
        // is out of bounds for the sanitizer.
        std::unique_ptr<CSAMPLE[]> oddIn(new CSAMPLE[7]);
        std::unique_ptr<CSAMPLE[]> oddOut(new CSAMPLE[7]);
        std::copy(in.begin(), in.begin() + 7, oddIn.get());
        std::fill(oddOut.get(), oddOut.get() + 7, 9.0f);
        odd.process(oddIn.get(), oddOut.get(), 7);
        Samples evenOut(6);
        even.process(in.data(), evenOut.data(), 6);
        // In the unsettled pass this covers the fade as well: 7 samples must ramp exactly as 6 do.
        EXPECT_EQ(evenOut, Samples(oddOut.get(), oddOut.get() + 6));
        EXPECT_EQ(9.0f, oddOut[6]);
    }
}

TEST(EngineFilterIIRTest, OverlongSpecChangesNothing) {
    // Passed on, this text would end the process in the design library.
    const std::string overlong(kFidSpecLength, 'x');
    const Samples in = sine(800, 100);
    EngineFilterBessel4Low filter(kRate, 600);
    EngineFilterBessel4Low twin(kRate, 600);
    run(&filter, in);
    run(&twin, in);
    // The call must return before it touches coefficients or starts a fade; either would make the
    // next buffer differ from the twin's.
    filter.setFilterSpec(overlong.c_str(), kRate, 2000, 0, 0);
    const Samples next = sine(800, 100, 0.5, 100);
    EXPECT_EQ(run(&twin, next), run(&filter, next));
}

} // namespace

namespace {

TEST(EngineFilterIIRDeathTest, DesignOfAnotherSizeEndsWithoutOverrunningTheCoefficients) {
    // The band-pass design has eight variable coefficients; a four-slot
    // cascade gets four written at most before the library gives up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineFilterIIR<4, IirLowPass> filter;
    // The library prints its message and ends the process with code 1, so the call runs in a child
    // and the filter in this process stays as it was. The expected text is a regular expression,
    // in which a full stop matches any character.
    EXPECT_EXIT(filter.setFilterSpec("BpBe4", kRate, 600, 4000, 0), testing::ExitedWithCode(1),
            "fidlib error: fid_design_coef called with the wrong number of coefficients.\n"
            "  Given 4, expecting 8");
    EXPECT_EXIT(filter.setFilterSpec("LpBe4/", kRate, 600, 0, 0), testing::ExitedWithCode(1),
            "fidlib error: Bad match of spec-string \"LpBe4/\"");
}

} // namespace
