// The six projection directions, filled once at module load. Entry k belongs to projection
// sub-material k + 2; y and z are exchanged relative to the scene's axes (see the header).
#include "layout/projection_directions.h"

ProjectionDirectionTable::ProjectionDirectionTable()
    : entries{{1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f},
              {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}} {}
