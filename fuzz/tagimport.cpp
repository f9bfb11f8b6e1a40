// The tag import: the first byte picks the file type, the rest is the file.
// Tags and the embedded cover are read through the sound-source proxy as
// the library does, and once more through the TagLib metadata source for
// the types that have no decoder here (MP4 and WavPack).
#include <QFileInfo>
#include <QImage>
#include <iterator>

#include "fuzzsupport.h"
#include "sources/metadatasourcetaglib.h"
#include "sources/soundsourceproxy.h"
#include "track/trackmetadata.h"

namespace {

const char* const kExtensions[] = {"mp3", "flac", "ogg", "opus", "wav", "aiff", "m4a", "wv"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    const QString extension = QString::fromLatin1(
            kExtensions[data[0] % std::size(kExtensions)]);
    const fuzz::TemporaryInputFile input(data + 1, size - 1, extension);
    if (input.filePath().isEmpty()) {
        return 0;
    }
    const QFileInfo fileInfo(input.filePath());
    const SecurityTokenPointer noToken;
    if (SoundSourceProxy::isFileSupported(fileInfo)) {
        SoundSourceProxy::importUncachedTrack(fileInfo, noToken);
        SoundSourceProxy::importUncachedCoverImage(fileInfo, noToken);
    } else {
        tarvo::MetadataSourceTagLib source(input.filePath());
        tarvo::TrackMetadata trackMetadata;
        QImage coverImage;
        source.importTrackMetadataAndCoverImage(&trackMetadata, &coverImage);
    }
    return 0;
}
