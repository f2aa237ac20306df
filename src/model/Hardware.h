#pragma once

// The constants of the model this build is made for.
#include "model/Ardune.h"
