// The six projection directions of the bake pass, one per projection sub-material 2 to 7.
// The table is written with y and z exchanged relative to the scene's axes: the score
// pairs a normal's y with an entry's z (see the bake pass).
#pragma once

#include "host/geom.h"

struct ProjectionDirectionTable {
  ProjectionDirectionTable();  // fills the six entries once, at module load
  const Point3& operator[](int i) const { return entries[i]; }
  Point3 entries[6];
};

extern ProjectionDirectionTable ProjectionDirections;
