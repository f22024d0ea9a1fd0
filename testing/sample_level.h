// A small but complete level: two rooms joined by a doorway with an area
// portal, a rotating door, lights and a player start.
#pragma once

#include "testing/level_builder.h"

TestLevel SampleLevel();
