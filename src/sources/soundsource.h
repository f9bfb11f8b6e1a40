#pragma once

#include <QSharedPointer>
#include <QString>
#include <QUrl>

#include "sources/audiosource.h"
#include "sources/metadatasourcetaglib.h"

namespace tarvo {

// An audio file of one format: decodes its audio (AudioSource) and reads
// and writes its tags and embedded cover art (MetadataSourceTagLib). Every
// decoder derives from it; close(), tryOpen() and readSampleFramesClamped()
// stay pure. The metadata operations work whether or not the audio is open.
class SoundSource : public AudioSource, public MetadataSourceTagLib {
  public:
    ~SoundSource() override = default;

    // The file type text, for example "flac" or "mp3".
    const QString& getType() const {
        return m_type;
    }

    // The URL's text after the last ".", lower-cased and trimmed; empty
    // when the last path segment has no ".".
    static QString getTypeFromUrl(const QUrl& url);
    // Logs a URL that is not a local file; the URL is used unchanged.
    static QUrl validateUrl(QUrl url);

  protected:
    // Decoders pass their own type text.
    SoundSource(const QUrl& url, const QString& type);
    // The type is taken from the URL.
    explicit SoundSource(const QUrl& url);

  private:
    QString m_type;
};

typedef QSharedPointer<SoundSource> SoundSourcePointer;

} // namespace tarvo
