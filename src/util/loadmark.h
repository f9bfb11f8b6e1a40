#pragma once

#include <QString>

namespace tarvo {

// A file in the settings folder that names what the program is loading
// from outside (a skin, a controller preset) while it loads it. A load
// that crashes, hangs or is killed leaves the mark behind, so the next
// start knows which file it must leave out. Each kind has its own file:
// a skin and a preset may load at once on different threads, but one
// kind loads on one thread at a time. Written whole and synced before
// the load starts; removed, and the removal synced, after it.
class LoadMark {
  public:
    enum class Kind { Skin, Preset };

    // Without a settings path (a store without a file) nothing is marked.
    LoadMark(const QString& settingsPath, Kind kind);

    // False (with a log line) when the mark cannot be written.
    bool set(const QString& what) const;
    void clear() const;
    // What a mark names; empty when there is none.
    QString found() const;

    const QString& fileName() const {
        return m_fileName;
    }

    // Marks for the life of the scope.
    class Scope {
      public:
        Scope(const LoadMark& mark, const QString& what);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        const LoadMark& m_mark;
        const bool m_set;
    };

  private:
    const QString m_fileName;
};

} // namespace tarvo
