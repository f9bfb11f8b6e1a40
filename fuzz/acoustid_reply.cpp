// Fingerprint lookup replies. The first byte picks the HTTP status, the
// rest is the reply body; a success needs status 200 and carries no error
// text. A body that begins like gzip is inflated first under the client's
// cap.
#include <cstdlib>

#include "fuzzsupport.h"
#include "musicbrainz/acoustidclient.h"
#include "musicbrainz/replybody.h"
#include "util/boundedinflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    static const int kStatuses[] = {200, 400, 404, 500, 503, 0};
    const int status = kStatuses[data[0] % (sizeof(kStatuses) / sizeof(kStatuses[0]))];
    QByteArray body = fuzz::toByteArray(data + 1, size - 1);
    if (body.startsWith("\x1f\x8b")) {
        const InflateResult inflated = inflateGzip(body, kMaxInflatedReplyBytes);
        if (inflated.bytes.size() > kMaxInflatedReplyBytes || (!inflated.ok() && !inflated.bytes.isEmpty())) {
            abort();
        }
        body = inflated.bytes;
    }
    const AcoustidClient::Reply reply = AcoustidClient::parseReply(status, body);
    if (reply.succeeded && (status != 200 || !reply.message.isEmpty() || reply.code != 0)) {
        abort();
    }
    if (!reply.succeeded && !reply.mbid.isEmpty()) {
        abort();
    }
    return 0;
}
