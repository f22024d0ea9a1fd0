// A small but complete level: two rooms joined by a doorway with an area
// portal, a rotating door, lights and a player start.
#pragma once

#include "testing/level_builder.h"

TestLevel SampleLevel();

// The sample level with brush_count more small boxes in the world, for a map
// of a chosen size (about 0.5 KiB of map text a box).
TestLevel SampleLevelWithBoxes(int brush_count);

// The sample level with light_bytes bytes of lighting, for a level file of a
// chosen size.
TestLevel SampleLevelWithLighting(int light_bytes);
