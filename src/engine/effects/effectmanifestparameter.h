/*
 * Holds what a backend declares about one effect parameter, behind setters that check nothing: a
 * minimum above the maximum, or a default outside both, is stored as given. Consistent values must
 * therefore be filled in before the object is shared. The getters hand out references into the
 * object rather than copies, and nothing here locks, so a later change would show through at once
 * to whoever holds one.
 */
#pragma once

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>

// The description of one parameter of an effect: texts, hints, link
// defaults, range and steps. Shared by the backend, the GUI-side effect and
// the engine-side effect; not changed after registration.
class EffectManifestParameter {
  public:
    enum class ControlHint {
        UNKNOWN = 0,
        KNOB_LINEAR = 1,
        KNOB_LINEAR_INVERSE = 2,
        KNOB_LOGARITHMIC = 3,
        KNOB_LOGARITHMIC_INVERSE = 4,
        KNOB_STEPPING = 5,
        TOGGLE_STEPPING = 6, // a button parameter
    };

    enum class SemanticHint {
        UNKNOWN = 0,
    };

    enum class UnitsHint {
        UNKNOWN = 0,
    };

    // The values index the table of saved texts, so a new type goes before NUM_LINK_TYPES and
    // needs its text at the same place in the table; otherwise a conversion would give another
    // type's text or read past the end.
    enum class LinkType {
        NONE = 0,
        LINKED = 1,
        LINKED_LEFT = 2,
        LINKED_RIGHT = 3,
        LINKED_LEFT_RIGHT = 4,
        // One more than the last type, here 5: the upper bound for both conversions.
        // linkTypeToString treats it as out of range and answers "NONE".
        NUM_LINK_TYPES
    };

    enum class LinkInversion {
        NOT_INVERTED = 0,
        INVERTED = 1,
    };

    EffectManifestParameter() = default;
    // Virtual like the accessors, so a derived description can be destroyed through a pointer to
    // this class.
    virtual ~EffectManifestParameter() = default;

    virtual const QString& id() const { return m_id; }
    virtual void setId(const QString& id) { m_id = id; }
    virtual const QString& name() const { return m_name; }
    virtual void setName(const QString& name) { m_name = name; }
    virtual const QString& shortName() const { return m_shortName; }
    virtual void setShortName(const QString& shortName) { m_shortName = shortName; }
    virtual const QString& description() const { return m_description; }
    virtual void setDescription(const QString& description) { m_description = description; }
    virtual const ControlHint& controlHint() const { return m_controlHint; }
    virtual void setControlHint(ControlHint hint) { m_controlHint = hint; }
    virtual const SemanticHint& semanticHint() const { return m_semanticHint; }
    virtual void setSemanticHint(SemanticHint hint) { m_semanticHint = hint; }
    virtual const UnitsHint& unitsHint() const { return m_unitsHint; }
    virtual void setUnitsHint(UnitsHint hint) { m_unitsHint = hint; }
    virtual const LinkType& defaultLinkType() const { return m_defaultLinkType; }
    virtual void setDefaultLinkType(LinkType linkType) { m_defaultLinkType = linkType; }
    virtual const LinkInversion& defaultLinkInversion() const { return m_defaultLinkInversion; }
    virtual void setDefaultLinkInversion(LinkInversion inversion) {
        m_defaultLinkInversion = inversion;
    }
    virtual const double& neutralPointOnScale() const { return m_neutralPointOnScale; }
    virtual void setNeutralPointOnScale(double neutralPoint) {
        m_neutralPointOnScale = neutralPoint;
    }
    virtual const bool& showInParameterSlot() const { return m_showInParameterSlot; }
    // Takes a double but keeps a bool: 0 stores false, and other numbers, such as 0.5 or -1, store
    // true.
    virtual void setShowInParameterSlot(double show) { m_showInParameterSlot = show != 0; }
    virtual const double& getDefault() const { return m_default; }
    virtual void setDefault(double defaultValue) { m_default = defaultValue; }
    virtual const double& getMinimum() const { return m_minimum; }
    virtual void setMinimum(double minimum) { m_minimum = minimum; }
    virtual const double& getMaximum() const { return m_maximum; }
    virtual void setMaximum(double maximum) { m_maximum = maximum; }
    // Steps keep the order of the calls; a repeated text or value is appended again and does not
    // replace the earlier one.
    virtual void appendStep(const QPair<QString, double>& step) { m_steps.append(step); }
    virtual const QList<QPair<QString, double>>& getSteps() const { return m_steps; }

    // The saved text of a link type ("NONE" for an unknown value), and the
    // type of a saved text (exact match; NONE for anything else).
    static QString linkTypeToString(LinkType linkType);
    static LinkType linkTypeFromString(const QString& text);

  private:
    QString m_id;
    QString m_name;
    QString m_shortName;
    QString m_description;
    // A parameter for which the backend sets nothing keeps the values below: unknown hints, no
    // link, and a range of 0 to 1 with the default at its lower end.
    ControlHint m_controlHint = ControlHint::UNKNOWN;
    SemanticHint m_semanticHint = SemanticHint::UNKNOWN;
    UnitsHint m_unitsHint = UnitsHint::UNKNOWN;
    LinkType m_defaultLinkType = LinkType::NONE;
    LinkInversion m_defaultLinkInversion = LinkInversion::NOT_INVERTED;
    double m_neutralPointOnScale = 0.0;
    double m_default = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 1.0;
    // Text first, value second; empty until a step is appended.
    QList<QPair<QString, double>> m_steps;
    bool m_showInParameterSlot = true;
};

typedef QSharedPointer<EffectManifestParameter> EffectManifestParameterPointer;
