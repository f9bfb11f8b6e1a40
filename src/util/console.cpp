#include "util/console.h"

Console::Console()
        : m_attached(false) {
    // The standard streams are inherited from the parent process as they
    // are (terminal, pipe or file); changing them would break redirection.
}

Console::~Console() {
    // Nothing was changed, so nothing is restored.
}
