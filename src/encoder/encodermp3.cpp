/*
 * Turns float blocks into MP3 bytes with libmp3lame, which is loaded at run time. The constructor
 * loads the library and looks up its functions; if that fails, m_pLibrary stays null and
 * initEncoder returns -1. Settings and tags wait in members until initEncoder hands them to a new
 * LAME handle. After that encodeBuffer and flushStream share m_outBuffer for LAME's output, and
 * writeOutput passes the audio bytes to the callback. The destructor flushes if that has not
 * happened yet, closes the handle and unloads the library last.
 */
#include "encoder/encodermp3.h"

#include "util/projectlinks.h"

#include <dlfcn.h>

#include <QObject>
#include <algorithm>
#include <atomic>
#include <type_traits>

#include "encoder/encodercallback.h"
#include "encoder/encodermp3settings.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EncoderMp3");

const QString kHelpUrl = QString::fromLatin1(tarvo::links::kLiveBroadcastingManual);
const char kNotSupported[] = "MP3 recording is not supported. Lame could not be initialized";

// The missing-library box is shown once per run, not once per attempt.
std::atomic<bool> s_missingLibraryReported{false};

// Serves both ways loading can fail: no library found, or a library that lacks a required
// function.
void requestWarning(const QString& text) {
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(QObject::tr("Encoder"));
    pProps->setText(text);
    pHandler->requestErrorDialog(pProps);
}

const char* presence(const void* pFunction) {
    return pFunction ? "present" : "missing";
}

// The size of an ID3v2 tag at the start of the bytes, or 0.
qint64 id3v2TagSize(const unsigned char* pBytes, int size) {
    // The fixed ID3v2 header is 10 bytes long, so a shorter block cannot be recognised as a tag.
    if (size < 10 || pBytes[0] != 'I' || pBytes[1] != 'D' || pBytes[2] != '3') {
        return 0;
    }
    // The length is stored as four bytes of 7 bits each, highest first. Bytes 0, 0, 2, 1 give 2 *
    // 128 + 1 = 257, and the function returns 267 with the header added.
    const qint64 body = (qint64(pBytes[6] & 0x7f) << 21) | (qint64(pBytes[7] & 0x7f) << 14) |
            (qint64(pBytes[8] & 0x7f) << 7) | qint64(pBytes[9] & 0x7f);
    // This flag announces a 10-byte footer after the tag body, which the stored length does not
    // include; the 267 above would become 277.
    const bool footer = (pBytes[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

} // namespace

const char EncoderMp3::kLameLibrary[] = "libmp3lame.so.0";

EncoderMp3::EncoderMp3(EncoderCallback* pCallback)
        : EncoderMp3(pCallback, kLameLibrary) {
}

EncoderMp3::EncoderMp3(EncoderCallback* pCallback, const char* libraryName)
        : m_pCallback(pCallback),
          m_pLibrary(nullptr),
          m_lameFlags(nullptr),
          m_bitrate(128),
          m_vbrQuality(0),
          m_encodingMode(vbr_off),
          m_channelMode(JOINT_STEREO),
          m_flushed(false),
          m_firstFrameOffset(-1) {
    // A failure is not reported from here. It shows in m_pLibrary being null, which the other
    // methods test before they call into LAME.
    loadLibrary(libraryName);
}

EncoderMp3::~EncoderMp3() {
    // The handle is null when initEncoder was never called or did not succeed, and then there is
    // nothing to flush or close.
    if (m_pLibrary && m_lameFlags) {
        // May still write to the callback, so the callback has to be alive at this point.
        flushStream();
        lame_close(m_lameFlags);
    }
    // Must come after lame_close, because the function pointers lead into the library's code.
    unloadLibrary();
}

bool EncoderMp3::loadLibrary(const char* libraryName) {
    // A bare soname: the dynamic loader searches the system paths only.
    m_pLibrary = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!m_pLibrary) {
        kLogger.warning().noquote() << "Failed to load" << libraryName << "," << dlerror();
        // exchange returns the earlier value, so just the first failing encoder gets past this
        // test, even when two threads arrive together.
        if (!s_missingLibraryReported.exchange(true)) {
            requestWarning(QObject::tr(
                    "<html>Tarvo cannot record or stream in MP3 without the MP3 encoder "
                    "&quot;lame&quot;. Due to licensing issues, we cannot include this "
                    "with Tarvo. To record or stream in MP3, you must download "
                    "<b>libmp3lame</b> and install it on your system. <p>See <a "
                    "href='%1'>Tarvo Wiki</a> for more information. </html>")
                                   .arg(kHelpUrl + QStringLiteral("#linux")));
        }
        return false;
    }
    kLogger.debug() << "Successfully loaded encoder library" << libraryName;
    if (!resolveEntryPoints()) {
        // Dropping an incomplete library resets m_pLibrary to null, so a non-null pointer after
        // construction means that the required functions are all there.
        unloadLibrary();
        return false;
    }
    return true;
}

void EncoderMp3::unloadLibrary() {
    if (m_pLibrary) {
        dlclose(m_pLibrary);
        m_pLibrary = nullptr;
        kLogger.debug() << "Unloaded libmp3lame ";
    }
}

bool EncoderMp3::resolveEntryPoints() {
    // Taking the pointer by reference lets the lambda read its exact function type and cast the
    // result of dlsym to it. A name that is not found leaves that pointer null.
    const auto resolve = [this](auto& pFunction, const char* pName) {
        pFunction = reinterpret_cast<std::remove_reference_t<decltype(pFunction)>>(
                dlsym(m_pLibrary, pName));
    };
    resolve(get_lame_version, "get_lame_version");
    resolve(lame_init, "lame_init");
    resolve(lame_set_num_channels, "lame_set_num_channels");
    resolve(lame_set_in_samplerate, "lame_set_in_samplerate");
    resolve(lame_set_out_samplerate, "lame_set_out_samplerate");
    resolve(lame_close, "lame_close");
    resolve(lame_set_brate, "lame_set_brate");
    resolve(lame_set_mode, "lame_set_mode");
    resolve(lame_set_quality, "lame_set_quality");
    resolve(lame_set_bWriteVbrTag, "lame_set_bWriteVbrTag");
    resolve(lame_encode_buffer_float, "lame_encode_buffer_float");
    resolve(lame_init_params, "lame_init_params");
    resolve(lame_encode_flush, "lame_encode_flush");
    resolve(lame_set_VBR, "lame_set_VBR");
    resolve(lame_set_VBR_q, "lame_set_VBR_q");
    resolve(lame_set_VBR_quality, "lame_set_VBR_quality");
    resolve(lame_set_VBR_mean_bitrate_kbps, "lame_set_VBR_mean_bitrate_kbps");
    resolve(lame_encode_buffer_interleaved_ieee_float,
            "lame_encode_buffer_interleaved_ieee_float");
    resolve(lame_get_lametag_frame, "lame_get_lametag_frame");
    resolve(id3tag_init, "id3tag_init");
    resolve(id3tag_set_title, "id3tag_set_title");
    resolve(id3tag_set_artist, "id3tag_set_artist");
    resolve(id3tag_set_album, "id3tag_set_album");
    resolve(id3tag_add_v2, "id3tag_add_v2");

    // Three functions are looked up but not required: lame_set_VBR_quality,
    // lame_encode_buffer_interleaved_ieee_float and id3tag_add_v2. The log below states whether
    // they are present. Code that starts to call one of them must test it for null first.
    const bool complete = get_lame_version && lame_init && lame_set_num_channels &&
            lame_set_in_samplerate && lame_set_out_samplerate && lame_close &&
            lame_set_brate && lame_set_mode && lame_set_quality && lame_set_bWriteVbrTag &&
            lame_encode_buffer_float && lame_init_params && lame_encode_flush &&
            lame_set_VBR && lame_set_VBR_q && lame_set_VBR_mean_bitrate_kbps &&
            lame_get_lametag_frame && id3tag_init && id3tag_set_title &&
            id3tag_set_artist && id3tag_set_album;
    if (complete) {
        kLogger.debug() << "Loaded libmp3lame version" << get_lame_version();
        kLogger.debug() << "lame_set_VBR_quality:"
                        << presence(reinterpret_cast<const void*>(lame_set_VBR_quality))
                        << " lame_encode_buffer_interleaved_ieee_float:"
                        << presence(reinterpret_cast<const void*>(
                                   lame_encode_buffer_interleaved_ieee_float))
                        << " id3tag_add_v2:"
                        << presence(reinterpret_cast<const void*>(id3tag_add_v2));
        return true;
    }
    const auto address = [](auto pFunction) {
        return reinterpret_cast<const void*>(pFunction);
    };
    kLogger.debug() << "lame_init:" << address(lame_init);
    kLogger.debug() << "lame_set_num_channels:" << address(lame_set_num_channels);
    kLogger.debug() << "lame_set_in_samplerate:" << address(lame_set_in_samplerate);
    kLogger.debug() << "lame_set_out_samplerate:" << address(lame_set_out_samplerate);
    kLogger.debug() << "lame_close:" << address(lame_close);
    kLogger.debug() << "lame_set_brate " << address(lame_set_brate);
    kLogger.debug() << "lame_set_mode:" << address(lame_set_mode);
    kLogger.debug() << "lame_set_quality:" << address(lame_set_quality);
    kLogger.debug() << "lame_set_bWriteVbrTag:" << address(lame_set_bWriteVbrTag);
    kLogger.debug() << "lame_encode_buffer_float:" << address(lame_encode_buffer_float);
    kLogger.debug() << "lame_init_params:" << address(lame_init_params);
    kLogger.debug() << "lame_encode_flush:" << address(lame_encode_flush);
    kLogger.debug() << "lame_set_VBR:" << address(lame_set_VBR);
    kLogger.debug() << "lame_set_VBR_q:" << address(lame_set_VBR_q);
    kLogger.debug() << "lame_set_VBR_mean_bitrate_kbps:"
                    << address(lame_set_VBR_mean_bitrate_kbps);
    kLogger.debug() << "get_lame_version:" << address(get_lame_version);
    kLogger.debug() << "id3tag_init:" << address(id3tag_init);
    kLogger.debug() << "id3tag_set_title :" << address(id3tag_set_title);
    kLogger.debug() << "id3tag_set_artist:" << address(id3tag_set_artist);
    kLogger.debug() << "id3tag_set_album  " << address(id3tag_set_album);
    requestWarning(QObject::tr(
            "<html>Tarvo has detected that you use a modified version of libmp3lame. "
            "See <a href='%1'>Tarvo Wiki</a> for more information.</html>")
                           .arg(kHelpUrl));
    return false;
}

void EncoderMp3::setEncoderSettings(const EncoderSettings& settings) {
    // Values are copied out of the settings here, so the object need not live on. They reach LAME
    // at the next initEncoder.
    m_bitrate = settings.getQuality();
    const int mode = settings.getSelectedOption(EncoderMp3Settings::kBitrateModeGroup);
    if (mode == 0) {
        m_encodingMode = vbr_off;
    } else if (mode == 1) {
        m_encodingMode = vbr_abr;
    } else {
        // Any option other than 0 (constant) and 1 (average) means variable bit rate.
        m_encodingMode = vbr_mtrh;
    }
    if (m_encodingMode == vbr_off) {
        // Provisional choice by bit rate: 128 gives joint stereo, 96 gives mono. An explicit
        // channel mode further down overrides it.
        m_channelMode = m_bitrate > 100 ? JOINT_STEREO : MONO;
    } else {
        // Turns the slider round, because LAME counts VBR quality from 0 as best up to 9 as worst:
        // the highest slider index gives v = 0.
        const int v = settings.getQualityValues().size() - 1 - settings.getQualityIndex();
        if (v < 8) {
            m_vbrQuality = v;
            m_channelMode = JOINT_STEREO;
        } else {
            // The lower slider positions switch to mono and start again at a better quality
            // number. v = 7 is quality 7 in joint stereo, v = 8 is quality 4 in mono and v = 9 is
            // quality 5 in mono.
            m_vbrQuality = v - 4;
            m_channelMode = MONO;
        }
    }
    // Runs last so that MONO or STEREO wins over the choice made above; AUTOMATIC keeps that
    // choice.
    switch (settings.getChannelMode()) {
    case EncoderSettings::ChannelMode::MONO:
        m_channelMode = MONO;
        break;
    case EncoderSettings::ChannelMode::STEREO:
        m_channelMode = JOINT_STEREO;
        break;
    case EncoderSettings::ChannelMode::AUTOMATIC:
    default:
        break;
    }
}

void EncoderMp3::updateMetaData(
        const QString& artist, const QString& title, const QString& album) {
    m_metaDataTitle = title;
    m_metaDataArtist = artist;
    m_metaDataAlbum = album;
}

int EncoderMp3::initEncoder(int samplerate, QString& errorMessage) {
    if (!m_pLibrary) {
        errorMessage = QObject::tr(kNotSupported);
        return -1;
    }
    m_lameFlags = lame_init();
    if (!m_lameFlags) {
        kLogger.debug() << "Unable to initialize MP3";
        errorMessage = QObject::tr(kNotSupported);
        return -1;
    }
    lame_set_in_samplerate(m_lameFlags, samplerate);
    // LAME resamples by itself when this rate differs from the input rate.
    lame_set_out_samplerate(m_lameFlags, outputSamplerateFor(samplerate));
    // The input has two channels even when the output mode is MONO; LAME then does the mixdown.
    lame_set_num_channels(m_lameFlags, 2);
    lame_set_mode(m_lameFlags, static_cast<MPEG_mode>(m_channelMode));
    if (m_encodingMode == vbr_off) {
        kLogger.debug() << " CBR mode with bitrate:" << m_bitrate;
        lame_set_brate(m_lameFlags, m_bitrate);
    } else if (m_encodingMode == vbr_abr) {
        kLogger.debug() << " ABR mode with bitrate:" << m_bitrate;
        lame_set_VBR(m_lameFlags, vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(m_lameFlags, m_bitrate);
    } else {
        kLogger.debug() << " VBR mode with value:" << m_vbrQuality;
        lame_set_VBR(m_lameFlags, vbr_mtrh);
        lame_set_VBR_q(m_lameFlags, m_vbrQuality);
    }
    // Selects the effort of LAME's algorithms, from 0 (slowest, best) to 9, and is separate from
    // the VBR quality set above.
    lame_set_quality(m_lameFlags, 2);

    // Resets the tag data, so it has to precede the setters below; empty fields are left out of
    // the tag.
    id3tag_init(m_lameFlags);
    if (!m_metaDataTitle.isEmpty()) {
        id3tag_set_title(m_lameFlags, m_metaDataTitle.toLatin1().constData());
    }
    if (!m_metaDataArtist.isEmpty()) {
        id3tag_set_artist(m_lameFlags, m_metaDataArtist.toLatin1().constData());
    }
    if (!m_metaDataAlbum.isEmpty()) {
        id3tag_set_album(m_lameFlags, m_metaDataAlbum.toLatin1().constData());
    }

    // Applies everything set so far, so parameters and tags must be in place before this call. A
    // negative result means LAME refused the combination.
    const int result = lame_init_params(m_lameFlags);
    if (result < 0) {
        kLogger.debug() << "Unable to initialize MP3 parameters. return code:" << result;
        errorMessage = QObject::tr(kNotSupported) + QLatin1Char('.');
        lame_close(m_lameFlags);
        // With the handle null, encodeBuffer, flush and the destructor leave LAME alone after this
        // failure.
        m_lameFlags = nullptr;
        return -1;
    }
    // Starting sizes that spare the usual block a reallocation; encodeBuffer enlarges the buffers
    // when a block needs more.
    m_outBuffer.resize(requiredOutputSize(20000));
    m_leftBuffer.resize(m_outBuffer.size());
    m_rightBuffer.resize(m_outBuffer.size());
    return 0;
}

void EncoderMp3::writeOutput(int bytes) {
    // Zero means LAME is still collecting samples for a frame, and negative values are its error
    // codes. Neither leaves bytes to write.
    if (bytes <= 0) {
        return;
    }
    // Negative means that nothing has been written yet. The first block with output settles the
    // offset: 0 without an ID3v2 tag, otherwise the size of the tag. flushStream needs it to find
    // the first frame again.
    if (m_firstFrameOffset < 0) {
        m_firstFrameOffset = id3v2TagSize(m_outBuffer.data(), bytes);
    }
    m_pCallback->write(nullptr, m_outBuffer.data(), 0, bytes);
}

void EncoderMp3::encodeBuffer(const float* pSamples, int count) {
    if (!m_pLibrary || !m_lameFlags || count <= 0) {
        return;
    }
    const size_t outSize = static_cast<size_t>(requiredOutputSize(count));
    if (m_outBuffer.size() < outSize) {
        m_outBuffer.resize(outSize);
    }
    const size_t inSize = static_cast<size_t>(count);
    if (m_leftBuffer.size() < inSize) {
        m_leftBuffer.resize(inSize);
        m_rightBuffer.resize(inSize);
    }
    // LAME takes its length in samples per channel, so 2048 interleaved samples are 1024 frames.
    const int frames = count / 2;
    float* pLeft = m_leftBuffer.data();
    float* pRight = m_rightBuffer.data();
    for (int i = 0; i < frames; ++i) {
        // Splits the channels and scales them to the 16-bit range that lame_encode_buffer_float
        // expects, so 0.5 becomes 16383.5. Without the scaling the result would be close to
        // silence.
        pLeft[i] = pSamples[2 * i] * 32767.0f;
        pRight[i] = pSamples[2 * i + 1] * 32767.0f;
    }
    const int result = lame_encode_buffer_float(m_lameFlags,
            pLeft,
            pRight,
            frames,
            m_outBuffer.data(),
            static_cast<int>(m_outBuffer.size()));
    writeOutput(result);
}

void EncoderMp3::flush() {
    if (!m_pLibrary || !m_lameFlags) {
        return;
    }
    flushStream();
}

void EncoderMp3::flushStream() {
    if (m_flushed) {
        return;
    }
    // Set before any output, so that a flush followed by destruction ends the stream just once.
    m_flushed = true;
    const int result = lame_encode_flush(
            m_lameFlags, m_outBuffer.data(), static_cast<int>(m_outBuffer.size()));
    if (result < 0) {
        return;
    }
    writeOutput(result);
    // When the buffer is too small, LAME copies nothing and returns the size it needs, hence the
    // second call after the resize below.
    size_t tagSize = lame_get_lametag_frame(
            m_lameFlags, m_outBuffer.data(), m_outBuffer.size());
    if (tagSize > m_outBuffer.size()) {
        m_outBuffer.resize(tagSize);
        tagSize = lame_get_lametag_frame(m_lameFlags, m_outBuffer.data(), m_outBuffer.size());
    }
    // Zero means LAME has no tag frame for this stream, and what has been written stays as it is.
    if (tagSize == 0) {
        return;
    }
    // The tag frame replaces the first audio frame that LAME held free for
    // it, which follows an ID3v2 tag when there is one.
    m_pCallback->seek(std::max<qint64>(m_firstFrameOffset, 0));
    // Goes to the callback directly, as writeOutput is for bytes that extend the stream. The write
    // position is now just behind the tag frame and not at the end, so nothing may be written
    // after this.
    m_pCallback->write(nullptr, m_outBuffer.data(), 0, static_cast<int>(tagSize));
}
