#pragma once

#include <QRegularExpression>
#include <QStringList>

#include "control/controlobject.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/cmdlineargs.h"

// The "[Master]" controls that the engine master owns and the sound side
// writes.
inline constexpr const char* kSoundControlItems[] = {"latency",
        "samplerate",
        "audio_buffer_size",
        "audio_latency_usage",
        "audio_latency_overload",
        "audio_latency_overload_count"};

// Makes the sound controls for tests that run without a master. The base
// fixture deletes them after each test.
inline void createSoundControls() {
    for (const char* item : kSoundControlItems) {
        new ControlObject(ConfigKey("[Master]", item));
    }
}

// Before a test makes a master after all: its own controls would replace
// these in the registry, which the fixture then no longer finds.
inline void deleteSoundControls() {
    for (const char* item : kSoundControlItems) {
        delete ControlObject::getControl(ConfigKey("[Master]", item), false);
    }
}

// Developer mode for a scope: the sound manager then logs every underflow
// with its code, which the tests read back.
class DeveloperMode {
  public:
    DeveloperMode()
            : m_saved(CommandLineArgs::instance()) {
        CommandLineArgs::instance().parse({"tarvo", "--developer"});
    }
    ~DeveloperMode() {
        CommandLineArgs::instance() = m_saved;
    }

  private:
    const CommandLineArgs m_saved;
};

// The underflow codes the sound manager logged, in order.
inline QList<int> underflowCodes(const MessageCapture& capture) {
    static const QRegularExpression kCode(QStringLiteral("underflowHappened code: (\\d+)"));
    QList<int> codes;
    for (const QString& message : capture.messages()) {
        const QRegularExpressionMatch match = kCode.match(message);
        if (match.hasMatch()) {
            codes.append(match.captured(1).toInt());
        }
    }
    return codes;
}
