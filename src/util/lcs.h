#pragma once

#include <QString>

// The longest common contiguous substring of s1 and s2, taken from s1;
// empty when they share no character. Of several equally long ones, the
// one that ends first in s1 wins. Compares UTF-16 code units.
QString LCS(const QString& s1, const QString& s2);
