/*
 * Keeps a skin's named widgets in a map for later lookup by name.
 */
#include "skin/singletonmap.h"

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SingletonMap");

} // namespace

void SingletonMap::insertSingleton(const QString& name, QWidget* pWidget) {
    // QMap::insert would replace the entry, and containers built later would get another widget
    // than earlier ones.
    if (m_singletons.contains(name)) {
        kLogger.warning() << "ERROR: Tried to insert a singleton with a name that has"
                          << "already been inserted:" << name;
        return;
    }
    m_singletons.insert(name, pWidget);
}

QWidget* SingletonMap::getSingletonWidget(const QString& name) const {
    return m_singletons.value(name, nullptr);
}
