// The face fill's modes: which colour each face of the layout takes. The one definition of
// them, for the fill pass, the Extras page's settings and boxes, and the command line.
#pragma once

// Off draws no fill. The numbers are what the settings store.
enum class FaceFillMode : int { Off = 0, Material = 1, Island = 2, Check = 3 };
