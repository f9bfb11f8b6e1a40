#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Finds the file that one playlist entry names: the path itself, or the
// path below the playlist's folder. A folder asked about more than once is
// listed once, so a long playlist costs one listing per folder rather than
// one or two file-system look-ups per entry. A name missing from a listing
// is still asked of the file system, which may match names without regard
// to case. One parse only: the listings are not refreshed.
class PlaylistEntryResolver final {
  public:
    explicit PlaylistEntryResolver(const QString& basePath);
    ~PlaylistEntryResolver();

    PlaylistEntryResolver(const PlaylistEntryResolver&) = delete;
    PlaylistEntryResolver& operator=(const PlaylistEntryResolver&) = delete;

    const QString& basePath() const {
        return m_basePath;
    }

    // Null when neither names an existing file (or a link to one).
    QString resolve(const QString& path);

  private:
    struct ViewHash {
        size_t operator()(QStringView view) const noexcept;
    };
    using NameSet = std::unordered_set<QStringView, ViewHash>;

    // The regular files of one folder (and links to them), once listed.
    struct Listing {
        enum class State { Unlisted, Listed, Missing, Unreadable };
        QString path;  // of the folder, for listing it
        State state = State::Unlisted;
        int lookups = 0;
        std::vector<QString> names;  // the text that files views
        NameSet files;
    };

    // A folder as the entries name it ("" or ending in "/"), and the same
    // folder below the base path.
    struct EntryFolder {
        QString folder;
        Listing asNamed;
        Listing belowBase;
    };

    EntryFolder& entryFolder(QStringView folder);
    QString belowBase(QStringView path) const;
    // Whether path, the name below the listing's folder, is a file.
    static bool fileExists(Listing* pListing, QStringView name, const QString& path);
    static void list(Listing* pListing);

    QString m_basePath;
    // Keyed by views of the folders that the values own.
    std::unordered_map<QStringView, std::unique_ptr<EntryFolder>, ViewHash> m_folders;
};
