#pragma once

#include <lame/lame.h>

#include <QString>
#include <vector>

#include "encoder/encoder.h"

class EncoderCallback;

// MP3 through LAME, which is not linked but loaded at run time from the
// system's library path by its soname. Without a usable library the user
// is told once per run, and initEncoder refuses with -1.
class EncoderMp3 : public Encoder {
  public:
    static const char kLameLibrary[]; // "libmp3lame.so.0"

    explicit EncoderMp3(EncoderCallback* pCallback);
    // libraryName is the soname to load; only tests give another.
    EncoderMp3(EncoderCallback* pCallback, const char* libraryName);
    ~EncoderMp3() override;

    int initEncoder(int samplerate, QString& errorMessage) override;
    void encodeBuffer(const float* pSamples, int count) override;
    void updateMetaData(
            const QString& artist, const QString& title, const QString& album) override;
    void flush() override;
    void setEncoderSettings(const EncoderSettings& settings) override;

    bool isLibraryLoaded() const {
        return m_pLibrary != nullptr;
    }
    // In LAME's terms: 0 CBR, 3 ABR, 4 VBR; 1 joint stereo, 3 mono.
    int encodingMode() const {
        return m_encodingMode;
    }
    int channelMode() const {
        return m_channelMode;
    }
    int bitrate() const {
        return m_bitrate;
    }
    int vbrQuality() const {
        return m_vbrQuality;
    }
    // The output sample rate initEncoder chooses: 0 keeps the input rate.
    static int outputSamplerateFor(int samplerate) {
        return samplerate > 48000 ? 48000 : 0;
    }
    // Output bytes LAME may need for count samples.
    static int requiredOutputSize(int count) {
        return static_cast<int>(count * 1.25 + 7201);
    }

  private:
    bool loadLibrary(const char* libraryName);
    void unloadLibrary();
    bool resolveEntryPoints();
    void writeOutput(int bytes);
    void flushStream();

    EncoderCallback* m_pCallback;
    void* m_pLibrary;
    lame_t m_lameFlags;
    QString m_metaDataTitle;
    QString m_metaDataArtist;
    QString m_metaDataAlbum;
    int m_bitrate;
    int m_vbrQuality;
    int m_encodingMode;
    int m_channelMode;
    bool m_flushed;
    // Where the first audio frame starts: after an ID3v2 tag that LAME
    // put in front of it, if any; -1 until the first bytes are written.
    qint64 m_firstFrameOffset;

    std::vector<unsigned char> m_outBuffer;
    std::vector<float> m_leftBuffer;
    std::vector<float> m_rightBuffer;

    // Entry points, by their LAME names.
    const char* (*get_lame_version)();
    lame_t (*lame_init)();
    int (*lame_set_num_channels)(lame_t, int);
    int (*lame_set_in_samplerate)(lame_t, int);
    int (*lame_set_out_samplerate)(lame_t, int);
    int (*lame_close)(lame_t);
    int (*lame_set_brate)(lame_t, int);
    int (*lame_set_mode)(lame_t, MPEG_mode);
    int (*lame_set_quality)(lame_t, int);
    int (*lame_set_bWriteVbrTag)(lame_t, int);
    int (*lame_encode_buffer_float)(
            lame_t, const float*, const float*, const int, unsigned char*, const int);
    int (*lame_init_params)(lame_t);
    int (*lame_encode_flush)(lame_t, unsigned char*, int);
    int (*lame_set_VBR)(lame_t, vbr_mode);
    int (*lame_set_VBR_q)(lame_t, int);
    int (*lame_set_VBR_quality)(lame_t, float);
    int (*lame_set_VBR_mean_bitrate_kbps)(lame_t, int);
    int (*lame_encode_buffer_interleaved_ieee_float)(
            lame_t, const float*, const int, unsigned char*, const int);
    size_t (*lame_get_lametag_frame)(const lame_global_flags*, unsigned char*, size_t);
    void (*id3tag_init)(lame_t);
    void (*id3tag_set_title)(lame_t, const char*);
    void (*id3tag_set_artist)(lame_t, const char*);
    void (*id3tag_set_album)(lame_t, const char*);
    int (*id3tag_add_v2)(lame_t);
};
