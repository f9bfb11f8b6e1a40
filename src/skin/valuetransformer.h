#pragma once

#include <QDomElement>
#include <memory>
#include <vector>

class SkinContext;

// One step of a value transformer.
class TransformNode {
  public:
    virtual ~TransformNode() = default;
    virtual double transform(double argument) const = 0;
    virtual double transformInverse(double argument) const = 0;
};

// x + addend
class TransformAdd : public TransformNode {
  public:
    explicit TransformAdd(double addend)
            : m_addend(addend) {
    }
    double transform(double argument) const override;
    double transformInverse(double argument) const override;

  private:
    double m_addend;
};

// -x, both ways.
class TransformInvert : public TransformNode {
  public:
    double transform(double argument) const override;
    double transformInverse(double argument) const override;
};

// 1 for 0, else 0; both ways.
class TransformNot : public TransformNode {
  public:
    double transform(double argument) const override;
    double transformInverse(double argument) const override;
};

// 1 when x equals the value, else 0; the inverse maps x > 0 back to the
// value and anything else to 0.
class TransformIsEqual : public TransformNode {
  public:
    explicit TransformIsEqual(double compareValue)
            : m_compareValue(compareValue) {
    }
    double transform(double argument) const override;
    double transformInverse(double argument) const override;

  private:
    double m_compareValue;
};

// The steps that a skin's "Transform" element puts between a control and a
// widget, applied in order (and in reverse order for the inverse). Without
// steps values pass unchanged.
class ValueTransformer {
  public:
    double transform(double argument) const;
    double transformInverse(double argument) const;

    // Null for a null element or one without children; otherwise a new
    // transformer (owned by the caller) from the child elements "Invert",
    // "Add", "Not" and "IsEqual" in document order. An "Add" or "IsEqual"
    // whose text is not a number is skipped, as is every other child.
    static ValueTransformer* parseFromXml(
            const QDomElement& transformElement, const SkinContext& context);

  private:
    void addTransformer(std::unique_ptr<TransformNode> pTransformer);

    std::vector<std::unique_ptr<TransformNode>> m_transformers;
};
