// A 10-minute mix through each recording encoder, and through the same
// library called directly on the same input: the counter "realtime" is
// seconds of audio per second of encoding, on one core.
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "encoder/encodercallback.h"
#include "encoder/encoderfactory.h"
#include "preferences/usersettings.h"

namespace {

constexpr int kSamplerate = 44100;
constexpr int kLoopSeconds = 20;
// Must stay a multiple of kLoopSeconds: forEachBlock() plays 600 / 20 = 30 whole loops while
// setRealtime() counts the full 600 s, so a remainder would make the reported speed too high.
constexpr int kMixSeconds = 600;
constexpr int kBlockFrames = 32768; // the side chain's block

// 20 s of something like music: a chord that changes every bar, a kick
// and noisy hats, played 30 times.
const std::vector<float>& mixLoop() {
    // Synthesised on the first call and shared by all benchmarks from then on.
    static const std::vector<float> samples = [] {
        std::vector<float> out(static_cast<size_t>(kLoopSeconds) * kSamplerate * 2);
        // The fixed seed gives the same noise on each run, so speeds and byte counts of different
        // runs can be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const double roots[] = {110.0, 146.8, 130.8, 98.0};
        for (int i = 0; i < kLoopSeconds * kSamplerate; ++i) {
            const double t = double(i) / kSamplerate;
            // A chord lasts 2 s: at t = 5 s the index is int(2.5) % 4 = 2, which is 130.8 Hz.
            const double root = roots[int(t / 2.0) % 4];
            const double beat = std::fmod(t, 0.5);
            double left = 0.12 * std::sin(2 * M_PI * root * t) +
                    0.08 * std::sin(2 * M_PI * root * 1.5 * t) +
                    0.06 * std::sin(2 * M_PI * root * 2.0 * t + 0.3);
            double right = left + 0.05 * std::sin(2 * M_PI * root * 4.0 * t);
            // The kick decays from the start of each half-second beat: after 0.05 s its envelope
            // is exp(-1), about 0.37, and at the next beat it is practically zero.
            const double kick = 0.5 * std::exp(-beat * 20) * std::sin(2 * M_PI * 55 * beat);
            // Sounds for 30 ms halfway between two kicks, at 0.25 s, 0.75 s and so on.
            const double hat = std::fmod(t + 0.25, 0.5) < 0.03 ? 0.08 * noise(random) : 0.0;
            // The hat has opposite signs in the two channels, so the stereo difference carries
            // noise and not just a tone. All parts together peak below 0.9, so the mix itself does
            // not clip.
            left += kick + hat;
            right += kick - hat;
            out[2 * i] = static_cast<float>(left);
            out[2 * i + 1] = static_cast<float>(right);
        }
        return out;
    }();
    return samples;
}

// Calls f(block, samples) for every block of the 10-minute mix.
template<typename F>
void forEachBlock(F&& f) {
    const std::vector<float>& loop = mixLoop();
    for (int repeat = 0; repeat < kMixSeconds / kLoopSeconds; ++repeat) {
        // Steps in samples of both channels. A loop has 1764000 samples: 26 full blocks of 65536
        // and a last one of 60064, so callers must use the count they are given and not assume a
        // full block.
        for (size_t offset = 0; offset < loop.size(); offset += 2 * kBlockFrames) {
            const int count = static_cast<int>(std::min<size_t>(2 * kBlockFrames, loop.size() - offset));
            f(loop.data() + offset, count);
        }
    }
}

// A file that keeps no bytes.
class NullSink : public EncoderCallback {
  public:
    // Looks at the lengths alone, so callers may pass null pointers. Rewriting a header does not
    // grow the file: after 1000 bytes, seek(0) and 44 more, the position is 44 and the length
    // still 1000.
    void write(const unsigned char*, const unsigned char*, int headerLen, int bodyLen) override {
        m_position += headerLen + bodyLen;
        m_length = std::max(m_length, m_position);
    }
    qint64 tell() override {
        return m_position;
    }
    void seek(qint64 position) override {
        m_position = position;
    }
    qint64 filelength() override {
        return m_length;
    }
    qint64 m_position = 0;
    qint64 m_length = 0;
};

void setRealtime(benchmark::State& state, qint64 bytes) {
    // A rate counter is divided by the measured time: 3 iterations that take 6 s together give 600
    // * 3 / 6 = 300 times real time. The byte count is a plain value, the size of one encoded mix.
    state.counters["realtime"] =
            benchmark::Counter(double(kMixSeconds) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}

// Our encoders, configured as the recording settings say.
void BM_EncodeMix(benchmark::State& state, const char* format,
        std::vector<std::pair<const char*, int>> settings) {
    // Builds the loop before timing starts, or the first iteration would pay for the synthesis.
    mixLoop();
    UserSettingsPointer pConfig(new UserSettings(QString()));
    for (const auto& [key, value] : settings) {
        pConfig->setValue(ConfigKey("[Recording]", key), value);
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        // Lives outside the inner block, so the encoder is destroyed before its sink. The length
        // is read after that and includes whatever the encoder writes up to its destruction.
        NullSink sink;
        {
            auto pEncoder = EncoderFactory::getFactory().getNewEncoder(
                    EncoderFactory::getFactory().getFormatFor(format), pConfig, &sink);
            QString error;
            // A failed set-up marks the run as an error and leaves before any counters are set.
            if (pEncoder->initEncoder(kSamplerate, error) != 0) {
                state.SkipWithError(error.toLocal8Bit().constData());
                return;
            }
            forEachBlock([&](const float* pSamples, int count) {
                pEncoder->encodeBuffer(pSamples, count);
            });
            // Part of the timed work: samples still held back by the encoder belong to the mix as
            // well.
            pEncoder->flush();
        }
        bytes = sink.m_length;
    }
    setRealtime(state, bytes);
}

// Mode 0 is constant 320 kbit/s and any other value is the best VBR quality. The registrations
// below pass the same 0 and 2 that the MP3_VBR_MODE setting gets.
void BM_EncodeMixRawLame(benchmark::State& state, int mode) {
    mixLoop();
    // LAME asks for 1.25 * samples per channel + 7200 bytes in the worst case, here 48160.
    // Counting both channels gives 89120, which leaves room to spare.
    std::vector<unsigned char> out(kBlockFrames * 2 * 5 / 4 + 7200);
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        lame_t pLame = lame_init();
        lame_set_in_samplerate(pLame, kSamplerate);
        lame_set_num_channels(pLame, 2);
        lame_set_mode(pLame, JOINT_STEREO);
        if (mode == 0) {
            lame_set_brate(pLame, 320);
        } else {
            lame_set_VBR(pLame, vbr_mtrh);
            lame_set_VBR_q(pLame, 0);
        }
        lame_set_quality(pLame, 2);
        // Makes the settings above take effect, so it has to come after the setters and before the
        // first samples.
        lame_init_params(pLame);
        forEachBlock([&](const float* pSamples, int count) {
            // LAME counts samples per channel, hence count / 2. The return value is the number of
            // bytes produced.
            bytes += lame_encode_buffer_interleaved_ieee_float(
                    pLame, pSamples, count / 2, out.data(), static_cast<int>(out.size()));
        });
        bytes += lame_encode_flush(pLame, out.data(), static_cast<int>(out.size()));
        lame_close(pLame);
    }
    setRealtime(state, bytes);
}

void BM_EncodeMixRawVorbis(benchmark::State& state) {
    mixLoop();
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        vorbis_info info;
        vorbis_info_init(&info);
        // A nominal 128 kbit/s; the two -1 leave the upper and lower limits unset.
        vorbis_encode_init(&info, 2, kSamplerate, -1, 128000, -1);
        vorbis_dsp_state dsp;
        vorbis_block block;
        // The set-up calls build on each other: the analysis state needs the info, and the block
        // needs the analysis state.
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        ogg_stream_state stream;
        ogg_stream_init(&stream, 1);
        ogg_packet ident, comm, code;
        vorbis_analysis_headerout(&dsp, &comment, &ident, &comm, &code);
        ogg_stream_packetin(&stream, &ident);
        ogg_stream_packetin(&stream, &comm);
        ogg_stream_packetin(&stream, &code);
        ogg_page page;
        // Flushing forces the three header packets out even if their last page is not full,
        // because Vorbis audio has to begin on a fresh page.
        while (ogg_stream_flush(&stream, &page)) {
            bytes += page.header_len + page.body_len;
        }
        const auto drain = [&] {
            ogg_packet packet;
            // Takes out as many blocks as the submitted samples allow. It must run after each
            // vorbis_analysis_wrote(), or the data would pile up inside the library.
            while (vorbis_analysis_blockout(&dsp, &block) == 1) {
                // No packet is asked for here, as the bitrate management hands the packets out
                // below.
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                    ogg_stream_packetin(&stream, &packet);
                    while (ogg_stream_pageout(&stream, &page)) {
                        bytes += page.header_len + page.body_len;
                    }
                }
            }
        };
        forEachBlock([&](const float* pSamples, int count) {
            const int frames = count / 2;
            // The library wants one array per channel, so the interleaved samples are split into
            // its own buffer, and vorbis_analysis_wrote() then says how many frames were filled.
            float** ppBuffer = vorbis_analysis_buffer(&dsp, frames);
            for (int i = 0; i < frames; ++i) {
                ppBuffer[0][i] = pSamples[2 * i];
                ppBuffer[1][i] = pSamples[2 * i + 1];
            }
            vorbis_analysis_wrote(&dsp, frames);
            drain();
        });
        // Zero frames mark the end of the stream. The drain that follows fetches the last packets,
        // and the end mark lets the final page out although it is not full.
        vorbis_analysis_wrote(&dsp, 0);
        drain();
        ogg_stream_clear(&stream);
        // Cleared in reverse order of dependence: the block before the analysis state, and the
        // info last.
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    setRealtime(state, bytes);
}

void BM_EncodeMixRawSndfileWav(benchmark::State& state) {
    mixLoop();
    qint64 bytes = 0;
    for (auto _ : state) {
        NullSink sink;
        SF_VIRTUAL_IO io;
        io.get_filelen = [](void* p) -> sf_count_t { return static_cast<NullSink*>(p)->m_length; };
        io.seek = [](sf_count_t offset, int whence, void* p) -> sf_count_t {
            auto* pSink = static_cast<NullSink*>(p);
            // The base is the current position, the end or 0, depending on whence: SEEK_END with
            // offset -4 and a length of 100 goes to 96.
            pSink->m_position = (whence == SEEK_CUR ? pSink->m_position
                                        : whence == SEEK_END ? pSink->m_length
                                                             : 0) +
                    offset;
            return pSink->m_position;
        };
        io.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
        io.write = [](const void*, sf_count_t count, void* p) -> sf_count_t {
            static_cast<NullSink*>(p)->write(nullptr, nullptr, 0, static_cast<int>(count));
            // Reports all bytes as taken; a smaller number would count as a failed write.
            return count;
        };
        io.tell = [](void* p) -> sf_count_t { return static_cast<NullSink*>(p)->m_position; };
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        info.samplerate = kSamplerate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* pFile = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
        // Scales floats of -1 to 1 to the full 16-bit range. The clipping switched on next makes
        // larger values saturate instead of wrapping round.
        sf_command(pFile, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        sf_command(pFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        forEachBlock([&](const float* pSamples, int count) {
            // This call counts single samples, not frames, so count is passed undivided.
            sf_write_float(pFile, pSamples, count);
        });
        // Closing completes the header with the final sizes, so the length is read only
        // afterwards.
        sf_close(pFile);
        bytes = sink.m_length;
    }
    setRealtime(state, bytes);
}

void BM_EncodeMixRawFlac(benchmark::State& state) {
    mixLoop();
    // Sized for the largest block that forEachBlock() passes, 65536 samples, and reused for all
    // blocks.
    std::vector<FLAC__int32> ints(2 * kBlockFrames);
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        FLAC__StreamEncoder* pEncoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels(pEncoder, 2);
        FLAC__stream_encoder_set_bits_per_sample(pEncoder, 16);
        FLAC__stream_encoder_set_sample_rate(pEncoder, kSamplerate);
        FLAC__stream_encoder_set_compression_level(pEncoder, 5);
        FLAC__stream_encoder_init_stream(
                pEncoder,
                [](const FLAC__StreamEncoder*, const FLAC__byte[], size_t size, uint32_t, uint32_t,
                        void* p) {
                    *static_cast<qint64*>(p) += static_cast<qint64>(size);
                    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
                },
                nullptr, nullptr, nullptr, &bytes);
        forEachBlock([&](const float* pSamples, int count) {
            for (int i = 0; i < count; ++i) {
                // Clipping comes before the scaling, so the result stays within 16 bits: 1.5
                // becomes 1.0 and then 32767.
                const float clipped = std::max(-1.0f, std::min(1.0f, pSamples[i]));
                ints[i] = static_cast<FLAC__int32>(std::lrintf(clipped * 32767.0f));
            }
            FLAC__stream_encoder_process_interleaved(pEncoder, ints.data(), count / 2);
        });
        // Encodes the samples that do not fill a whole FLAC block, so it must come before the
        // encoder is deleted and the bytes are reported.
        FLAC__stream_encoder_finish(pEncoder);
        FLAC__stream_encoder_delete(pEncoder);
    }
    setRealtime(state, bytes);
}

using Settings = std::vector<std::pair<const char*, int>>;

// Each run through our encoder is followed by the direct library run with matching settings, so
// compare them in pairs. The fixed iteration counts keep the slow lossy runs to a single pass.
BENCHMARK_CAPTURE(BM_EncodeMix, Mp3Cbr320, "MP3", Settings{{"MP3_Quality", 11}, {"MP3_VBR_MODE", 0}})
        ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeMixRawLame, Cbr320, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeMix, Mp3Vbr, "MP3", Settings{{"MP3_Quality", 11}, {"MP3_VBR_MODE", 2}})
        ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeMixRawLame, Vbr, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeMix, Vorbis128, "OGG", Settings{{"OGG_Quality", 6}})
        ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EncodeMixRawVorbis)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeMix, Flac16, "FLAC", Settings{{"FLAC_BITS", 0}, {"FLAC_COMPRESSION", 5}})
        ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeMixRawFlac)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EncodeMix, Wav16, "WAV", Settings{{"WAV_BITS", 0}})
        ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeMixRawSndfileWav)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
