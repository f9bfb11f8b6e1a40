// Fingerprint lookup replies. The first byte picks the HTTP status, the
// rest is the reply body; a success needs status 200 and carries no error
// text.
#include <cstdlib>

#include "fuzzsupport.h"
#include "musicbrainz/acoustidclient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    static const int kStatuses[] = {200, 400, 404, 500, 503, 0};
    const int status = kStatuses[data[0] % (sizeof(kStatuses) / sizeof(kStatuses[0]))];
    const QByteArray body = fuzz::toByteArray(data + 1, size - 1);
    const AcoustidClient::Reply reply = AcoustidClient::parseReply(status, body);
    if (reply.succeeded && (status != 200 || !reply.message.isEmpty() || reply.code != 0)) {
        abort();
    }
    if (!reply.succeeded && !reply.mbid.isEmpty()) {
        abort();
    }
    return 0;
}
