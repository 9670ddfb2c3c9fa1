// The caption an interactable shows in the interact prompt ("Open door"). Implemented by the
// interactable's settings component next to it.
#pragma once

#include <string>

namespace sb {

class IInteractInfo {
public:
    virtual ~IInteractInfo() = default;
    virtual const std::string& InteractInfo() const = 0;
};

}  // namespace sb
