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
//
// The city is a waterfront: water lies all round it at `waterLevel`, and every edge of the ground that
// faces no ground (the map's border and the rim of a hole) gets a barrier standing in the water just
// outside it: a concrete kerb, steel posts with a handrail and a top rail, glass between them. It is
// `boundaryHeight` tall, beyond the highest jump, and its collider (kerb to top rail, on the building
// layer) stops people and cars at the edge. The water is only a picture: whatever still gets past
// falls through it and is put back by its OutOfWorldRescue.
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
    float boundaryHeight = 5;  // top of the barrier above the ground, metres
    float waterLevel = -0.8f;  // the water's surface; above the slab's underside, so no gap shows
    float waterExtent = 300;   // how far the water reaches beyond the map (into the fog)
    Color kerbColor{0.66f, 0.64f, 0.60f, 1};
    Color steelColor{0.20f, 0.23f, 0.26f, 1};
    Color glassColor{0.62f, 0.80f, 0.84f, 0.28f};
    Color waterColor{0.15f, 0.33f, 0.42f, 1};

    int buildingCount = 0;  // blocks built (after merging)
    int barrierCount = 0;   // straight runs of barrier built

    void Awake() override;

    // Where a cell's centre lies in world space (on the ground, y = 0 locally).
    Vector3 CellCenter(int column, int row) const;
    char CellAt(int column, int row) const;
    int columnCount() const;  // the longest row's length

private:
    void BuildGround();
    void BuildSurfaces();
    void BuildBuildings();
    void BuildBoundary();
    void BuildBarrier(Vector3 a, Vector3 b, Vector3 outward, bool isConvexA, bool isConvexB, bool ownsCorners, int layer);
    GameObject* MakeBlock(const std::string& name, Transform* parent, Vector3 localCenter, Vector3 size, int layer);

    int _columns = 0;
    Transform* _groundRoot = nullptr;
    Transform* _buildingRoot = nullptr;
    Transform* _boundaryRoot = nullptr;
};

void RegisterCityMapTypes();

}  // namespace sb
