// The module's static objects, defined in one place because their order matters: they are
// built in this order at load and torn down in reverse at unload.
#include "layout/projection_directions.h"
#include "panel/layout_utility.h"
#include "panel/node_picking.h"
#include "plugin/class_desc.h"
#include "plugin/module_extension.h"

ProjectionDirectionTable ProjectionDirections;
LayoutUtility theLayoutUtility{ModuleExtension()};
LayoutUtilityClassDesc theClassDesc;
GeomNodeFilter theGeomNodeFilter;
NodePickMode theNodePickMode;
