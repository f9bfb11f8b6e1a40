#pragma once

#include <QString>

namespace tarvo {

// Whether the file name ends in "." and the extension, compared as a
// case-insensitive QRegExp compares: code unit by code unit, both sides
// lowered. The extension is given lowered.
inline bool hasLowerFileExtension(const QString& fileName, const QString& lowerExtension) {
    const int start = fileName.size() - lowerExtension.size();
    if (start < 1 || fileName.at(start - 1) != QLatin1Char('.')) {
        return false;
    }
    for (int i = 0; i < lowerExtension.size(); ++i) {
        if (fileName.at(start + i).toLower() != lowerExtension.at(i)) {
            return false;
        }
    }
    return true;
}

} // namespace tarvo
