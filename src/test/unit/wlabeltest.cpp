/*
 * Feeds small skin snippets and control values to label widgets and checks the text, font,
 * alignment or pixels that result. Most tests are tables: a local Case lists inputs and expected
 * output, a loop builds a fresh widget for the row, and a trace names the row when an expectation
 * fails. setUp() wraps the given child elements in a Label element and runs the widget's own
 * setup() with the fixture's skin context. Deck values reach the widgets through ControlObject
 * instances on the test's stack, declared before the widgets so that their keys exist when a
 * widget looks them up and outlive it.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QLocale>
#include <QTest>
#include <QTime>
#include <limits>
#include <memory>

#include "control/controlobject.h"
#include "recording/recordingmanager.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "track/keyutils.h"
#include "widget/wkey.h"
#include "widget/wlabel.h"
#include "widget/wnumber.h"
#include "widget/wnumberdb.h"
#include "widget/wnumberpos.h"
#include "widget/wnumberrate.h"
#include "widget/wrecordingduration.h"
#include "widget/wtime.h"

namespace {

// Controls and widgets must use the same group, or a widget would not see the values a test sets.
const QString kDeck = QStringLiteral("[Channel1]");

// The caller owns the document and keeps it alive while it uses the element. XML that does not
// parse fails the test but does not stop it, so the widget is then set up from whatever root is
// left.
QDomElement element(QDomDocument* pDocument, const QString& xml) {
    EXPECT_TRUE(pDocument->setContent(xml));
    return pDocument->documentElement();
}

// Labels set up from skin elements in a plain skin context.
class WLabelTest : public TarvoTest {
  protected:
    WLabelTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
    }

    // Not GoogleTest's SetUp(): nothing calls it by itself, and each test decides when it runs,
    // since the order of set-up and setText() matters. The children go into the XML unescaped, so
    // they must be well formed. The local document lives until setup() has returned.
    void setUp(WLabel* pLabel, const QString& children) {
        QDomDocument document;
        pLabel->setup(element(&document, QStringLiteral("<Label>") + children +
                                      QStringLiteral("</Label>")),
                m_context);
    }

    // Relies on the text being the last line the label adds to its tooltip; a line appended after
    // it would break the callers.
    static QString debugTextLine(WLabel* pLabel) {
        QStringList lines;
        pLabel->fillDebugTooltip(&lines);
        return lines.isEmpty() ? QString() : lines.last();
    }

    SkinContext m_context;
};

// The label keeps the full text and shows a shortened one. The four rows also show that the mode
// is read without regard to case, and that NONE leaves even an overlong text whole.
TEST_F(WLabelTest, Eliding) {
    const QString longText = QStringLiteral("A rather long text that cannot fit");
    struct Case {
        const char* elide;
        bool elided;
    };
    for (const Case c : {Case{"NONE", false},
                 Case{"right", true},
                 Case{"Middle", true},
                 Case{"left", true}}) {
        SCOPED_TRACE(c.elide);
        WLabel label;
        label.resize(60, 20);
        // Shown, so that resizing sends resize events.
        label.show();
        setUp(&label, QStringLiteral("<Elide>%1</Elide>").arg(c.elide));
        label.setText(longText);
        if (c.elided) {
            EXPECT_NE(longText, label.text());
            // The elided text has to fit the width less two pixels: 60 - 2 = 58.
            EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 58);
        } else {
            EXPECT_EQ(longText, label.text());
        }
        // The tooltip quotes the text as shown, shortened or not, rather than the full one.
        EXPECT_EQ(QStringLiteral("Text: \"%1\"").arg(label.text()), debugTextLine(&label));
        // Widening shows the whole text again.
        label.resize(2000, 20);
        EXPECT_EQ(longText, label.text());
    }
}

// Here the text comes before the elide mode, the reverse of the test above. Set-up alone leaves
// the shown text untouched; only the next resize applies the new mode.
TEST_F(WLabelTest, ElideModeAppliesAtTheNextResize) {
    WLabel label;
    label.resize(60, 20);
    label.show();
    const QString longText = QStringLiteral("Another text far too long for the label");
    label.setText(longText);
    setUp(&label, QStringLiteral("<Elide>right</Elide>"));
    EXPECT_EQ(longText, label.text());
    // One pixel is enough, but the size has to differ, because resizing to the same size sends no
    // resize event.
    label.resize(61, 20);
    EXPECT_NE(longText, label.text());
}

TEST_F(WLabelTest, AlignmentIsCaseInsensitiveAndUnknownValuesKeepIt) {
    struct Case {
        const char* alignment;
        Qt::Alignment expected;
    };
    // Each value sets the horizontal side only; the text stays vertically centred, which
    // Qt::AlignCenter already includes.
    for (const Case c : {Case{"RIGHT", Qt::AlignRight | Qt::AlignVCenter},
                 Case{"center", Qt::AlignCenter},
                 Case{"Left", Qt::AlignLeft | Qt::AlignVCenter}}) {
        SCOPED_TRACE(c.alignment);
        WLabel label;
        setUp(&label, QStringLiteral("<Alignment>%1</Alignment>").arg(c.alignment));
        EXPECT_EQ(c.expected, label.alignment());
    }
    WLabel label;
    setUp(&label, QStringLiteral("<Alignment>right</Alignment>"));
    // Capturing starts after the first set-up, so the messages found below can only come from the
    // second one with its two unknown values.
    MessageCapture capture;
    setUp(&label, QStringLiteral("<Alignment>top</Alignment><Elide>sideways</Elide>"));
    // The right alignment from the first set-up survives the unknown "top"; it does not fall back
    // to a default.
    EXPECT_EQ(Qt::AlignRight | Qt::AlignVCenter, label.alignment());
    EXPECT_TRUE(capture.contains(QStringLiteral("Alignment =")));
    EXPECT_TRUE(capture.contains(QStringLiteral("unknown, use right, middle, left or none.")));
}

TEST_F(WLabelTest, FontSizeAndText) {
    struct Case {
        const char* fontSize;
        double pointSize; // < 0: the font stays as it was
    };
    // A negative size and one that is not a number are both ignored. The -1 in those rows is only
    // the marker that selects the comparison with the old font.
    for (const Case c : {Case{"12.5", 12.5}, Case{"-3", -1}, Case{"big", -1}}) {
        SCOPED_TRACE(c.fontSize);
        WLabel label;
        const QFont before = label.font();
        setUp(&label,
                QStringLiteral("<FontSize>%1</FontSize><Text>Hello</Text>").arg(c.fontSize));
        if (c.pointSize < 0) {
            EXPECT_EQ(before, label.font());
        } else {
            EXPECT_DOUBLE_EQ(c.pointSize, label.font().pointSizeF());
        }
        // A rejected font size does not end the set-up: the text is still applied.
        EXPECT_EQ(QStringLiteral("Hello"), label.text());
    }
}

// A new font changes how much text fits, so the label has to shorten the full text again rather
// than the part it already shows.
TEST_F(WLabelTest, FontChangeElidesAgain) {
    WLabel label;
    label.resize(120, 20);
    setUp(&label, QStringLiteral("<Elide>right</Elide>"));
    const QString longText = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    label.setText(longText);
    const QString shownBefore = label.text();
    QFont pixelFont = label.font();
    pixelFont.setPixelSize(30);
    label.setFont(pixelFont);
    // At scale factor 1 the pixel size stays.
    EXPECT_EQ(30, label.font().pixelSize());
    // The text is compared by length, since the larger font leaves room for fewer letters in the
    // same 120 pixels. The bound below is again the width less two: 118.
    EXPECT_LT(label.text().size(), shownBefore.size());
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 118);
}

TEST_F(WLabelTest, PaintsItsColours) {
    WLabel label;
    label.resize(80, 30);
    setUp(&label,
            QStringLiteral("<BgColor>#0000ff</BgColor><FgColor>#ff0000</FgColor>"
                           "<FontSize>20</FontSize><Text>WWW</Text>"));
    // Without this flag Qt would not fill the widget with its background colour, and the corner
    // pixels below would not be blue.
    EXPECT_TRUE(label.autoFillBackground());
    QImage image(label.size(), QImage::Format_ARGB32);
    // White differs from both colours, so a pixel the label failed to paint counts neither as
    // background nor as text: its blue value of 255 fails the test for reddish.
    image.fill(Qt::white);
    label.render(&image);
    EXPECT_EQ(qRgb(0, 0, 255), image.pixel(0, 0));
    EXPECT_EQ(qRgb(0, 0, 255), image.pixel(79, 29));
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            // Smoothed glyph edges mix red with the blue background. The limits count only pixels
            // that are nearly pure red, and a handful of them is proof enough, whatever the font
            // looks like.
            if (color.red() > 200 && color.blue() < 60) {
                ++reddish;
            }
        }
    }
    EXPECT_GT(reddish, 10);
}

TEST_F(WLabelTest, NumberTexts) {
    struct Case {
        const char* children;
        double value;
        const char* text;
    };
    for (const Case c : {Case{"<Text>Gain %1 dB</Text>", 1.5, "Gain 1.50 dB"},
                 Case{"<Text>x</Text>", 1.5, "x1.50"},
                 Case{"", -0.126, "-0.13"},
                 Case{"<NumberOfDigits>0</NumberOfDigits>", 2.4, "2"},
                 Case{"<NumberOfDigits>4</NumberOfDigits>", 1.0 / 3.0, "0.3333"},
                 Case{"<NumberOfDigits>two</NumberOfDigits>", 3.0, "3.00"}}) {
        SCOPED_TRACE(c.children);
        WNumber number;
        setUp(&number, QString::fromUtf8(c.children));
        // Only the second argument reaches the text; the constant 0.9 would show up in the result
        // if the label used the first.
        number.onConnectedControlChanged(0.9, c.value);
        EXPECT_EQ(QString::fromUtf8(c.text), number.text());
    }
}

// The value is a ratio shown as 20 * log10(value): 0.5 gives -6.02 and 2.0 gives 6.02. Zero has no
// finite logarithm and shows minus infinity, and a negative ratio shows whatever Qt prints for
// NaN. The unit is added only when the skin text has no %1, so "[%1]" comes out without dB.
TEST_F(WLabelTest, DecibelTexts) {
    const QString minusInfinity = QStringLiteral("-") + QChar(0x221E);
    struct Case {
        const char* skinText;
        double value;
        QString text;
    };
    for (const Case& c : {Case{"", 0.0, minusInfinity + QStringLiteral(" dB")},
                 Case{"", 1.0, QStringLiteral("0.00 dB")},
                 Case{"", 0.5, QStringLiteral("-6.02 dB")},
                 Case{"G ", 2.0, QStringLiteral("G 6.02 dB")},
                 Case{"[%1]", 0.0, QStringLiteral("[") + minusInfinity + QStringLiteral("]")},
                 Case{"", -1.0,
                         QString::number(std::numeric_limits<double>::quiet_NaN(), 'f', 2) +
                                 QStringLiteral(" dB")}}) {
        SCOPED_TRACE(c.value);
        WNumberDb number;
        // arg() does not expand markers inside the text it inserts, so a %1 in the row's skin text
        // reaches the label intact.
        setUp(&number, QStringLiteral("<Text>%1</Text>").arg(c.skinText));
        number.setValue(c.value);
        EXPECT_EQ(c.text, number.text());
    }
    // Set-up shows the text of 0 at once.
    WNumberDb number;
    setUp(&number, QString());
    EXPECT_EQ(minusInfinity + QStringLiteral(" dB"), number.text());
}

// The text is rate * range * direction in percent: -0.5 * 0.08 * 1 * 100 = -4.00, and direction -1
// turns it into +4.00. A sign is shown even for zero, and a tiny negative value that rounds to
// zero gets a plus: -1e-7 shows "+0.00", not "-0.00".
TEST_F(WLabelTest, RateTextsFollowTheDeckControls) {
    ControlObject rate(ConfigKey(kDeck, QStringLiteral("rate")));
    ControlObject range(ConfigKey(kDeck, QStringLiteral("rateRange")));
    ControlObject direction(ConfigKey(kDeck, QStringLiteral("rate_dir")));
    struct Case {
        const char* skinText;
        double rate;
        double range;
        double direction;
        const char* text;
    };
    for (const Case c : {Case{"", 0.0, 0.08, 1.0, "+0.00"},
                 Case{"", -0.5, 0.08, 1.0, "-4.00"},
                 Case{"", -0.5, 0.08, -1.0, "+4.00"},
                 Case{"", -1e-7, 0.01, 1.0, "+0.00"},
                 Case{"Rate ", 0.25, 0.5, 1.0, "Rate +12.50"},
                 Case{"%1 %", 1.0, 0.1, -1.0, "10.00 %-10.00"}}) {
        SCOPED_TRACE(c.text);
        WNumberRate number(kDeck);
        setUp(&number, QStringLiteral("<Text>%1</Text>").arg(c.skinText));
        // The controls change after set-up, so the label has to follow them. Every row sets all
        // three, because they keep the values of the previous row.
        rate.set(c.rate);
        range.set(c.range);
        direction.set(c.direction);
        EXPECT_EQ(QString::fromUtf8(c.text), number.text());
    }
}

// Mode 0 shows the elapsed time, 1 the remaining time with a minus, 2 both, and an unknown mode
// such as 7 falls back to elapsed. Hundredths are cut off, not rounded: 75.456 s is 01:15.45.
// Hours appear only when needed: 3725.5 s is 1 h, 2 min and 5.5 s.
TEST_F(WLabelTest, PositionTexts) {
    ControlObject elapsed(ConfigKey(kDeck, QStringLiteral("time_elapsed")));
    ControlObject remaining(ConfigKey(kDeck, QStringLiteral("time_remaining")));
    ControlObject mode(ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("ShowDurationRemaining")));
    struct Case {
        double mode;
        double elapsed;
        double remaining;
        const char* text;
    };
    for (const Case c : {Case{0, 75.456, 10.0, "01:15.45"},
                 Case{0, -2.5, 10.0, "-00:02.50"},
                 Case{1, 5.0, 3725.5, "-01:02:05.50"},
                 Case{2, 10.0, 50.0, "00:10.00  -00:50.00"},
                 Case{2, -1.0, 50.0, "-00:01.00  -00:50.00"},
                 Case{7, 3.0, 50.0, "00:03.00"}}) {
        SCOPED_TRACE(c.text);
        // Mode and remaining time are set before the label is built, so it has to read their
        // current values and not just later changes.
        mode.set(c.mode);
        remaining.set(c.remaining);
        WNumberPos position(kDeck);
        elapsed.set(c.elapsed);
        position.slotSetTimeElapsed(c.elapsed);
        EXPECT_EQ(QString::fromUtf8(c.text), position.text());
    }
}

TEST_F(WLabelTest, PositionFollowsRemainingTimeOnlyBeforePlaying) {
    ControlObject elapsed(ConfigKey(kDeck, QStringLiteral("time_elapsed")));
    ControlObject remaining(ConfigKey(kDeck, QStringLiteral("time_remaining")));
    ControlObject mode(ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("ShowDurationRemaining")));
    mode.set(1);
    WNumberPos position(kDeck);
    // The elapsed time is still 0, so a change of the remaining time alone updates the text: 90 s
    // gives -01:30.00.
    remaining.set(90.0);
    EXPECT_EQ(QStringLiteral("-01:30.00"), position.text());
    elapsed.set(4.0);
    remaining.set(86.0);
    // Once the track plays, the next elapsed time refreshes the text.
    EXPECT_EQ(QStringLiteral("-01:30.00"), position.text());
    // The label reads the remaining time afresh here and shows the 86 s set earlier.
    elapsed.set(4.5);
    EXPECT_EQ(QStringLiteral("-01:26.00"), position.text());
}

// The mode control is shared, so a click on one label changes the other too. It starts at 0 and
// goes 1, 2, 0, which is (i + 1) % 3 after click i.
TEST_F(WLabelTest, ClickCyclesTheModeOfAllPositionLabels) {
    ControlObject remaining(ConfigKey(kDeck, QStringLiteral("time_remaining")));
    ControlObject mode(ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("ShowDurationRemaining")));
    remaining.set(20.0);
    WNumberPos first(kDeck);
    WNumberPos second(kDeck);
    first.slotSetTimeElapsed(1.0);
    second.slotSetTimeElapsed(1.0);
    const char* const texts[] = {"-00:20.00", "00:01.00  -00:20.00", "00:01.00"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(&first, Qt::LeftButton);
        EXPECT_EQ((i + 1) % 3, mode.get());
        EXPECT_EQ(QString::fromUtf8(texts[i]), first.text());
        EXPECT_EQ(QString::fromUtf8(texts[i]), second.text());
    }
    QTest::mouseClick(&first, Qt::RightButton);
    // The third left click brought the mode back to 0, and the right click leaves it there.
    EXPECT_EQ(0, mode.get());
}

// With no mode control to share, the click switches only the clicked label. Its remaining time
// reads as 0 because there is no control for that either.
TEST_F(WLabelTest, PositionModeStaysLocalWithoutTheSharedControl) {
    WNumberPos first(kDeck);
    WNumberPos second(kDeck);
    first.slotSetTimeElapsed(1.0);
    second.slotSetTimeElapsed(1.0);
    QTest::mouseClick(&first, Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("-00:00.00"), first.text());
    EXPECT_EQ(QStringLiteral("00:01.00"), second.text());
}

// Cents are the distance times 100, cut towards zero: 0.257 gives +25c. The sign comes from the
// distance and not from the cut number, so -0.004 shows "-0c", while exactly 0 puts a space where
// the sign would be. Values that are no key, here 0 and 99, give an empty text. The space before
// the cents stays when the key name is switched off.
TEST_F(WLabelTest, KeyTexts) {
    ControlObject distance(ConfigKey(kDeck, QStringLiteral("visual_key_distance")));
    const double cMajor = KeyUtils::keyToNumericValue(tarvo::track::io::key::C_MAJOR);
    const double aMinor = KeyUtils::keyToNumericValue(tarvo::track::io::key::A_MINOR);
    const QString aMinorName = KeyUtils::keyToString(tarvo::track::io::key::A_MINOR);
    struct Case {
        const char* flags;
        double key;
        double distance;
        QString text;
    };
    for (const Case& c : {Case{"", cMajor, 0.3, QStringLiteral("C")},
                 Case{"", aMinor, 0.0, aMinorName},
                 Case{"", 0.0, 0.0, QString()},
                 Case{"", 99.0, 0.0, QString()},
                 Case{"<DisplayCents>true</DisplayCents>", cMajor, 0.257, QStringLiteral("C +25c")},
                 Case{"<DisplayCents>true</DisplayCents>", cMajor, -0.004, QStringLiteral("C -0c")},
                 Case{"<DisplayCents>true</DisplayCents>", cMajor, 0.0, QStringLiteral("C  0c")},
                 Case{"<DisplayCents>true</DisplayCents><DisplayKey>false</DisplayKey>", cMajor,
                         -0.5, QStringLiteral(" -50c")}}) {
        SCOPED_TRACE(c.text.toStdString());
        distance.set(c.distance);
        WKey key(kDeck);
        EXPECT_EQ(QString(), key.text());
        // The flags have to be set before the key arrives, as the text is put together when the
        // value changes.
        setUp(&key, QString::fromUtf8(c.flags));
        key.onConnectedControlChanged(0.0, c.key);
        EXPECT_EQ(c.text, key.text());
    }
}

TEST_F(WLabelTest, KeyFollowsTheDistanceAndPreferences) {
    ControlObject distance(ConfigKey(kDeck, QStringLiteral("visual_key_distance")));
    ControlObject updated(ConfigKey(QStringLiteral("[Preferences]"), QStringLiteral("updated")));
    WKey key(kDeck);
    setUp(&key, QStringLiteral("<DisplayCents>TRUE</DisplayCents>"));
    key.setValue(KeyUtils::keyToNumericValue(tarvo::track::io::key::C_MAJOR));
    distance.set(0.1);
    EXPECT_EQ(QStringLiteral("C +10c"), key.text());
    // Overwriting the text by hand leaves the stored key alone, which makes it visible whether a
    // change of the preferences control redraws the label. Setting 0 does not; setting 1 does.
    key.setText(QStringLiteral("stale"));
    updated.set(0.0);
    EXPECT_EQ(QStringLiteral("stale"), key.text());
    updated.set(1.0);
    EXPECT_EQ(QStringLiteral("C +10c"), key.text());
}

// A custom format is used as it stands. The seconds flag accepts exactly "true" or "yes"; "True"
// counts as off and gives the short format, unlike the key label's flag, which also takes "TRUE".
TEST_F(WLabelTest, ClockFormats) {
    struct Case {
        const char* children;
        QString format;
    };
    const QString shortFormat = QLocale().timeFormat(QLocale::ShortFormat);
    const QString longFormat = QLocale().timeFormat(QLocale::LongFormat);
    for (const Case& c : {Case{"<CustomFormat>'at' HH</CustomFormat>", QStringLiteral("'at' HH")},
                 Case{"<ShowSeconds>true</ShowSeconds>", longFormat},
                 Case{"<ShowSeconds>yes</ShowSeconds>", longFormat},
                 Case{"<ShowSeconds>True</ShowSeconds>", shortFormat},
                 Case{"", shortFormat}}) {
        SCOPED_TRACE(c.children);
        WTime clock;
        setUp(&clock, QString::fromUtf8(c.children));
        // Retried when the clock passes a boundary between the two reads.
        QString expected;
        // The expected text starts out empty, so a clock that shows anything gets at least one
        // round. A mismatch remains possible only if the time moves on between the two reads in
        // all three rounds.
        for (int attempt = 0; attempt < 3 && expected != clock.text(); ++attempt) {
            clock.refreshTime();
            expected = QTime::currentTime().toString(c.format);
        }
        EXPECT_EQ(expected, clock.text());
    }
}

TEST_F(WLabelTest, MissingDeckControlsReadZeroQuietly) {
    const QString noDeck = QStringLiteral("[NoDeck]");
    // Capturing begins before the widgets are built, so warnings from their constructors would be
    // counted as well.
    MessageCapture capture;
    WNumberRate rate(noDeck);
    WNumberPos position(noDeck);
    WKey key(noDeck);
    setUp(&key, QStringLiteral("<DisplayCents>true</DisplayCents>"));
    key.setValue(KeyUtils::keyToNumericValue(tarvo::track::io::key::D_MAJOR));
    EXPECT_EQ(QStringLiteral("+0.00"), rate.text());
    EXPECT_EQ(QStringLiteral("00:00.00"), position.text());
    EXPECT_EQ(QStringLiteral("D  0c"), key.text());
    EXPECT_EQ(0, capture.count(QStringLiteral("NoDeck")));
}

TEST_F(WLabelTest, RecordingDurationFollowsTheRecording) {
    // The directory is configured before the manager is created, so that the manager finds it from
    // the start.
    config()->setValue(ConfigKey("[Recording]", "Directory"), testDataDir().filePath("recordings"));
    RecordingManager manager(config(), nullptr);
    struct Case {
        const char* children;
        const char* inactive;
    };
    for (const Case c : {Case{"", "--:--"},
                 Case{"<InactiveText>not recording</InactiveText>", "not recording"}}) {
        SCOPED_TRACE(c.children);
        WRecordingDuration duration(nullptr, &manager);
        setUp(&duration, QString::fromLatin1(c.children));
        EXPECT_EQ(QLatin1String(c.inactive), duration.text());
        // What the recorder reports while it runs.
        manager.slotIsRecording(true, false);
        // Starting alone does not change the text; the first reported duration does.
        EXPECT_EQ(QLatin1String(c.inactive), duration.text());
        manager.slotDurationRecorded(75);
        EXPECT_EQ(QStringLiteral("01:15"), duration.text());
        manager.slotDurationRecorded(3725);
        // Minutes run past 59 instead of turning into hours: 3725 s = 62 * 60 + 5.
        EXPECT_EQ(QStringLiteral("62:05"), duration.text());
        manager.slotIsRecording(false, false);
        EXPECT_EQ(QLatin1String(c.inactive), duration.text());
        // Both rows share the manager, so its duration goes back to 0 before the next label is
        // built.
        manager.slotDurationRecorded(0);
    }
    // Without a manager it only shows the inactive text.
    WRecordingDuration alone(nullptr, nullptr);
    setUp(&alone, QString());
    EXPECT_EQ(QStringLiteral("--:--"), alone.text());
}

} // namespace
