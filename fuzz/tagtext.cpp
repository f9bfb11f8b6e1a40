// The texts inside tags. The whole input goes through each text parser of
// the tag import (BPM, ReplayGain gain and peak, dates and years, track
// numbers, key names, MusicBrainz ids, base64 pictures); then its lines
// become the "KEY=value" fields of a Vorbis comment that is imported with
// its cover as a FLAC, Ogg Vorbis or Opus file's tag is.
#include <QImage>
#include <QStringList>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include "fuzzsupport.h"
#include "track/bpm.h"
#include "track/keyutils.h"
#include "track/replaygain.h"
#include "track/trackmetadata.h"
#include "track/trackmetadatataglib.h"
#include "track/trackmetadataxiph.h"
#include "track/tracknumbers.h"

namespace {

void parseText(const QString& text, const TagLib::String& tagLibText) {
    tarvo::Bpm::valueFromString(text);
    tarvo::ReplayGain::ratioFromString(text);
    tarvo::ReplayGain::peakFromString(text);
    tarvo::TrackMetadata::parseDate(text);
    tarvo::TrackMetadata::parseDateTime(text);
    tarvo::TrackMetadata::parseCalendarYear(text);
    tarvo::TrackMetadata::formatCalendarYear(text);
    tarvo::TrackMetadata::reformatYear(text);
    TrackNumbers trackNumbers;
    TrackNumbers::parseFromString(text, &trackNumbers);
    QString actual;
    QString total;
    TrackNumbers::splitString(text, &actual, &total);
    TrackNumbers::parseFromStrings(actual, total, &trackNumbers);
    KeyUtils::guessKeyFromText(text);
    tarvo::TrackMetadata trackMetadata;
    tarvo::taglib::parseBpm(&trackMetadata, text);
    tarvo::ReplayGain replayGain;
    tarvo::taglib::parseReplayGainGain(&replayGain, text);
    tarvo::taglib::parseReplayGainPeak(&replayGain, text);
    tarvo::taglib::formatUuid(tarvo::taglib::parseUuid(text));
    tarvo::taglib::loadImageFromBase64String(tagLibText);
    TagLib::FLAC::Picture picture;
    if (tarvo::taglib::parseBase64EncodedVorbisCommentPicture(&picture, tagLibText)) {
        tarvo::taglib::loadImageFromVorbisCommentPicture(picture);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const QString text = fuzz::toText(data, size);
    parseText(text, tarvo::taglib::toTagLibString(text));

    TagLib::Ogg::XiphComment tag;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            continue;
        }
        tag.addField(tarvo::taglib::toTagLibString(line.left(equals)),
                tarvo::taglib::toTagLibString(line.mid(equals + 1)),
                false);
    }
    tarvo::TrackMetadata trackMetadata;
    tarvo::taglib::importTrackMetadataFromVorbisCommentTag(&trackMetadata, tag);
    QImage coverImage;
    tarvo::taglib::importCoverImageFromVorbisCommentTag(&coverImage, tag);
    return 0;
}
