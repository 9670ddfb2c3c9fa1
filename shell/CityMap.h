// The city's static geometry from a compact map: each character of `rows` is one square cell of
// `cellSize` metres, the first row the far (+Z) edge, the first column the west (-X) edge, centred on
// the object.
//   '.'        road (asphalt with lane markings along the run)
//   '_'        sidewalk or plaza (paving)
//   'g'        grass
//   '1'..'9'   a building of that many storeys on a paved lot
//   ' ' or 'x' nothing: no ground (the edge of the world)
// At creation it builds children: one ground slab the map's size (collider on the ground layer, walked
// on by the navigation mesh), road and grass surfaces drawn on it, and the buildings (adjacent cells of
// the same height merged into one block, collider on the building layer, facade windows). Everything is
// static, so the renderer batches it and the navigation mesh and the picture come from the same map.
#pragma once

#include <string>
#include <vector>

#include "platform/Scene.h"

namespace sb {

class CityMap : public Component {
public:
    std::vector<std::string> rows;
    float cellSize = 12;       // metres per cell
    float storeyHeight = 3;    // metres per storey
    float slabThickness = 1;   // the ground slab below y = 0
    std::string groundLayer = "Ground";
    std::string buildingLayer = "Building";
    Color roadColor{0.23f, 0.24f, 0.26f, 1};
    Color pavingColor{0.62f, 0.61f, 0.58f, 1};
    Color grassColor{0.30f, 0.52f, 0.25f, 1};

    int buildingCount = 0;  // blocks built (after merging)

    void Awake() override;

    // Where a cell's centre lies in world space (on the ground, y = 0 locally).
    Vector3 CellCenter(int column, int row) const;
    char CellAt(int column, int row) const;

private:
    void BuildGround();
    void BuildSurfaces();
    void BuildBuildings();
    GameObject* MakeBlock(const std::string& name, Transform* parent, Vector3 localCenter, Vector3 size, int layer);

    int _columns = 0;
    Transform* _groundRoot = nullptr;
    Transform* _buildingRoot = nullptr;
};

void RegisterCityMapTypes();

}  // namespace sb
