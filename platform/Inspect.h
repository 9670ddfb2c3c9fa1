// Reads registered fields of live objects by path, for --inspect and scenario traces.
//   "Player/Camera.Spinner.turns"   a field of a component, by component type
//   "Player/Camera.turns"           the first component of the object that has such a field
//   "Player.position"               built-ins: position, localPosition, rotation, localRotation,
//                                   scale, activeSelf, activeInHierarchy, name, tag, layer
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sb {

class GameObject;

// Any live object (active or not) by path from the scene root.
GameObject* FindObjectByPath(std::string_view path);

// The value, or a JSON null with `error` set.
nlohmann::json InspectField(std::string_view query, std::string& error);

}  // namespace sb
