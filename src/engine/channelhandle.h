#pragma once

#include <QDebug>
#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <QtGlobal>

// Header-only, so that the effects can use handles without the engine
// library.

// Names an engine channel or bus to the effects, which keep per-channel
// state indexed by it. Handles are 0, 1, 2, ... in order of first request.
class ChannelHandle {
  public:
    ChannelHandle() = default;

    bool valid() const {
        return m_iHandle >= 0;
    }
    int handle() const {
        return m_iHandle;
    }

  private:
    explicit ChannelHandle(int iHandle)
            : m_iHandle(iHandle) {
    }

    int m_iHandle = -1;

    friend class ChannelHandleFactory;
};

inline bool operator==(ChannelHandle h1, ChannelHandle h2) {
    return h1.handle() == h2.handle();
}

inline bool operator!=(ChannelHandle h1, ChannelHandle h2) {
    return !(h1 == h2);
}

inline uint qHash(ChannelHandle handle, uint seed = 0) {
    return ::qHash(handle.handle(), seed);
}

inline QDebug operator<<(QDebug dbg, ChannelHandle handle) {
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "ChannelHandle(" << handle.handle() << ")";
    return dbg;
}

// A handle together with the group it was made for; compared and hashed by
// the handle.
class ChannelHandleAndGroup {
  public:
    ChannelHandleAndGroup(ChannelHandle handle, const QString& group)
            : m_handle(handle),
              m_group(group) {
    }

    ChannelHandle handle() const {
        return m_handle;
    }
    const QString& name() const {
        return m_group;
    }

  private:
    ChannelHandle m_handle;
    QString m_group;
};

inline bool operator==(const ChannelHandleAndGroup& g1, const ChannelHandleAndGroup& g2) {
    return g1.handle() == g2.handle();
}

inline bool operator!=(const ChannelHandleAndGroup& g1, const ChannelHandleAndGroup& g2) {
    return !(g1 == g2);
}

inline uint qHash(const ChannelHandleAndGroup& handleGroup, uint seed = 0) {
    return qHash(handleGroup.handle(), seed);
}

inline QDebug operator<<(QDebug dbg, const ChannelHandleAndGroup& handleGroup) {
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "ChannelHandleAndGroup(" << handleGroup.name() << ","
                  << handleGroup.handle().handle() << ")";
    return dbg;
}

// Hands out handles for groups. Takes no lock: handles are requested on the
// thread that builds the engine, before the sound callback runs, and never
// given back.
class ChannelHandleFactory {
  public:
    ChannelHandle getOrCreateHandle(const QString& group) {
        ChannelHandle& handle = m_groupToHandle[group];
        if (!handle.valid()) {
            handle = ChannelHandle(m_iNextHandle++);
            m_handleToGroup.insert(handle, group);
        }
        return handle;
    }

    ChannelHandle handleForGroup(const QString& group) const {
        return m_groupToHandle.value(group, ChannelHandle());
    }

    QString groupForHandle(ChannelHandle handle) const {
        return m_handleToGroup.value(handle, QString());
    }

  private:
    int m_iNextHandle = 0;
    QHash<QString, ChannelHandle> m_groupToHandle;
    QHash<ChannelHandle, QString> m_handleToGroup;
};

// One value per valid handle, with room for 256 handles held inline. An
// invalid handle reads and writes one extra value and is never stored.
template<class T>
class ChannelHandleMap {
  public:
    static constexpr int kMaxExpectedGroups = 256;

    // Never grows: an absent handle reads as the extra value.
    const T& at(ChannelHandle handle) const {
        if (!handle.valid() || handle.handle() >= m_data.size()) {
            return m_extra;
        }
        return m_data.at(handle.handle());
    }

    void set(ChannelHandle handle, const T& value) {
        if (!handle.valid()) {
            return;
        }
        maybeExpand(handle.handle() + 1);
        m_data[handle.handle()] = value;
    }

    // Grows the map to hold the handle; the extra value for an invalid one.
    T& ref(ChannelHandle handle) {
        if (!handle.valid()) {
            return m_extra;
        }
        maybeExpand(handle.handle() + 1);
        return m_data[handle.handle()];
    }

    T& operator[](ChannelHandle handle) {
        return ref(handle);
    }

    int size() const {
        return m_data.size();
    }

    // The values of the handles 0 to size() - 1, for walks over all of them.
    T& valueAt(int index) {
        return m_data[index];
    }

    void clear() {
        m_data.clear();
    }

  private:
    void maybeExpand(int newSize) {
        while (m_data.size() < newSize) {
            m_data.append(T());
        }
    }

    QVarLengthArray<T, kMaxExpectedGroups> m_data;
    T m_extra;
};
