/*
 * Registers the cut-out image type with Image as its base.
 */
#include "shell/CutoutMaskUI.h"

namespace sb {

void RegisterCutoutMaskUITypes() { Registry::Get().Component<CutoutMaskUI>("CutoutMaskUI").Base<Image>(); }

}  // namespace sb
