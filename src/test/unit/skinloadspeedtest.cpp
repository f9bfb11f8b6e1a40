#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "control/controlobject.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/plainimageloaders.h"
#include "test/tarvotest.h"
#include "test/unit/generatedskin.h"
#include "test/unit/threadcputime.h"

namespace {

constexpr int kElements = 3000;
constexpr int kRuns = 7;

// The generated skin of the load benchmark, held to its budget: at most
// 500 ms, and at most five times a floor that only reads the same XML and
// makes as many plain widgets (in this thread's processor time).
class SkinLoadSpeedTest : public TarvoTest, private PlainImageLoaders {
  protected:
    SkinLoadSpeedTest()
            : m_xml(writeGeneratedSkin(m_skinDir.path(), kElements)) {
    }

    qint64 parseNanos(int* pWidgets) {
        QWidget parent;
        const qint64 start = threadCpuNanos();
        {
            LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr);
            EXPECT_TRUE(parser.parseSkin(m_skinDir.path(), &parent));
        }
        const qint64 nanos = threadCpuNanos() - start;
        *pWidgets = parent.findChildren<QWidget*>().size();
        return nanos;
    }

    qint64 floorNanos(int widgets) {
        const qint64 start = threadCpuNanos();
        {
            QDomDocument document;
            EXPECT_TRUE(document.setContent(m_xml));
            QWidget parent;
            for (int i = 0; i < widgets; ++i) {
                new QWidget(&parent);
            }
        }
        return threadCpuNanos() - start;
    }

    QTemporaryDir m_skinDir;
    const QByteArray m_xml;
    // Made by the program before any skin is loaded; widgets look them up.
    ControlObject m_touchShift{ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("touch_shift"))};
    ControlObject m_guiTickTime{ConfigKey(QStringLiteral("[Master]"), QStringLiteral("guiTickTime"))};
};

TEST_F(SkinLoadSpeedTest, GeneratedSkinLoadsWithinBudget) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    ASSERT_FALSE(m_xml.isEmpty());
    std::vector<qint64> parses;
    std::vector<qint64> floors;
    for (int run = 0; run < kRuns; ++run) {
        int widgets = 0;
        parses.push_back(parseNanos(&widgets));
        QCoreApplication::sendPostedEvents();
        floors.push_back(floorNanos(widgets));
        QCoreApplication::sendPostedEvents();
    }
    // The least disturbed run of each.
    const qint64 parse = *std::min_element(parses.begin(), parses.end());
    const qint64 floor = *std::min_element(floors.begin(), floors.end());
    std::printf("skin of %d elements: parse %.1f ms, floor %.1f ms\n", kElements, parse / 1e6,
            floor / 1e6);
    EXPECT_LE(parse, 500 * 1000000LL);
    EXPECT_LE(parse, 5 * floor);
}

} // namespace
