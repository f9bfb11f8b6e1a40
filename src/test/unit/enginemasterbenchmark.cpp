#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "test/testenginemaster.h"
#include "test/unit/alternatetiming.h"
#include "test/unit/mockenginechannel.h"
#include "util/sampleutil.h"

namespace {

constexpr int kFrames = 512;
constexpr int kSamples = 2 * kFrames;

// What any mixer must do at least: read every channel buffer once and
// write every output the sound devices read (master, headphones, booth,
// three buses, side chain). Channel by channel with the vectorised sample
// routines, the fastest passes the program has.
void mixFloor(const std::vector<const CSAMPLE*>& channels, CSAMPLE* const* pOutputs) {
    CSAMPLE* pSum = pOutputs[0];
    SampleUtil::copy(pSum, channels[0], kSamples);
    for (std::size_t k = 1; k < channels.size(); ++k) {
        SampleUtil::add(pSum, channels[k], kSamples);
    }
    for (int output = 1; output < 7; ++output) {
        SampleUtil::copy(pOutputs[output], pSum, kSamples);
    }
}

// EngineMaster::process with n playing channels (spread over the three
// buses, the first also on the headphones) against the floor loop over the
// same channel buffers, alternating in one run. The iteration time is the
// master's; "ratio" is master / floor.
void BM_EngineMasterProcess(benchmark::State& state) {
    const int numChannels = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    ChannelHandleFactory factory;
    auto pMaster = std::make_unique<TestEngineMaster>(pConfig, "[Master]", nullptr, &factory, false);
    std::vector<const CSAMPLE*> channelBuffers;
    for (int i = 0; i < numChannels; ++i) {
        const QString group = QStringLiteral("[Channel%1]").arg(i + 1);
        auto* pChannel = new MockEngineChannel(pMaster->registerChannelGroup(group),
                static_cast<EngineChannel::Orientation>(i % 3));
        // Playing: the buffer holds audio; decoding is not measured.
        pChannel->m_fill = false;
        pChannel->setMaster(true);
        pChannel->setPfl(i == 0);
        pMaster->addChannel(pChannel);
        CSAMPLE* pBuffer = const_cast<CSAMPLE*>(pMaster->getChannelBuffer(group));
        for (int s = 0; s < kSamples; ++s) {
            pBuffer[s] = static_cast<CSAMPLE>((s * (i + 3)) % 200 - 100) * 0.001f;
        }
        channelBuffers.push_back(pBuffer);
    }
    std::vector<std::vector<CSAMPLE>> floorOutputs(7, std::vector<CSAMPLE>(kSamples));
    CSAMPLE* pFloorOutputs[7];
    for (int output = 0; output < 7; ++output) {
        pFloorOutputs[output] = floorOutputs[output].data();
    }
    // Let every gain ramp settle.
    for (int i = 0; i < 10; ++i) {
        pMaster->process(kSamples);
    }

    const AlternateTimes times = timeAlternately(state,
            [&] { pMaster->process(kSamples); },
            [&] { mixFloor(channelBuffers, pFloorOutputs); });
    state.counters["master_ns"] = times.firstNs;
    state.counters["floor_ns"] = times.secondNs;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
    pMaster.reset();
}
BENCHMARK(BM_EngineMasterProcess)->Arg(4)->Arg(8)->Arg(16)->UseManualTime();

} // namespace
