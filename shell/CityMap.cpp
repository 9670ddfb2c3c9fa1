#include "shell/CityMap.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"

namespace sb {

namespace {
constexpr float kSurfaceThickness = 0.02f;
constexpr float kBuildingInset = 1.5f;  // the pavement left around a building on its lot

// The barrier's cross-section, metres. The kerb stands outside the ground's edge; the fence line (posts,
// glass, rails) runs just inside the kerb's inner face, so what stops a walker is where the glass is.
constexpr float kKerbWidth = 0.8f;
constexpr float kKerbTop = 0.45f;      // above the ground
constexpr float kKerbFooting = 0.5f;   // below the water's surface
constexpr float kFenceInset = 0.12f;   // from the ground's edge to the fence line
constexpr float kPostSize = 0.14f;
constexpr float kPostSpacing = 3.0f;
constexpr float kRailHeight = 0.14f;
constexpr float kRailWidth = 0.18f;
constexpr float kHandrailTop = 1.1f;   // a person's handrail, on the city side of the glass
constexpr float kHandrailSize = 0.07f;
constexpr float kGlassThickness = 0.03f;

bool IsGround(char c) { return c != ' ' && c != 'x' && c != '\0'; }
bool IsBuilding(char c) { return c >= '1' && c <= '9'; }

int LayerOrDefault(const std::string& name, const char* what) {
    int l = Layers::NameToLayer(name);
    if (l < 0) {
        Log::Warning(std::string("CityMap: no layer named \"") + name + "\" for the " + what + "; using Default");
        return 0;
    }
    return l;
}

// Facade colours, picked per block from its position so the city looks the same on every run
// without drawing from the game's random numbers.
const Color kFacades[] = {
    {0.71f, 0.66f, 0.58f, 1}, {0.55f, 0.57f, 0.62f, 1}, {0.64f, 0.45f, 0.38f, 1},
    {0.80f, 0.77f, 0.70f, 1}, {0.42f, 0.46f, 0.52f, 1}, {0.69f, 0.60f, 0.47f, 1},
};
}  // namespace

char CityMap::CellAt(int column, int row) const {
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0) return '\0';
    const std::string& r = rows[static_cast<size_t>(row)];
    return column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : '\0';
}

int CityMap::columnCount() const {
    size_t n = 0;
    for (const auto& r : rows) n = std::max(n, r.size());
    return static_cast<int>(n);
}

// From the rows themselves, so that other components can find cells before this one has built.
Vector3 CityMap::CellCenter(int column, int row) const {
    float x = (static_cast<float>(column) - static_cast<float>(columnCount() - 1) * 0.5f) * cellSize;
    float z = (static_cast<float>(rows.size() - 1) * 0.5f - static_cast<float>(row)) * cellSize;
    return transform().TransformPoint({x, 0, z});
}

void CityMap::Awake() {
    _columns = 0;
    for (auto& r : rows) _columns = std::max(_columns, static_cast<int>(r.size()));
    if (_columns == 0 || cellSize <= 0) return;

    GameObject* ground = GameObject::Create("Ground", &transform());
    ground->AddComponent<NavMeshSurface>()->isWalkable = true;
    _groundRoot = &ground->transform();
    GameObject* buildings = GameObject::Create("Buildings", &transform());
    // Walls and roofs only block the walkers; they are not meant to reach roofs.
    buildings->AddComponent<NavMeshSurface>()->isWalkable = false;
    _buildingRoot = &buildings->transform();

    GameObject* boundary = GameObject::Create("Boundary", &transform());
    boundary->AddComponent<NavMeshSurface>()->isWalkable = false;
    _boundaryRoot = &boundary->transform();

    BuildGround();
    BuildSurfaces();
    BuildBuildings();
    BuildBoundary();
}

GameObject* CityMap::MakeBlock(const std::string& name, Transform* parent, Vector3 localCenter, Vector3 size, int layer) {
    GameObject* g = GameObject::Create(name, parent);
    g->layer = layer;
    g->transform().SetLocalPosition(localCenter);
    g->transform().SetLocalScale(size);
    return g;
}

void CityMap::BuildGround() {
    // One slab per run of ground cells along a row: few colliders, no seams inside a run.
    int layer = LayerOrDefault(groundLayer, "ground");
    int runs = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < _columns;) {
            if (!IsGround(CellAt(c, r))) { ++c; continue; }
            int start = c;
            while (c < _columns && IsGround(CellAt(c, r))) ++c;
            Vector3 a = transform().InverseTransformPoint(CellCenter(start, r));
            Vector3 b = transform().InverseTransformPoint(CellCenter(c - 1, r));
            Vector3 centre = (a + b) * 0.5f + Vector3{0, -slabThickness * 0.5f, 0};
            Vector3 size{static_cast<float>(c - start) * cellSize, slabThickness, cellSize};
            GameObject* slab = MakeBlock("Slab" + std::to_string(runs++), _groundRoot, centre, size, layer);
            slab->AddComponent<BoxCollider>();
            auto* mr = slab->AddComponent<MeshRenderer>();
            mr->color = pavingColor;
            mr->isStatic = true;
        }
    }
}

void CityMap::BuildSurfaces() {
    // Roads: runs along a row first (markings along X), then what is left as runs along a column.
    std::vector<std::vector<bool>> done(rows.size(), std::vector<bool>(static_cast<size_t>(_columns), false));
    int layer = LayerOrDefault(groundLayer, "ground");
    int count = 0;
    auto surface = [&](int c0, int r0, int c1, int r1, bool alongX, bool isRoad) {
        Vector3 a = transform().InverseTransformPoint(CellCenter(c0, r0));
        Vector3 b = transform().InverseTransformPoint(CellCenter(c1, r1));
        Vector3 centre = (a + b) * 0.5f + Vector3{0, kSurfaceThickness * 0.5f, 0};
        float cells = static_cast<float>(std::max(c1 - c0, r1 - r0) + 1);
        // The strip's own Z runs along the road, so the pattern's markings follow it.
        Vector3 size{cellSize, kSurfaceThickness, cells * cellSize};
        GameObject* g = MakeBlock((isRoad ? "Road" : "Grass") + std::to_string(count++), _groundRoot, centre, size, layer);
        if (alongX) g->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        auto* mr = g->AddComponent<MeshRenderer>();
        mr->isStatic = true;
        if (isRoad) {
            mr->color = roadColor;
            mr->pattern = TexturePattern::Road;
            mr->patternColor = {0.92f, 0.90f, 0.80f, 1};
            mr->tiling = {1, cells};
        } else {
            mr->color = grassColor;
        }
    };
    for (char kind : {'.', 'g'}) {
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < _columns;) {
                if (CellAt(c, r) != kind || done[r][c]) { ++c; continue; }
                int start = c;
                while (c < _columns && CellAt(c, r) == kind && !done[r][c]) ++c;
                if (c - start < 2 && kind == '.') continue;  // a lone cell may belong to a column run
                for (int k = start; k < c; ++k) done[r][k] = true;
                surface(start, r, c - 1, r, true, kind == '.');
            }
        for (int c = 0; c < _columns; ++c)
            for (int r = 0; r < static_cast<int>(rows.size());) {
                if (CellAt(c, r) != kind || done[r][c]) { ++r; continue; }
                int start = r;
                while (r < static_cast<int>(rows.size()) && CellAt(c, r) == kind && !done[r][c]) ++r;
                for (int k = start; k < r; ++k) done[k][c] = true;
                surface(c, start, c, r - 1, false, kind == '.');
            }
    }
}

void CityMap::BuildBuildings() {
    int layer = LayerOrDefault(buildingLayer, "buildings");
    std::vector<std::vector<bool>> done(rows.size(), std::vector<bool>(static_cast<size_t>(_columns), false));
    buildingCount = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < _columns; ++c) {
            char d = CellAt(c, r);
            if (!IsBuilding(d) || done[r][c]) continue;
            // The widest run of this height, then as many rows below as match it whole.
            int c1 = c;
            while (c1 + 1 < _columns && CellAt(c1 + 1, r) == d && !done[r][c1 + 1]) ++c1;
            int r1 = r;
            for (;;) {
                int next = r1 + 1;
                bool whole = next < static_cast<int>(rows.size());
                for (int k = c; whole && k <= c1; ++k) whole = CellAt(k, next) == d && !done[next][k];
                if (!whole) break;
                r1 = next;
            }
            for (int rr = r; rr <= r1; ++rr)
                for (int k = c; k <= c1; ++k) done[rr][k] = true;

            float height = static_cast<float>(d - '0') * storeyHeight;
            Vector3 a = transform().InverseTransformPoint(CellCenter(c, r));
            Vector3 b = transform().InverseTransformPoint(CellCenter(c1, r1));
            Vector3 size{static_cast<float>(c1 - c + 1) * cellSize - 2 * kBuildingInset, height,
                         static_cast<float>(r1 - r + 1) * cellSize - 2 * kBuildingInset};
            Vector3 centre = (a + b) * 0.5f + Vector3{0, height * 0.5f, 0};
            GameObject* g = MakeBlock("Building" + std::to_string(buildingCount), _buildingRoot, centre, size, layer);
            g->AddComponent<BoxCollider>();
            auto* mr = g->AddComponent<MeshRenderer>();
            mr->color = kFacades[static_cast<size_t>(c * 7 + r * 13) % std::size(kFacades)];
            mr->pattern = TexturePattern::Windows;
            mr->patternColor = {0.16f, 0.20f, 0.27f, 1};
            mr->isWorldTiling = true;
            mr->tiling = {1.0f / 4.0f, 1.0f / storeyHeight};
            mr->isStatic = true;
            ++buildingCount;
        }
}

void CityMap::BuildBoundary() {
    const int layer = LayerOrDefault(buildingLayer, "boundary");
    const int rowCount = static_cast<int>(rows.size());
    auto ground = [this](int c, int r) { return IsGround(CellAt(c, r)); };
    auto local = [this](int c, int r) { return transform().InverseTransformPoint(CellCenter(c, r)); };
    const float half = cellSize * 0.5f;
    barrierCount = 0;
    // Along X: the north (dr -1) and south (dr +1) sides of a row's ground cells that face no ground.
    // These runs own the corners: their kerbs reach over the corner squares and they carry the corner
    // posts, so the runs along Z meet them without doubling anything.
    for (int dr : {-1, 1})
        for (int r = 0; r < rowCount; ++r)
            for (int c = 0; c < _columns;) {
                if (!ground(c, r) || ground(c, r + dr)) { ++c; continue; }
                const int c0 = c;
                while (c < _columns && ground(c, r) && !ground(c, r + dr)) ++c;
                const int c1 = c - 1;
                const float z = local(c0, r).z - static_cast<float>(dr) * half;
                BuildBarrier({local(c0, r).x - half, 0, z}, {local(c1, r).x + half, 0, z}, {0, 0, static_cast<float>(-dr)},
                             !ground(c0 - 1, r), !ground(c1 + 1, r), true, layer);
            }
    // Along Z: the west (dc -1) and east (dc +1) sides.
    for (int dc : {-1, 1})
        for (int c = 0; c < _columns; ++c)
            for (int r = 0; r < rowCount;) {
                if (!ground(c, r) || ground(c + dc, r)) { ++r; continue; }
                const int r0 = r;
                while (r < rowCount && ground(c, r) && !ground(c + dc, r)) ++r;
                const int r1 = r - 1;
                const float x = local(c, r0).x + static_cast<float>(dc) * half;
                BuildBarrier({x, 0, local(c, r0).z + half}, {x, 0, local(c, r1).z - half}, {static_cast<float>(dc), 0, 0},
                             !ground(c, r0 - 1), !ground(c, r1 + 1), false, layer);
            }

    // The water, a little past the fog's end in every direction; under the ground it is hidden.
    const Vector2 span{static_cast<float>(_columns) * cellSize + 2 * waterExtent,
                       static_cast<float>(rowCount) * cellSize + 2 * waterExtent};
    GameObject* water = MakeBlock("Water", &transform(), {0, waterLevel - 0.05f, 0}, {span.x, 0.1f, span.y}, 0);
    auto* mr = water->AddComponent<MeshRenderer>();
    mr->color = waterColor;
    mr->isStatic = true;
}

// One straight run of barrier along the ground's edge from `a` to `b` (local space, y = 0), standing on
// the `outward` side. An end is convex where the ground turns away (the outer corner of the map) and
// concave where it goes on round the corner (the corner of a hole): the fence line reaches past a
// convex end to meet the other run's fence and stops short of a concave one for the same reason.
void CityMap::BuildBarrier(Vector3 a, Vector3 b, Vector3 outward, bool isConvexA, bool isConvexB, bool ownsCorners,
                           int layer) {
    const Vector3 u = (b - a).Normalized();
    const bool isAlongX = std::fabs(u.x) > 0.5f;
    GameObject* barrier = GameObject::Create("Barrier" + std::to_string(barrierCount++), _boundaryRoot);
    barrier->layer = layer;
    Transform* parent = &barrier->transform();
    // A box from `from` to `to` along the run, `across` deep, offset `out` outward, between y0 and y1.
    auto box = [&](const std::string& name, Vector3 from, Vector3 to, float across, float out, float y0, float y1,
                   Color color) {
        const float along = Vector3::Distance(from, to);
        const Vector3 mid = (from + to) * 0.5f + outward * out;
        const Vector3 size = isAlongX ? Vector3{along, y1 - y0, across} : Vector3{across, y1 - y0, along};
        GameObject* g = MakeBlock(name, parent, {mid.x, (y0 + y1) * 0.5f, mid.z}, size, layer);
        auto* mr = g->AddComponent<MeshRenderer>();
        mr->color = color;
        mr->isStatic = true;
        return g;
    };

    const float kerbBottom = waterLevel - kKerbFooting;
    const Vector3 kerbA = a - u * (ownsCorners && isConvexA ? kKerbWidth : 0.0f);
    const Vector3 kerbB = b + u * (ownsCorners && isConvexB ? kKerbWidth : 0.0f);
    box("Kerb", kerbA, kerbB, kKerbWidth, kKerbWidth * 0.5f, kerbBottom, kKerbTop, kerbColor);
    // One collider from the kerb's foot to the top rail: nothing gets over, and a walker is held at the
    // ground's edge, against the glass.
    auto* wall = barrier->AddComponent<BoxCollider>();
    const Vector3 wallMid = (kerbA + kerbB) * 0.5f + outward * (kKerbWidth * 0.5f);
    const float wallLength = Vector3::Distance(kerbA, kerbB);
    wall->center = {wallMid.x, (kerbBottom + boundaryHeight) * 0.5f, wallMid.z};
    wall->size = isAlongX ? Vector3{wallLength, boundaryHeight - kerbBottom, kKerbWidth}
                          : Vector3{kKerbWidth, boundaryHeight - kerbBottom, wallLength};

    const Vector3 fenceA = a - u * (isConvexA ? kFenceInset : -kFenceInset);
    const Vector3 fenceB = b + u * (isConvexB ? kFenceInset : -kFenceInset);
    const float fenceLength = Vector3::Distance(fenceA, fenceB);
    const float railBottom = boundaryHeight - kRailHeight;
    box("Glass", fenceA, fenceB, kGlassThickness, kFenceInset, kKerbTop, railBottom, glassColor);
    box("TopRail", fenceA, fenceB, kRailWidth, kFenceInset, railBottom, boundaryHeight, steelColor);
    box("Handrail", fenceA, fenceB, kHandrailSize, kFenceInset - (kPostSize + kHandrailSize) * 0.5f,
        kHandrailTop - kHandrailSize, kHandrailTop, steelColor);
    const int gaps = std::max(1, static_cast<int>(std::lround(fenceLength / kPostSpacing)));
    for (int i = ownsCorners ? 0 : 1; i <= (ownsCorners ? gaps : gaps - 1); ++i) {
        const Vector3 at = fenceA + u * (fenceLength * static_cast<float>(i) / static_cast<float>(gaps));
        const Vector3 halfPost = u * (kPostSize * 0.5f);
        box("Post" + std::to_string(i), at - halfPost, at + halfPost, kPostSize, kFenceInset, kKerbTop, railBottom,
            steelColor);
    }
}

void RegisterCityMapTypes() {
    Registry::Get()
        .Component<CityMap>("CityMap")
        .Field("rows", &CityMap::rows)
        .Field("cellSize", &CityMap::cellSize)
        .Field("storeyHeight", &CityMap::storeyHeight)
        .Field("slabThickness", &CityMap::slabThickness)
        .Field("groundLayer", &CityMap::groundLayer)
        .Field("buildingLayer", &CityMap::buildingLayer)
        .Field("roadColor", &CityMap::roadColor)
        .Field("pavingColor", &CityMap::pavingColor)
        .Field("grassColor", &CityMap::grassColor)
        .Field("boundaryHeight", &CityMap::boundaryHeight)
        .Field("waterLevel", &CityMap::waterLevel)
        .Field("waterExtent", &CityMap::waterExtent)
        .Field("kerbColor", &CityMap::kerbColor)
        .Field("steelColor", &CityMap::steelColor)
        .Field("glassColor", &CityMap::glassColor)
        .Field("waterColor", &CityMap::waterColor)
        .Field("buildingCount", &CityMap::buildingCount)
        .Field("barrierCount", &CityMap::barrierCount);
}

}  // namespace sb
