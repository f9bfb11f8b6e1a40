// MusicBrainz recording replies. The suggestions read from any bytes are
// titled, distinct and in order of track, year, title and artist. Bytes
// that begin like gzip are inflated first under the client's cap.
#include <cstdlib>
#include <tuple>

#include "fuzzsupport.h"
#include "musicbrainz/musicbrainzclient.h"
#include "musicbrainz/replybody.h"
#include "util/boundedinflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    QByteArray body = fuzz::toByteArray(data, size);
    if (body.startsWith("\x1f\x8b")) {
        const InflateResult inflated = inflateGzip(body, kMaxInflatedReplyBytes);
        if (inflated.bytes.size() > kMaxInflatedReplyBytes || (!inflated.ok() && !inflated.bytes.isEmpty())) {
            abort();
        }
        body = inflated.bytes;
    }
    const MusicBrainzClient::ResultList results = MusicBrainzClient::parseReply(body);
    for (int i = 0; i < results.size(); ++i) {
        const MusicBrainzClient::Result& result = results[i];
        if (result.title.isEmpty()) {
            abort();
        }
        if (i == 0) {
            continue;
        }
        const MusicBrainzClient::Result& previous = results[i - 1];
        const auto key = [](const MusicBrainzClient::Result& r) {
            return std::make_tuple(r.track, r.year, r.title, r.artist);
        };
        if (key(result) < key(previous) || result == previous) {
            abort();
        }
    }
    return 0;
}
