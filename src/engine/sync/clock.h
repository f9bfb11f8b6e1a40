#pragma once

// A beat clock: tempo and position within the beat.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double getBeatDistance() const = 0;
    virtual void setMasterBeatDistance(double beatDistance) = 0;
    virtual double getBpm() const = 0;
    virtual void setMasterBpm(double bpm) = 0;
};
