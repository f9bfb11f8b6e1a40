#include "library/libraryresources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE declares the resource's initialiser in the enclosing
// scope, so it must be used outside any namespace.
static void initLibraryResourceTree() {
    Q_INIT_RESOURCE(library);
}

namespace tarvo {

void initLibraryResources() {
    static std::once_flag s_once;
    std::call_once(s_once, initLibraryResourceTree);
}

} // namespace tarvo
