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
    bool isListed(const QStringRef& folder) const;

    QString m_basePath;
    // Per folder as paths name it (with its final "/"; a relative one is
    // below the working folder): how often it was asked about before it
    // was listed.
    QHash<QString, int> m_lookups;
    // The listed folders, by the hash of their text, so that a path's
    // folder is looked up without copying it.
    QMultiHash<uint, QString> m_listedFolders;
    // The files of the listed folders, each as its folder's text followed
    // by its name.
    QSet<QString> m_listedFiles;
};
