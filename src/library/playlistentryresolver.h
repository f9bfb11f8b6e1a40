#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Finds the file that one playlist entry names: the path itself, or the
// path below the playlist's folder. A folder asked about more than once is
// listed once, so a long playlist costs one listing per folder rather than
// one or two file-system look-ups per entry. One parse only: the listing
// is not refreshed.
class PlaylistEntryResolver final {
  public:
    explicit PlaylistEntryResolver(const QString& basePath);

    const QString& basePath() const {
        return m_basePath;
    }

    // Null when neither names an existing file.
    QString resolve(const QString& path);

  private:
    bool fileExists(const QString& path);

    QString m_basePath;
    // Per folder as paths name it (with its final "/"; a relative one is
    // below the working folder): how often it was asked about, and its
    // file names once it was listed.
    QHash<QString, int> m_lookups;
    QHash<QString, QSet<QString>> m_listings;
};
