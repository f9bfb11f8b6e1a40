#pragma once

#include <QString>

namespace tarvo {

// The folder a file dialog opens in for a remembered or default path: the
// path when it is a folder, else its nearest folder that exists, else the
// home folder. A dialog given a missing folder opens in its parent with the
// missing name typed in and its Choose button disabled.
QString existingFolderFor(const QString& path);

} // namespace tarvo
