/*
 * Checks audio samples against a stored text reference and, when they differ, leaves a file that
 * can be compared with it. The reference is read line by line while a sample index advances by two
 * per line. A mismatch only clears a flag, so reading goes on and later differences are logged
 * too. The flag and the index then decide between a quiet return and the dump that ends in a
 * failed expectation.
 */
#include "test/goldenbuffer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cmath>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("GoldenBuffer");

} // namespace

void assertBufferMatchesReferenceFile(const QString& referencePath,
        const QString& displayTitle,
        const CSAMPLE* pBuffer,
        int iBufferSize,
        double delta) {
    QFile reference(referencePath);
    bool pass = true;
    int i = 0;
    if (reference.open(QFile::ReadOnly | QFile::Text)) {
        QTextStream in(&reference);
        while (i < iBufferSize && !in.atEnd()) {
            const QStringList parts = in.readLine().split(',');
            if (parts.size() != 2) {
                kLogger.warning() << "Unexpected line length in reference file";
                pass = false;
                break;
            }
            bool leftOk = false;
            bool rightOk = false;
            const double left = parts[0].toDouble(&leftOk);
            const double right = parts[1].toDouble(&rightOk);
            EXPECT_TRUE(leftOk && rightOk)
                    << "not a number in line " << i / 2 << " of " << qPrintable(displayTitle);
            // A difference of exactly delta passes.
            if (std::fabs(left - pBuffer[i]) > delta) {
                kLogger.warning() << "Golden check failed at index" << i << ", " << left << "vs"
                                  << pBuffer[i];
                pass = false;
            }
            if (std::fabs(right - pBuffer[i + 1]) > delta) {
                kLogger.warning() << "Golden check failed at index" << i + 1 << ", " << right
                                  << "vs" << pBuffer[i + 1];
                pass = false;
            }
            i += 2;
        }
    }
    // A file that cannot be opened leaves pass true, but i is still 0 then, as it is for an empty
    // file.
    if (pass && i > 0) {
        return;
    }
    kLogger.warning() << "Buffer does not match" << displayTitle << ", actual buffer written to "
                      << "reference_buffers/" + displayTitle + ".actual";
    QFile actual(referencePath + ".actual");
    ASSERT_TRUE(actual.open(QFile::WriteOnly | QFile::Text));
    QTextStream out(&actual);
    for (int j = 0; j + 1 < iBufferSize; j += 2) {
        out << QString("%1,%2\n").arg(pBuffer[j]).arg(pBuffer[j + 1]);
    }
    // The stream buffers its text, so it is flushed while the file is still open.
    out.flush();
    actual.close();
    EXPECT_TRUE(false) << "buffer does not match the reference " << qPrintable(displayTitle);
}
