#pragma once

#include <QObject>

#include "engine/groupfeaturestate.h"
#include "util/types.h"

// Base of everything the engine runs once per callback on a buffer in place.
// Buffers are interleaved stereo; lengths are sample counts (two per frame).
class EngineObject : public QObject {
    Q_OBJECT
  public:
    EngineObject();
    ~EngineObject() override;

    // Engine thread. Processes the buffer in place.
    virtual void process(CSAMPLE* pInOut, const int iBufferSize) = 0;

    // Adds what the object knows of this callback's audio; nothing here.
    virtual void collectFeatures(GroupFeatureState* pGroupFeatures) const;
};

// Base of engine stages that read an input buffer and write an output buffer.
class EngineObjectConstIn : public QObject {
    Q_OBJECT
  public:
    EngineObjectConstIn();
    ~EngineObjectConstIn() override;

    // Engine thread.
    virtual void process(const CSAMPLE* pIn, CSAMPLE* pOut, const int iBufferSize) = 0;
};
