/*
 * Finds the substring by dynamic programming, in time proportional to the product of both lengths.
 */
#include "util/lcs.h"

#include <vector>

QString LCS(const QString& s1, const QString& s2) {
    const int length1 = s1.length();
    const int length2 = s2.length();
    // Two rows of the (length1 + 1) x (length2 + 1) table suffice.
    std::vector<int> previous(length2 + 1, 0);
    std::vector<int> current(length2 + 1, 0);
    int bestLength = 0;
    int bestEnd = 0;
    for (int i = 1; i <= length1; ++i) {
        for (int j = 1; j <= length2; ++j) {
            if (s1[i - 1] == s2[j - 1]) {
                // Extends the run that ended one character earlier in both strings: "xab" and
                // "aby" reach 2 at i = 3, giving mid(1, 2).
                current[j] = previous[j - 1] + 1;
                if (current[j] > bestLength) {
                    bestLength = current[j];
                    bestEnd = i;
                }
            } else {
                current[j] = 0;
            }
        }
        // The swapped-out row needs no clearing: its cells from 1 on are rewritten, and cell 0
        // stays 0.
        previous.swap(current);
    }
    return s1.mid(bestEnd - bestLength, bestLength);
}
