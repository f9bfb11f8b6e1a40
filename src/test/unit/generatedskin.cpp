/*
 * Writes a skin of a chosen size for tests: six small PNG images first, then skin.xml, whose rows
 * refer to these images by file name. row() builds the XML of one horizontal group, and
 * writeGeneratedSkin() strings together as many as the element count has room for. The image
 * names, the widgets in row() and kRowElements have to be changed together. A failed write ends
 * the work and leaves the files written so far.
 */
#include "test/unit/generatedskin.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// One row: a group and nine widgets.
constexpr int kRowElements = 10;

bool writeImage(const QDir& dir, const QString& name, QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(color);
    return image.save(dir.filePath(name), "PNG");
}

// The deck repeats after eight rows while the object name and the label keep the plain index: rows
// 0 and 8 both use [Channel1] but are named Row0 and Row8.
QByteArray row(int index) {
    const QByteArray group = QByteArray("[Channel") + QByteArray::number(index % 8 + 1) + "]";
    const QByteArray n = QByteArray::number(index);
    QByteArray xml;
    xml += "<WidgetGroup><ObjectName>Row" + n + "</ObjectName><Layout>horizontal</Layout>"
           "<Children>";
    xml += "<PushButton><NumberStates>2</NumberStates>"
           "<State><Number>0</Number><Text>Play</Text><Unpressed>off.png</Unpressed>"
           "<Pressed>on.png</Pressed></State>"
           "<State><Number>1</Number><Text>Pause</Text><Unpressed>on.png</Unpressed>"
           "<Pressed>off.png</Pressed></State>"
           "<Connection><ConfigKey>" + group + ",play</ConfigKey></Connection></PushButton>";
    xml += "<PushButton><NumberStates>1</NumberStates><State><Number>0</Number>"
           "<Text>Cue</Text></State><Connection><ConfigKey>" + group +
           ",cue_default</ConfigKey><ButtonState>LeftButton</ButtonState></Connection>"
           "</PushButton>";
    xml += "<KnobComposed><Size>30f,30f</Size><BackPath>knob_bg.png</BackPath>"
           "<Knob>knob.png</Knob><MinAngle>-135</MinAngle><MaxAngle>135</MaxAngle>"
           "<Connection><ConfigKey>" + group + ",pregain</ConfigKey></Connection>"
           "</KnobComposed>";
    // The pattern covers states 0 and 1, matching state_0.png and state_1.png written below.
    xml += "<Display><NumberStates>2</NumberStates><Path>state_%1.png</Path>"
           "<Connection><ConfigKey>" + group + ",keylock</ConfigKey></Connection></Display>";
    xml += "<StatusLight><PathStatusLight>on.png</PathStatusLight><PathBack>off.png</PathBack>"
           "<Connection><ConfigKey>" + group + ",sync_enabled</ConfigKey></Connection>"
           "</StatusLight>";
    xml += "<Label><Size>70f,20f</Size><Text>Deck " + n + "</Text></Label>";
    xml += "<Number><Size>50f,20f</Size><Group>" + group + "</Group><NumberOfDigits>2</NumberOfDigits>"
           "<Connection><ConfigKey>" + group + ",rate</ConfigKey></Connection></Number>";
    xml += "<NumberDb><Size>70f,20f</Size><Connection><ConfigKey>" + group + ",volume</ConfigKey></Connection>"
           "</NumberDb>";
    // Bound to [Master] instead of the row's deck, so this connection is the same in each row.
    xml += "<Time><Size>80f,20f</Size><Connection><ConfigKey>[Master],time_of_day</ConfigKey></Connection></Time>";
    xml += "</Children></WidgetGroup>";
    return xml;
}

} // namespace

// The directory has to exist, as nothing here creates it; otherwise the first image fails and the
// result is empty.
QByteArray writeGeneratedSkin(const QString& dirPath, int elements) {
    const QDir dir(dirPath);
    if (!writeImage(dir, QStringLiteral("off.png"), QSize(40, 20), QColor(40, 40, 40)) ||
            !writeImage(dir, QStringLiteral("on.png"), QSize(40, 20), QColor(220, 120, 0)) ||
            !writeImage(dir, QStringLiteral("knob_bg.png"), QSize(30, 30), QColor(60, 60, 60)) ||
            !writeImage(dir, QStringLiteral("knob.png"), QSize(30, 30), QColor(200, 200, 200)) ||
            !writeImage(dir, QStringLiteral("state_0.png"), QSize(20, 20), QColor(0, 0, 80)) ||
            !writeImage(dir, QStringLiteral("state_1.png"), QSize(20, 20), QColor(0, 0, 250))) {
        return QByteArray();
    }
    // The root group and its rows count as elements too.
    QByteArray xml = "<skin><manifest><title>Generated</title></manifest>"
                     "<Layout>vertical</Layout><Children>";
    // Adds whole rows only, while they and the root group fit: 101 elements give 10 rows (100 +
    // 1), but 100 give 9 (90 + 1). With 10 or fewer the root group stays empty.
    for (int i = 0; (i + 1) * kRowElements < elements; ++i) {
        xml += row(i);
    }
    xml += "</Children></skin>";
    QFile file(dir.filePath(QStringLiteral("skin.xml")));
    // Opening with WriteOnly empties an older skin.xml, and a write of fewer bytes than the text
    // has counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
        return QByteArray();
    }
    return xml;
}
