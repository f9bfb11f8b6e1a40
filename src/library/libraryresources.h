#pragma once

namespace tarvo {

// Registers the library's built-in resources (":/schema.xml"). The resource
// object sits in a static library, so nothing would pull it into the program
// without this call. Safe to call often and from any thread.
void initLibraryResources();

} // namespace tarvo
