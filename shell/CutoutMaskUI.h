// An image that shows everywhere except inside the shape of the Masks above it: an inverted mask, a
// cut-out (the selfie viewfinder's dimmed surround). It tests the stencil with NotEqual (6) where a
// plain Image tests Equal.
#pragma once

#include "platform/UI.h"

namespace sb {

class CutoutMaskUI : public Image {
public:
    CutoutMaskUI() { _maskComparison = StencilComparison::NotEqual; }
};

void RegisterCutoutMaskUITypes();

}  // namespace sb
