// Decoding benchmarks: each test format decoded whole, once straight
// through its library and once through the sound-source proxy, in chunks
// of the same size. Compare BM_DecodeProxy/<format> with
// BM_DecodeRaw/<format> of the same run for the proxy's overhead.
//   tarvo-unit-tests --benchmark --benchmark_filter=BM_Decode

#include <benchmark/benchmark.h>

#include <QDir>
#include <QUrl>

#include "sources/soundsourceproxy.h"
#include "test/unit/rawaudiodecoder.h"
#include "util/samplebuffer.h"

namespace {

using rawaudiodecoder::Format;

// The path is resolved against the current working directory, so the benchmarks find their files
// only when started from the directory that contains src/test.
QString testFilePath(const char* fileName) {
    return QDir::current().absoluteFilePath(
            QStringLiteral("src/test/id3-test-data/") + QString::fromLatin1(fileName));
}

void BM_DecodeRaw(benchmark::State& state, Format format, const char* fileName) {
    const QString filePath = testFilePath(fileName);
    SINT frameCount = 0;
    for (auto _ : state) {
        const rawaudiodecoder::Result result = rawaudiodecoder::decode(format, filePath, nullptr);
        // A result of zero frames counts as a failure too. SkipWithError does not leave the loop
        // by itself, so the return has to follow it.
        if (result.frameCount <= 0) {
            state.SkipWithError("decoding failed");
            return;
        }
        frameCount = result.frameCount;
        benchmark::DoNotOptimize(frameCount);
    }
    // Items are frames, so the reported items per second are decoded frames per second: 10
    // iterations over 48000 frames give 480000 items. The count of the last iteration stands for
    // all of them.
    state.SetItemsProcessed(state.iterations() * frameCount);
}

void BM_DecodeProxy(benchmark::State& state, const char* fileName) {
    const QUrl url = QUrl::fromLocalFile(testFilePath(fileName));
    SINT frameCount = 0;
    for (auto _ : state) {
        // Proxy, source and buffer are created anew in each iteration, so the measured time
        // includes opening the file and allocating the buffer, not just decoding.
        SoundSourceProxy proxy(url);
        const tarvo::AudioSourcePointer pAudioSource = proxy.openAudioSource();
        if (!pAudioSource) {
            state.SkipWithError("opening failed");
            return;
        }
        tarvo::SampleBuffer buffer(pAudioSource->frames2samples(rawaudiodecoder::kChunkFrames));
        const tarvo::IndexRange range = pAudioSource->frameIndexRange();
        SINT frameIndex = range.start();
        // The position advances by the frames delivered, not by those requested, so short reads
        // leave no gaps. The last request may reach past the end: with 10000 frames and chunks of
        // 4096, the third would ask for 8192 to 12288.
        while (frameIndex < range.end()) {
            const tarvo::ReadableSampleFrames readable =
                    pAudioSource->readSampleFrames(tarvo::WritableSampleFrames(
                            tarvo::IndexRange::forward(frameIndex, rawaudiodecoder::kChunkFrames),
                            tarvo::SampleBuffer::WritableSlice(buffer)));
            // An empty read would leave frameIndex unchanged and the loop would never end.
            if (readable.frameIndexRange().empty()) {
                break;
            }
            benchmark::DoNotOptimize(readable.readableData());
            frameIndex += readable.frameIndexRange().length();
        }
        // Subtracting the start gives a count even if the range does not begin at 0.
        frameCount = frameIndex - range.start();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frameCount);
}

// The name after the function becomes the part behind the slash, and the remaining arguments
// follow state. Raw and proxy entries need the same name and file to be comparable.
BENCHMARK_CAPTURE(BM_DecodeRaw, flac, Format::Flac, "cover-test.flac")
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeProxy, flac, "cover-test.flac")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRaw, mp3, Format::Mp3, "cover-test-png.mp3")
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeProxy, mp3, "cover-test-png.mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRaw, ogg, Format::OggVorbis, "cover-test.ogg")
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeProxy, ogg, "cover-test.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRaw, opus, Format::Opus, "cover-test.opus")
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeProxy, opus, "cover-test.opus")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRaw, wav, Format::SndFile, "cover-test.wav")
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeProxy, wav, "cover-test.wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRaw, aiff, Format::SndFile, "cover-test.aiff")
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeProxy, aiff, "cover-test.aiff")->Unit(benchmark::kMillisecond);

} // namespace
