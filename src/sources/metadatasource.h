#pragma once

// The interface lives with the track model, which exports through it.
#include "track/metadatasource.h"
