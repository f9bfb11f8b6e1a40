#include "mixer/playermanager.h"
