/*
 * Each controller preset under res/controllers is listed by its extension, checked for usable
 * metadata, loaded in full and applied to a fake controller with a running script engine. The
 * preset passes itself to the controller through accept(), which ends in the visit() overload for
 * its concrete type, and that overload stores a copy. The controller's device functions do
 * nothing, so no hardware is needed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>
#include <QtDebug>
#include <memory>

#include "controllers/controller.h"
#include "controllers/controllerpresetfilehandler.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/presetinfo.h"
#include "controllers/presetinfoenumerator.h"
#include "test/tarvotest.h"

namespace {

// Only stores the preset it is given.
class FakeController : public Controller {
  public:
    using Controller::applyPreset;
    using Controller::setDeviceName;
    using Controller::startEngine;
    using Controller::stopEngine;

    QString presetExtension() const override {
        return ".test.xml";
    }
    void accept(ControllerVisitor*) override {
    }
    bool savePreset(const QString&) const override {
        return true;
    }
    // Hands out a fresh copy, so changes to it do not reach this controller; preset() gives access
    // to the stored one.
    ControllerPresetPointer getPreset() const override {
        if (m_isHidPreset) {
            return ControllerPresetPointer(new HidControllerPreset(m_hidPreset));
        }
        return ControllerPresetPointer(new MidiControllerPreset(m_midiPreset));
    }
    // Before the first visit() neither flag is set, and the controller counts as not mappable.
    bool isMappable() const override {
        if (m_isMidiPreset) {
            return m_midiPreset.isMappable();
        }
        if (m_isHidPreset) {
            return m_hidPreset.isMappable();
        }
        return false;
    }
    bool matchPreset(const PresetInfo&) override {
        return false;
    }
    // The flags and both members change together, so at most one kind is active and nothing of an
    // earlier preset of the other kind remains. The copy makes the controller independent of the
    // caller's object.
    void visit(const HidControllerPreset* pPreset) override {
        m_isMidiPreset = false;
        m_isHidPreset = true;
        m_midiPreset = MidiControllerPreset();
        m_hidPreset = *pPreset;
    }
    void visit(const MidiControllerPreset* pPreset) override {
        m_isMidiPreset = true;
        m_isHidPreset = false;
        m_midiPreset = *pPreset;
        m_hidPreset = HidControllerPreset();
    }
    int open() override {
        return 0;
    }
    int close() override {
        return 0;
    }
    // Points into this object, so it must not outlive the controller, and a later visit() changes
    // what it points to. Without a HID preset the MIDI member is returned, even before any visit.
    ControllerPreset* preset() override {
        if (m_isHidPreset) {
            return &m_hidPreset;
        }
        return &m_midiPreset;
    }

  protected:
    void send(const QByteArray&) override {
    }
    // The form of HID controllers, with a report number.
    virtual void send(const QByteArray&, unsigned int) {
    }

  private:
    bool m_isMidiPreset = false;
    bool m_isHidPreset = false;
    MidiControllerPreset m_midiPreset;
    HidControllerPreset m_hidPreset;
};

// Only a missing name or a malformed link fails a preset. A missing author, description or link is
// merely logged.
bool lintPresetInfo(const PresetInfo& preset) {
    bool result = true;
    const QString path = preset.getPath();
    if (preset.getName().trimmed().isEmpty()) {
        qWarning() << "LINT:" << path << "has no name.";
        result = false;
    }
    if (preset.getAuthor().trimmed().isEmpty()) {
        qWarning() << "LINT:" << path << "has no author.";
    }
    if (preset.getDescription().trimmed().isEmpty()) {
        qWarning() << "LINT:" << path << "has no description.";
    }
    const QString forumLink = preset.getForumLink().trimmed();
    // The empty case has to be tested first: an empty QUrl is invalid too, and would turn the mere
    // warning into a failure.
    if (forumLink.isEmpty()) {
        qWarning() << "LINT:" << path << "has no forum link.";
    } else if (!QUrl(forumLink, QUrl::TolerantMode).isValid()) {
        qWarning() << "LINT:" << path << "has invalid forum link";
        result = false;
    }
    const QString wikiLink = preset.getWikiLink().trimmed();
    if (wikiLink.isEmpty()) {
        qWarning() << "LINT:" << path << "has no wiki link.";
    } else if (!QUrl(wikiLink, QUrl::TolerantMode).isValid()) {
        qWarning() << "LINT:" << path << "has invalid wiki link";
        result = false;
    }
    return result;
}

} // namespace

class ControllerPresetValidationTest : public TarvoTest {
  protected:
    void SetUp() override {
        // The path starts at the current directory, so the tests must run from the one that holds
        // res. The same list is used later to find the presets' script files.
        m_presetPaths = QStringList{QDir::currentPath() + "/res/controllers"};
        m_pEnumerator = std::make_unique<PresetInfoEnumerator>(m_presetPaths);
    }

    bool testLoadPreset(const PresetInfo& preset) {
        ControllerPresetPointer pPreset =
                ControllerPresetFileHandler::loadPreset(preset.getPath(), m_presetPaths);
        // A null pointer means that the file could not be loaded as a preset.
        if (!pPreset) {
            return false;
        }
        FakeController controller;
        controller.setDeviceName("Test Controller");
        // The engine must run before applyPreset(), which loads the preset's scripts into it, and
        // accept() must have stored the preset by then. The result is kept in a variable so that
        // the engine is stopped after a failure too.
        controller.startEngine();
        pPreset->accept(&controller);
        const bool result = controller.applyPreset(m_presetPaths, false);
        controller.stopEngine();
        return result;
    }

    void validatePresets(const QString& extension) {
        const QList<PresetInfo> presets = m_pEnumerator->getPresetsByExtension(extension);
        for (const PresetInfo& preset : presets) {
            qDebug() << "Validating" << preset.getPath();
            // Expectations rather than assertions let the loop go on, so one run reports every bad
            // preset. The path is added to the message because the failing line is the same for
            // all of them.
            EXPECT_TRUE(preset.isValid()) << qPrintable(preset.getPath());
            EXPECT_TRUE(lintPresetInfo(preset)) << qPrintable(preset.getPath());
            EXPECT_TRUE(testLoadPreset(preset)) << qPrintable(preset.getPath());
        }
    }

    QStringList m_presetPaths;
    std::unique_ptr<PresetInfoEnumerator> m_pEnumerator;
};

TEST_F(ControllerPresetValidationTest, MidiPresetsValid) {
    validatePresets(".midi.xml");
}

TEST_F(ControllerPresetValidationTest, HidPresetsValid) {
    validatePresets(".hid.xml");
}

TEST_F(ControllerPresetValidationTest, BulkPresetsValid) {
    validatePresets(".bulk.xml");
}
