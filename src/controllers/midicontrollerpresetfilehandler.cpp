/*
 * Converts MIDI presets between XML and MidiControllerPreset. load() has the shared parts read
 * first, then makes a RuleReader for each control and output element and files the finished rule
 * in the preset's tables; the first rejected rule ends the load. save() runs the other way: the
 * document with its controller element is built first, the rules are added to it, and the file is
 * written last. The option table and the default values serve both directions, so a change on one
 * side needs the same change on the other.
 */
#include "controllers/midicontrollerpresetfilehandler.h"

#include <QDebug>

#include <cmath>

#include "controllers/midiutils.h"
#include "util/cuttext.h"

namespace {

// Ties the tag of an option to its flag. RuleReader::options() and inputMappingToXML() both walk
// the table, so one entry makes an option readable and writable. The names must be in lower case,
// because the reader lowers a tag before it compares.
struct OptionName {
    const char* name;
    MidiOption option;
};

// In the order the writer emits them.
const OptionName kOptionNames[] = {
        {"invert", MidiOption::Invert},
        {"rot64", MidiOption::Rot64},
        {"rot64inv", MidiOption::Rot64Inv},
        {"rot64fast", MidiOption::Rot64Fast},
        {"diff", MidiOption::Diff},
        {"button", MidiOption::Button},
        {"switch", MidiOption::Switch},
        {"hercjog", MidiOption::HercJog},
        {"hercjogfast", MidiOption::HercJogFast},
        {"spread64", MidiOption::Spread64},
        {"selectknob", MidiOption::SelectKnob},
        {"soft-takeover", MidiOption::SoftTakeover},
        {"script-binding", MidiOption::Script},
        {"fourteen-bit-msb", MidiOption::FourteenBitMsb},
        {"fourteen-bit-lsb", MidiOption::FourteenBitLsb},
};

// Stands for a rule without flags. The writer emits it when no flag is set, and the reader skips
// it.
const QString kNormalOption = QStringLiteral("normal");

// Reads the rules of one table and collects the reason of the first
// rejection, which names the rule.
class RuleReader {
  public:
    // Kind and number serve only the warning. The kind is kept as a bare pointer, so the text must
    // outlive the reader, as a string literal does.
    RuleReader(const char* kind, int number, const QDomElement& rule)
            : m_kind(kind),
              m_number(number),
              m_rule(rule) {
    }

    // Ask after all parts of the rule have been read. A single rejection makes it false for good,
    // while the reading methods go on returning usable defaults.
    bool ok() const {
        return m_ok;
    }

    // A missing element gives an empty string, so the callers cannot tell it from an empty one.
    // The text is not trimmed here; byte() and number() do that themselves, while group and key
    // are taken with their blanks.
    QString text(const char* tagName) const {
        return m_rule.firstChildElement(QString::fromLatin1(tagName)).text();
    }

    // A number as C writes it (0x.., 0.. octal, decimal); the default when
    // the element is missing or blank.
    unsigned char byte(const char* tagName, unsigned char defaultValue) {
        const QString value = text(tagName).trimmed();
        if (value.isEmpty()) {
            return defaultValue;
        }
        bool converted = false;
        // Base 0 lets the prefix choose the notation: "0x10" is 16, "010" is 8 and "10" is 10. The
        // result is kept as an int until the range is checked, so "256" is rejected and does not
        // wrap round to 0.
        const int number = value.toInt(&converted, 0);
        if (!converted || number < 0 || number > 0xFF) {
            reject(QStringLiteral("\"%1\" of %2 is not a byte (0 to 255)")
                            .arg(value, QString::fromLatin1(tagName)));
            return defaultValue;
        }
        return static_cast<unsigned char>(number);
    }

    double number(const char* tagName, double defaultValue) {
        const QString value = text(tagName).trimmed();
        if (value.isEmpty()) {
            return defaultValue;
        }
        bool converted = false;
        const double number = value.toDouble(&converted);
        // The conversion also accepts "inf" and "nan". Neither makes a usable bound, and a
        // comparison with a NaN is false for every value, so they are rejected like plain text.
        if (!converted || !std::isfinite(number)) {
            reject(QStringLiteral("\"%1\" of %2 is not a number")
                            .arg(value, QString::fromLatin1(tagName)));
            return defaultValue;
        }
        return number;
    }

    // Each child element of "options" is one option, named by its tag in any mix of case. A
    // missing or empty "options" gives no flags. "normal" adds nothing and takes nothing away, so
    // next to "invert" the invert flag stays set. An unknown tag rejects the rule.
    MidiOptions options() {
        MidiOptions options;
        const QDomElement optionsElement = m_rule.firstChildElement(QStringLiteral("options"));
        for (QDomElement option = optionsElement.firstChildElement(); !option.isNull();
                option = option.nextSiblingElement()) {
            const QString name = option.tagName().toLower();
            if (name == kNormalOption) {
                continue;
            }
            bool known = false;
            for (const OptionName& optionName : kOptionNames) {
                if (name == QLatin1String(optionName.name)) {
                    options.setFlag(optionName.option);
                    known = true;
                    break;
                }
            }
            if (!known) {
                reject(QStringLiteral("the option \"%1\" is not known").arg(option.tagName()));
            }
        }
        return options;
    }

  private:
    void reject(const QString& reason) {
        // Only the first reason is logged. Group, key and reason go into one arg() call because
        // they hold text from the preset: in separate calls, a "%5" inside the group would be
        // replaced as if it were a placeholder.
        if (m_ok) {
            // The group, key and reason quote the preset: cut.
            qWarning().noquote() << QStringLiteral("MIDI preset %1 %2 (%3, %4): %5")
                                            .arg(QString::fromLatin1(m_kind))
                                            .arg(m_number)
                                            .arg(tarvo::cutText(text("group")),
                                                    tarvo::cutText(text("key")),
                                                    tarvo::cutText(reason));
        }
        m_ok = false;
    }

    const char* m_kind;
    int m_number;
    QDomElement m_rule;
    bool m_ok = true;
};

} // anonymous namespace

// Returns a null pointer when the shared parts yield no controller element or when any rule is
// rejected, so a caller gets either the whole preset or none. Missing "controls" or "outputs"
// elements are no error; their loops just do not run.
ControllerPresetPointer MidiControllerPresetFileHandler::load(
        const QDomElement& root, const QString& deviceName) {
    Q_UNUSED(deviceName);
    auto pPreset = QSharedPointer<MidiControllerPreset>::create();
    const QDomElement controller = readSharedParts(root, pPreset.data());
    if (controller.isNull()) {
        return ControllerPresetPointer();
    }

    const QDomElement controls = controller.firstChildElement(QStringLiteral("controls"));
    int number = 0;
    for (QDomElement control = controls.firstChildElement(QStringLiteral("control"));
            !control.isNull();
            control = control.nextSiblingElement(QStringLiteral("control"))) {
        // A fresh reader for each rule, numbered from 1 in the order of the file, so the warning
        // points to the element's place.
        RuleReader reader("control", ++number, control);
        const unsigned char status = reader.byte("status", 0);
        const unsigned char midiControl = reader.byte("midino", 0);
        const MidiInputMapping mapping(MidiKey(status, midiControl),
                reader.options(),
                ConfigKey(reader.text("group"), reader.text("key")),
                reader.text("description"));
        if (!reader.ok()) {
            return ControllerPresetPointer();
        }
        // The table is a multi-hash, so a second rule for the same message is added beside the
        // first and does not replace it.
        pPreset->inputMappings.insert(mapping.key.key(), mapping);
    }
    qDebug() << "MidiControllerPresetFileHandler: Input mapping parsing complete.";

    const QDomElement outputs = controller.firstChildElement(QStringLiteral("outputs"));
    // The outputs are counted on their own, from 1 again.
    number = 0;
    for (QDomElement output = outputs.firstChildElement(QStringLiteral("output"));
            !output.isNull();
            output = output.nextSiblingElement(QStringLiteral("output"))) {
        RuleReader reader("output", ++number, output);
        MidiOutputMapping mapping;
        mapping.controlKey = ConfigKey(reader.text("group"), reader.text("key"));
        mapping.description = reader.text("description");
        mapping.status = reader.byte("status", 0);
        mapping.control = reader.byte("midino", 0);
        // The defaults 0x7F, 0x00, 0.0 and 1.0 must stay the same as those outputMappingToXML()
        // leaves out. If one changed only here, a saved file without the element would be read
        // back as a different rule.
        mapping.on = reader.byte("on", 0x7F);
        mapping.off = reader.byte("off", 0x00);
        mapping.min = reader.number("minimum", 0.0);
        mapping.max = reader.number("maximum", 1.0);
        if (!reader.ok()) {
            return ControllerPresetPointer();
        }
        pPreset->outputMappings.insert(mapping.controlKey, mapping);
    }
    qDebug() << "MidiPresetFileHandler: Output mapping parsing complete.";
    return pPreset;
}

// The result is that of the file write. The document must be built before the rules are added,
// since they go into the controller element it already holds.
bool MidiControllerPresetFileHandler::save(const MidiControllerPreset& preset,
        const QString& deviceName, const QString& fileName) const {
    qDebug() << "Saving preset for" << deviceName << "to" << fileName;
    QDomDocument document = buildRootWithScripts(preset, deviceName);
    addControlsToDocument(preset, &document);
    return writeDocument(document, fileName);
}

// A QDomElement is a handle to a node of the document, so appending to the local controller
// changes *pDocument itself. Both group elements are written even when there are no rules. The
// rules come out in the order of the hash tables, not in that of the file they were loaded from.
void MidiControllerPresetFileHandler::addControlsToDocument(
        const MidiControllerPreset& preset, QDomDocument* pDocument) const {
    QDomElement controller =
            pDocument->documentElement().firstChildElement(QStringLiteral("controller"));

    QDomElement controls = pDocument->createElement(QStringLiteral("controls"));
    for (const MidiInputMapping& mapping : preset.inputMappings) {
        controls.appendChild(inputMappingToXML(pDocument, mapping));
    }
    controller.appendChild(controls);

    QDomElement outputs = pDocument->createElement(QStringLiteral("outputs"));
    for (const MidiOutputMapping& mapping : preset.outputMappings) {
        outputs.appendChild(outputMappingToXML(pDocument, mapping));
    }
    controller.appendChild(outputs);
}

QDomElement MidiControllerPresetFileHandler::inputMappingToXML(
        QDomDocument* pDocument, const MidiInputMapping& mapping) const {
    QDomElement control = makeRuleElement(pDocument, QStringLiteral("control"), mapping.control,
            mapping.description, mapping.key.status);
    if (mapping.key.control != 0xFF) {
        control.appendChild(makeTextElement(
                pDocument, QStringLiteral("midino"), midiByteToHexText(mapping.key.control)));
    }

    QDomElement options = pDocument->createElement(QStringLiteral("options"));
    // Walking the table rather than the flags gives a fixed order: a rule with Button and Invert
    // gets "invert" first, then "button".
    for (const OptionName& optionName : kOptionNames) {
        if (mapping.options.testFlag(optionName.option)) {
            options.appendChild(pDocument->createElement(QString::fromLatin1(optionName.name)));
        }
    }
    if (mapping.options.all == 0) {
        options.appendChild(pDocument->createElement(kNormalOption));
    }
    control.appendChild(options);
    return control;
}

QDomElement MidiControllerPresetFileHandler::outputMappingToXML(
        QDomDocument* pDocument, const MidiOutputMapping& mapping) const {
    QDomElement output = makeRuleElement(pDocument, QStringLiteral("output"), mapping.controlKey,
            mapping.description, mapping.status);
    // Always written: the reader takes a missing one as 0, so leaving out
    // 0xFF would change the rule on the way back.
    output.appendChild(makeTextElement(
            pDocument, QStringLiteral("midino"), midiByteToHexText(mapping.control)));
    // Values equal to the reader's defaults are left out. A rule with on 0x7F, off 0x00 and the
    // range 0.5 to 1.0 thus gets only a "minimum" of these four.
    if (mapping.on != 0x7F) {
        output.appendChild(
                makeTextElement(pDocument, QStringLiteral("on"), midiByteToHexText(mapping.on)));
    }
    if (mapping.off != 0x00) {
        output.appendChild(
                makeTextElement(pDocument, QStringLiteral("off"), midiByteToHexText(mapping.off)));
    }
    if (mapping.max != 1.0) {
        output.appendChild(makeTextElement(
                pDocument, QStringLiteral("maximum"), QString::number(mapping.max, 'g', 6)));
    }
    if (mapping.min != 0.0) {
        output.appendChild(makeTextElement(
                pDocument, QStringLiteral("minimum"), QString::number(mapping.min, 'g', 6)));
    }
    return output;
}

// Builds the part that input and output rules have in common, and the callers append the rest. An
// empty description can be left out because the reader takes a missing one as empty text.
QDomElement MidiControllerPresetFileHandler::makeRuleElement(QDomDocument* pDocument,
        const QString& tagName, const ConfigKey& control, const QString& description,
        unsigned char status) const {
    QDomElement rule = pDocument->createElement(tagName);
    rule.appendChild(makeTextElement(pDocument, QStringLiteral("group"), control.group));
    rule.appendChild(makeTextElement(pDocument, QStringLiteral("key"), control.item));
    if (!description.isEmpty()) {
        rule.appendChild(makeTextElement(pDocument, QStringLiteral("description"), description));
    }
    rule.appendChild(
            makeTextElement(pDocument, QStringLiteral("status"), midiByteToHexText(status)));
    return rule;
}

QDomElement MidiControllerPresetFileHandler::makeTextElement(
        QDomDocument* pDocument, const QString& tagName, const QString& text) const {
    QDomElement element = pDocument->createElement(tagName);
    // As a text node the string needs no escaping by the caller: a "<" or "&" in a group or
    // description is escaped when the document is written. The element has no parent yet; the
    // caller appends it.
    element.appendChild(pDocument->createTextNode(text));
    return element;
}
