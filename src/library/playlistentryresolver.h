#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVector>
#include <memory>
#include <unordered_map>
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

    // The path itself or the path below the base path; null when neither
    // names an existing file (or a link to one).
    QString resolve(const QString& path);
    QString resolve(QStringView path);

    // Lists, several at a time, the folders that resolving these paths in
    // this order would list, so that resolve() finds them listed. What
    // resolve() answers does not change.
    void prepare(const QVector<QString>& paths);

  private:
    enum class Found { None, AsNamed, BelowBase };
    enum class Answer { Yes, No, AskFileSystem };

    // A listed name: its hash and its bytes in the listing's names; an
    // empty slot has end 0.
    struct Slot {
        quint32 hash = 0;
        quint32 offset = 0;
        quint32 end = 0;
    };

    // One folder's regular files (and links to them), once listed: their
    // names in the locale's 8-bit form, each followed by a zero byte, and
    // a table of them by open addressing.
    struct Listing {
        enum class State { Unlisted, Listed, Missing, Unreadable };
        QString path;  // of the folder, for listing it
        State state = State::Unlisted;
        int lookups = 0;
        int expected = 0;  // look-ups that prepare() foresees
        QByteArray names;
        std::vector<Slot> table;
    };

    // A folder as the entries name it ("" or ending in "/"), and the same
    // folder below the base path.
    struct EntryFolder {
        QString folder;
        Listing asNamed;
        Listing belowBase;
    };

    struct ViewHash {
        size_t operator()(QStringView view) const noexcept;
    };
    struct ViewEqual {
        bool operator()(QStringView left, QStringView right) const noexcept;
    };

    Found find(QStringView path);
    // The entry's folder ("" or ending in "/") and name; false for a path
    // that names no file (empty, a zero character, a Qt resource).
    static bool split(QStringView path, QStringView* pFolder, QStringView* pName);
    static bool isPlainName(QStringView name);
    // Lists those of the listings that the look-ups foreseen make worth
    // listing; clears the foreseen counts.
    static void listForeseen(const std::vector<Listing*>& listings);
    EntryFolder& entryFolder(QStringView folder);
    QString belowBase(QStringView path) const;
    // Whether the listing's folder holds a file of that name, as far as
    // the listing can tell.
    Answer fileExists(Listing* pListing, QStringView name);
    static void list(Listing* pListing);
    bool isListed(const Listing* pListing, QStringView name) const;

    QString m_basePath;
    // File names in the locale's 8-bit form are UTF-8, so that an ASCII
    // name needs no conversion.
    const bool m_utf8Names;
    std::vector<std::unique_ptr<EntryFolder>> m_entryFolders;
    // Keyed by views of the folders that m_entryFolders owns.
    std::unordered_map<QStringView, EntryFolder*, ViewHash, ViewEqual> m_folders;
};
