#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/tarvotest.h"

namespace {

constexpr int kElements = 3000;
constexpr int kControls = 100;
constexpr int kRuns = 7;

// A generated skin of many widgets bound to existing controls, parsed
// against a floor that only reads the same XML and makes as many plain
// widgets.
class SkinLoadSpeedTest : public TarvoTest {
  protected:
    SkinLoadSpeedTest() {
        for (int i = 0; i < kControls; ++i) {
            m_controls.push_back(std::make_unique<ControlPushButton>(
                    ConfigKey(QStringLiteral("[Speed]"), QStringLiteral("c%1").arg(i))));
        }
        QByteArray xml = "<skin>";
        const char* const kinds[] = {"PushButton", "Label", "Display", "KnobComposed"};
        for (int i = 0; i < kElements; ++i) {
            const QByteArray kind(kinds[i % 4]);
            xml += "<" + kind + "><ObjectName>w" + QByteArray::number(i) +
                    "</ObjectName><Pos>" + QByteArray::number(i % 50 * 10) + "," +
                    QByteArray::number(i / 50 * 10) +
                    "</Pos><Size>10f,10f</Size><Tooltip>Widget</Tooltip>";
            if (kind == "PushButton") {
                xml += "<NumberStates>2</NumberStates><State><Number>0</Number><Text>off</Text>"
                       "</State><State><Number>1</Number><Text>on</Text></State>";
            } else if (kind == "Label") {
                xml += "<Text>Label</Text>";
            }
            xml += "<Connection><ConfigKey>[Speed],c" + QByteArray::number(i % kControls) +
                    "</ConfigKey></Connection></" + kind + ">";
        }
        xml += "</skin>";
        m_xml = xml;
        QFile file(QDir(m_skinDir.path()).filePath(QStringLiteral("skin.xml")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_xml);
    }

    qint64 parseNanos() {
        QWidget parent;
        QElapsedTimer timer;
        timer.start();
        LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr);
        QWidget* pSkin = parser.parseSkin(m_skinDir.path(), &parent);
        const qint64 nanos = timer.nsecsElapsed();
        EXPECT_TRUE(pSkin);
        EXPECT_EQ(kElements, pSkin ? pSkin->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^w\\d+$"))).size()
                                : 0);
        return nanos;
    }

    qint64 floorNanos() {
        QWidget parent;
        QElapsedTimer timer;
        timer.start();
        QFile file(QDir(m_skinDir.path()).filePath(QStringLiteral("skin.xml")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        EXPECT_TRUE(document.setContent(&file));
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull();
                node = node.nextSibling()) {
            auto* pWidget = new QWidget(&parent);
            pWidget->setObjectName(node.firstChildElement(QStringLiteral("ObjectName")).text());
        }
        return timer.nsecsElapsed();
    }

    // The least disturbed run.
    static qint64 fastest(const std::vector<qint64>& values) {
        return *std::min_element(values.begin(), values.end());
    }

    QTemporaryDir m_skinDir;
    QByteArray m_xml;
    std::vector<std::unique_ptr<ControlPushButton>> m_controls;
    // Made by the program before any skin is loaded; widgets look them up.
    ControlObject m_touchShift{ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("touch_shift"))};
    ControlObject m_guiTickTime{ConfigKey(QStringLiteral("[Master]"), QStringLiteral("guiTickTime"))};
};

TEST_F(SkinLoadSpeedTest, GeneratedSkinLoadsWithinBudget) {
    std::vector<qint64> parses;
    std::vector<qint64> floors;
    for (int run = 0; run < kRuns; ++run) {
        floors.push_back(floorNanos());
        QCoreApplication::sendPostedEvents();
        parses.push_back(parseNanos());
        QCoreApplication::sendPostedEvents();
    }
    const qint64 parse = fastest(parses);
    const qint64 floor = fastest(floors);
    RecordProperty("parse_ms", QString::number(parse / 1e6, 'f', 1).toStdString());
    RecordProperty("floor_ms", QString::number(floor / 1e6, 'f', 1).toStdString());
    std::printf("skin of %d elements: parse %.1f ms, floor %.1f ms\n", kElements, parse / 1e6,
            floor / 1e6);
    EXPECT_LE(parse, 500 * 1000000LL);
    EXPECT_LE(parse, 5 * floor);
}

} // namespace
