#pragma once

#include <vorbis/vorbisenc.h>

#include "encoder/encoder.h"

class EncoderCallback;

// Ogg Vorbis at a nominal bit rate, mono or stereo. Every finished Ogg
// page goes to the callback as header plus body; the three header packets
// occupy pages of their own before any audio.
class EncoderVorbis : public Encoder {
  public:
    explicit EncoderVorbis(EncoderCallback* pCallback);
    ~EncoderVorbis() override;

    int initEncoder(int samplerate, QString& errorMessage) override;
    void encodeBuffer(const float* pSamples, int count) override;
    void updateMetaData(
            const QString& artist, const QString& title, const QString& album) override;
    void flush() override;
    // Ogg has no length in a header: the packets that wait for a full page
    // go out on a page now, so that a file cut off here holds them.
    void updateHeader() override;
    void setEncoderSettings(const EncoderSettings& settings) override;

    // A stream serial unlike the one handed out last, from any thread.
    static int getSerial();

    int bitrate() const {
        return m_bitrate;
    }
    int channels() const {
        return m_channels;
    }

  private:
    void writePage();
    void initStream();

    EncoderCallback* m_pCallback;
    ogg_stream_state m_oggs;
    ogg_page m_oggpage;
    ogg_packet m_oggpacket;
    vorbis_block m_vblock;
    vorbis_dsp_state m_vdsp;
    vorbis_info m_vinfo;
    vorbis_comment m_vcomment;
    bool m_bStreamInitialized;
    bool m_header_write;
    QString m_metaDataTitle;
    QString m_metaDataArtist;
    QString m_metaDataAlbum;
    int m_bitrate;
    int m_channels;
};
