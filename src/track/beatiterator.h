#pragma once

// Walks the beats of a range of a Beats object, in ascending order. The
// caller owns it and must not use it after the beats changed or went away.
class BeatIterator {
  public:
    virtual ~BeatIterator() = default;
    virtual bool hasNext() const = 0;
    // The sample position of the current beat; advances to the next one.
    virtual double next() = 0;
};
