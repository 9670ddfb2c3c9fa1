// Building the navigation mesh with Recast, one tile at a time, and caching the result on disk.
//
// The mesh is tiled so that a city of any size fits Detour's per-tile limits (65535 vertices, a few
// thousand polygons) and so that tiles can be built on several threads. The cache file is trusted only
// after its header, its size, a hash of its contents and the layout of every tile check out; anything
// else is rebuilt and written again.
#include <Recast.h>
#include <DetourNavMeshBuilder.h>
#include <DetourAlloc.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Log.h"
#include "platform/NavigationInternal.h"

namespace sb {

namespace fs = std::filesystem;

// Build hands the first vertex's x to the library as one flat run of floats, and FillSolid steps
// through it three at a time. Padding in Vector3 would shift every coordinate after the first
// vertex.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 is read as float[3] by the library");

namespace {

// Bump when the build or the file layout changes, so that old cache files are rebuilt.
constexpr uint32_t kFormatVersion = 2;
constexpr char kMagic[8] = {'S', 'B', 'N', 'A', 'V', 'M', 'S', 'H'};

// Recast's area ids of the NavMeshAreas: plain walkable ground keeps Recast's own id.
unsigned char RecastArea(NavMeshArea area) {
    // Other areas are stored as their own enum value. PolyFlags makes the reverse mapping once the
    // polygons exist, so the two functions have to change together.
    return area == NavMeshArea::Walkable ? RC_WALKABLE_AREA : static_cast<unsigned char>(area);
}
// A polygon's flags: the bit of its area, which agents' filters include or leave out.
unsigned short PolyFlags(unsigned char recastArea) {
    NavMeshArea area = recastArea == RC_WALKABLE_AREA ? NavMeshArea::Walkable : static_cast<NavMeshArea>(recastArea);
    // SamplePosition and CalculatePath put the same NavMeshAreaBit values into their filters'
    // include flags. A polygon whose flags share no bit with the mask is passed over by the
    // search.
    return static_cast<unsigned short>(NavMeshAreaBit(area));
}

// Running hash over bytes: each byte is xored in and then the state is multiplied (FNV-1a). The
// state carries over between calls, so adding two pieces in turn gives the same result as adding
// them joined, and their order matters.
struct Fnv64 {
    uint64_t h = 14695981039346656037ull;
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the object's raw bytes, so T must have no padding, whose contents are undefined. Hash
    // therefore adds structures field by field.
    template <class T>
    void AddValue(const T& v) { Add(&v, sizeof v); }
};

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Settings the build can work with: out-of-range values are pulled into range with a warning.
NavMeshBuildSettings Sanitized(const NavMeshBuildSettings& s) {
    // Each value that is not finite is replaced before it is clamped, because std::clamp hands a
    // NaN straight through. Cell height comes before agent height because it sets that value's
    // lower bound: with a cell height of 0.1 the agent is at least 0.3 tall, three cells.
    NavMeshBuildSettings r = s;
    r.cellSize = std::clamp(std::isfinite(r.cellSize) ? r.cellSize : 0.25f, 0.02f, 4.0f);
    r.cellHeight = std::clamp(std::isfinite(r.cellHeight) ? r.cellHeight : 0.1f, 0.01f, 2.0f);
    r.agentRadius = std::clamp(std::isfinite(r.agentRadius) ? r.agentRadius : 0.5f, 0.0f, 50.0f);
    r.agentHeight = std::clamp(std::isfinite(r.agentHeight) ? r.agentHeight : 2.0f, r.cellHeight * 3, 100.0f);
    r.agentMaxClimb = std::clamp(std::isfinite(r.agentMaxClimb) ? r.agentMaxClimb : 0.4f, 0.0f, 100.0f);
    r.agentMaxSlope = std::clamp(std::isfinite(r.agentMaxSlope) ? r.agentMaxSlope : 45.0f, 0.0f, 89.9f);
    r.tileSize = std::clamp(r.tileSize, 16, 1024);
    r.minRegionArea = std::clamp(std::isfinite(r.minRegionArea) ? r.minRegionArea : 4.0f, 0.0f, 10000.0f);
    if (std::memcmp(&r, &s, sizeof r) != 0) Log::Warning("navigation: build settings out of range were adjusted");
    return r;
}

// The smallest number of bits that can number v things: 1 gives 0, 5 gives 3, 64 gives 6.
// MakeLayout uses it to see how many bits the tile index takes.
int CeilLog2(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

// The tile grid and Detour's reference bits for it.
struct Layout {
    float bmin[3], bmax[3];
    int tilesX = 0, tilesZ = 0;
    // Cells along one side of a tile. This can be larger than the setting asked for, since
    // MakeLayout doubles it for big worlds, so code after the layout reads it from here and not
    // from the settings.
    int tileSize = 0;  // cells
    float tileWorld = 0;
    // Together these come to 22, so more tiles mean fewer polygons in each. BuildTile checks its
    // polygon count against polyBits.
    int tileBits = 0, polyBits = 0;
};

// Picks the smallest tile size, starting from the setting and doubling, that needs at most 4096
// tiles. For a grid of 1000 x 1000 cells and tiles of 128, (1000 + 127) / 128 gives 8 tiles each
// way, 64 in all: 6 tile bits and 16 polygon bits. Returns false, with out left as it was, when
// eight sizes in a row are still too small.
bool MakeLayout(const NavMeshBuildSettings& s, const float* bmin, const float* bmax, Layout& out) {
    int tileSize = s.tileSize;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int gw = 0, gh = 0;
        rcCalcGridSize(bmin, bmax, s.cellSize, &gw, &gh);
        int tx = (gw + tileSize - 1) / tileSize, tz = (gh + tileSize - 1) / tileSize;
        // A world thinner than half a cell can come out as zero cells wide. It still gets one
        // tile, since CeilLog2 and the bucket array need a count of at least one.
        tx = std::max(tx, 1);
        tz = std::max(tz, 1);
        int tileBits = CeilLog2(static_cast<unsigned>(tx) * static_cast<unsigned>(tz));
        // 32-bit references: tile and polygon bits share 22 bits, the rest is the salt.
        if (tileBits <= 12) {
            out.tilesX = tx;
            out.tilesZ = tz;
            out.tileSize = tileSize;
            out.tileWorld = tileSize * s.cellSize;
            out.tileBits = tileBits;
            out.polyBits = 22 - tileBits;
            std::copy(bmin, bmin + 3, out.bmin);
            std::copy(bmax, bmax + 3, out.bmax);
            return true;
        }
        tileSize *= 2;  // the world is too large for this many tiles: use bigger ones
    }
    return false;
}

// What the tile workers read. The pointers borrow the NavMeshInput's arrays, so the input must
// stay alive and unchanged until the workers are joined. The vectors are filled before the threads
// start and are only read after that, which is why they need no lock.
struct Geometry {
    const float* verts = nullptr;
    int vertCount = 0;
    const int* tris = nullptr;
    std::vector<unsigned char> areas;  // per triangle
    const int* solids = nullptr;       // per triangle, may be null
    int triCount = 0;
    std::vector<NavMeshInput::AreaBox> areaBoxes;  // in the order they are marked
};

// Fills each column of a closed solid between its lowest and highest surface (Recast rasterizes
// surfaces only, so a box would be hollow and the ground inside it walkable). `tileTris` lists the
// solid's triangles; `lo`, `hi` and `top` are scratch.
void FillSolid(rcContext& ctx, rcHeightfield& hf, const Geometry& geo, const int* tris, size_t count, int flagMergeThr,
               std::vector<float>& lo, std::vector<float>& hi, std::vector<unsigned char>& top) {
    const float cs = hf.cs, ch = hf.ch;
    // First the solid's footprint in x and z, then the columns it covers, clipped to this tile's
    // heightfield including its border. The scratch arrays are sized to that footprint and not to
    // the whole tile.
    float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float* v = &geo.verts[geo.tris[tris[i] * 3 + k] * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
    int x0 = std::max(0, static_cast<int>(std::floor((minX - hf.bmin[0]) / cs)));
    int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((maxX - hf.bmin[0]) / cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((minZ - hf.bmin[2]) / cs)));
    int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((maxZ - hf.bmin[2]) / cs)));
    if (x0 > x1 || z0 > z1) return;
    const int w = x1 - x0 + 1, d = z1 - z0 + 1;
    // An untouched column keeps lo at plus infinity and hi at minus infinity, which the hi > lo
    // test further down recognises as nothing to fill.
    lo.assign(static_cast<size_t>(w * d), INFINITY);
    hi.assign(static_cast<size_t>(w * d), -INFINITY);
    top.assign(static_cast<size_t>(w * d), RC_NULL_AREA);
    for (size_t i = 0; i < count; ++i) {
        const int t = tris[i];
        const float* a = &geo.verts[geo.tris[t * 3] * 3];
        const float* b = &geo.verts[geo.tris[t * 3 + 1] * 3];
        const float* c = &geo.verts[geo.tris[t * 3 + 2] * 3];
        // Twice the signed area of the triangle seen from above. It is also the divisor for u and
        // v below, so a value near zero has to be skipped before the division.
        float det = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
        if (std::fabs(det) < 1e-9f) continue;  // a wall: seen edge-on from above
        int tx0 = std::max(x0, static_cast<int>(std::floor((std::min({a[0], b[0], c[0]}) - hf.bmin[0]) / cs)));
        int tx1 = std::min(x1, static_cast<int>(std::floor((std::max({a[0], b[0], c[0]}) - hf.bmin[0]) / cs)));
        int tz0 = std::max(z0, static_cast<int>(std::floor((std::min({a[2], b[2], c[2]}) - hf.bmin[2]) / cs)));
        int tz1 = std::min(z1, static_cast<int>(std::floor((std::max({a[2], b[2], c[2]}) - hf.bmin[2]) / cs)));
        for (int z = tz0; z <= tz1; ++z)
            for (int x = tx0; x <= tx1; ++x) {
                // The surface is sampled at the column's centre. u and v are the centre's weights
                // along the edges a-b and a-c, and the point is inside when neither is negative
                // and their sum is at most 1. The small tolerance keeps a centre lying right on
                // the edge between two triangles from being missed by both through rounding.
                float px = hf.bmin[0] + (x + 0.5f) * cs, pz = hf.bmin[2] + (z + 0.5f) * cs;
                float u = ((px - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (pz - a[2])) / det;
                float v = ((b[0] - a[0]) * (pz - a[2]) - (px - a[0]) * (b[2] - a[2])) / det;
                if (u < -1e-4f || v < -1e-4f || u + v > 1 + 1e-4f) continue;
                float y = a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1]);
                size_t cell = static_cast<size_t>((z - z0) * w + (x - x0));
                lo[cell] = std::min(lo[cell], y);
                // The column takes its area from its highest surface, since that is what an agent
                // would stand on. At equal heights the triangle later in the list wins.
                if (y >= hi[cell]) {
                    hi[cell] = y;
                    top[cell] = geo.areas[static_cast<size_t>(t)];
                }
            }
    }
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) {
            size_t cell = static_cast<size_t>(z * w + x);
            // Skips columns that no sloping or level face covered, and those where only a single
            // height was found, which have no thickness to fill.
            if (!(hi[cell] > lo[cell])) continue;
            // The bottom is rounded down and the top up, to whole cells. With cells of 0.1 and the
            // grid starting at -0.05, a box from 0 to 1 gives floor(0.5) = 0 and ceil(10.5) = 11,
            // so its top ends in the same cell as the rasterized surface.
            int smin = std::clamp(static_cast<int>(std::floor((lo[cell] - hf.bmin[1]) / ch)), 0, RC_SPAN_MAX_HEIGHT);
            int smax = std::clamp(static_cast<int>(std::ceil((hi[cell] - hf.bmin[1]) / ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
            // The new span merges with the surface spans already in the column, closing the gap
            // between them. When the tops lie within flagMergeThr cells of each other, Recast
            // keeps the higher of the two area ids.
            rcAddSpan(&ctx, hf, x0 + x, z0 + z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax), top[cell], flagMergeThr);
        }
}

// One tile's slot, with its coordinates filled in before the build. Afterwards there are three
// outcomes: data is set; data is null and isFailed false, meaning nothing to walk on here; or
// isFailed is true and the tile is counted as left out.
struct TileResult {
    int tx = 0, tz = 0;
    unsigned char* data = nullptr;  // dtAlloc'ed, owned until handed to the mesh
    int size = 0;
    bool isFailed = false;
};

// Owns one Recast object and frees it with the function given as a template argument, so each
// early return in BuildTile releases what was allocated so far. It cannot be copied, as two owners
// would free the object twice. An allocation can give null, so p is tested before * or -> is used.
template <class T, void (*Free)(T*)>
struct RcPtr {
    T* p;
    explicit RcPtr(T* q) : p(q) {}
    ~RcPtr() { Free(p); }
    RcPtr(const RcPtr&) = delete;
    RcPtr& operator=(const RcPtr&) = delete;
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
};

// Builds one tile from the triangles touching it. Empty tiles give no data.
void BuildTile(const NavMeshBuildSettings& s, const Layout& layout, const Geometry& geo, const std::vector<int>& tileTris,
               std::vector<int>& triScratch, std::vector<unsigned char>& areaScratch, TileResult& out) {
    // Logging and timers are off. The context is local to the call, so tiles built on different
    // threads share none.
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Lengths become whole cells, rounded so that the agent never gets more room than it asked
    // for: height and radius go up, climb goes down. With cells 0.25 wide and 0.1 high, a radius
    // of 0.6 is 2.4 cells and becomes 3, while a climb of 0.45 is 4.5 cells and becomes 4.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // From square world units to a number of cells: 4.0 with cells of 0.25 is 4 / 0.0625 = 64
    // cells. Isolated regions smaller than this are dropped by Recast.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = layout.tileSize;
    // Each tile is built with a margin of its neighbours' ground, so that erosion and regions near
    // its edge come out the same from both sides and the tiles join up. A radius of 2 cells gives
    // a border of 5, and a 128-cell tile is rasterized as 138 x 138. Build sorts triangles into
    // tiles with the same margin, so change both together.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;

    // The tile's own square, in x and z only; all tiles share the layout's bottom height, so their
    // height cells line up. The border is then added around cfg's copy.
    float tbmin[3] = {layout.bmin[0] + out.tx * layout.tileWorld, layout.bmin[1], layout.bmin[2] + out.tz * layout.tileWorld};
    float tbmax[3] = {layout.bmin[0] + (out.tx + 1) * layout.tileWorld, layout.bmax[1], layout.bmin[2] + (out.tz + 1) * layout.tileWorld};
    std::copy(tbmin, tbmin + 3, cfg.bmin);
    std::copy(tbmax, tbmax + 3, cfg.bmax);
    cfg.bmin[0] -= cfg.borderSize * cfg.cs;
    cfg.bmin[2] -= cfg.borderSize * cfg.cs;
    cfg.bmax[0] += cfg.borderSize * cfg.cs;
    cfg.bmax[2] += cfg.borderSize * cfg.cs;

    triScratch.clear();
    areaScratch.clear();
    // Copies out just this tile's vertex indices and areas, in the same order, because Recast
    // wants them as matching lists. The vertices stay in the shared array.
    for (int t : tileTris) {
        triScratch.insert(triScratch.end(), geo.tris + t * 3, geo.tris + t * 3 + 3);
        areaScratch.push_back(geo.areas[static_cast<size_t>(t)]);
    }
    if (areaScratch.empty()) return;

    RcPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid.p || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        out.isFailed = true;
        return;
    }
    // The areas passed here already say which triangles are walkable. The climb serves as the
    // merge threshold: surfaces in one column whose tops are no further apart than a step share
    // the higher area id.
    if (!rcRasterizeTriangles(&ctx, geo.verts, geo.vertCount, triScratch.data(), areaScratch.data(),
                              static_cast<int>(areaScratch.size()), *solid, cfg.walkableClimb)) {
        out.isFailed = true;
        return;
    }
    if (geo.solids) {
        std::vector<float> lo, hi;
        std::vector<unsigned char> top;
        // A solid's triangles are consecutive in the input, so they are consecutive in the tile's list.
        for (size_t i = 0; i < tileTris.size();) {
            // Takes runs of equal ids. With ids 0, 0, 3, 3, 3, 5 it passes over the first two
            // triangles and fills solids 3 and 5 separately. Mixing two solids in one call would
            // also fill the gap between them.
            int id = geo.solids[tileTris[i]];
            size_t j = i + 1;
            while (j < tileTris.size() && geo.solids[tileTris[j]] == id) ++j;
            if (id > 0) FillSolid(ctx, *solid, geo, &tileTris[i], j - i, cfg.walkableClimb, lo, hi, top);
            i = j;
        }
    }
    // These three passes only change which spans count as walkable, so they have to run before the
    // compact heightfield is made, which takes up just the walkable spans. Low obstacles come
    // first, so the ledge test sees the kerbs and steps that became walkable.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        out.isFailed = true;
        return;
    }
    // Areas are marked after the erosion, so a road beside the pavement does not narrow it: only walls
    // keep agents their radius away. Regions never span two areas, so each polygon is of one.
    for (const NavMeshInput::AreaBox& box : geo.areaBoxes) {
        // Boxes outside this tile and its border are skipped. The others go through in the order
        // Build sorted them, and a later box overwrites an earlier one where they overlap.
        if (box.max.x < cfg.bmin[0] || box.min.x > cfg.bmax[0] || box.max.z < cfg.bmin[2] || box.min.z > cfg.bmax[2]) continue;
        // The mesh's floors lie half a cell below the heightfield's (see below): the box is raised to match.
        float lo[3] = {box.min.x, box.min.y + cfg.ch * 0.5f, box.min.z};
        float hi[3] = {box.max.x, box.max.y + cfg.ch * 0.5f, box.max.z};
        rcMarkBoxArea(&ctx, lo, hi, RecastArea(box.area), *chf);
    }
    // The regions are grown from the distance field, so it is computed first, and after the areas
    // are marked, since both steps treat a change of area as an edge.
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        out.isFailed = true;
        return;
    }
    RcPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset.p || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        out.isFailed = true;
        return;
    }
    // Ground that was all eroded or filtered away leaves no contours. That is an empty tile and
    // not a failure.
    if (cset->nconts == 0) return;
    RcPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!pmesh.p || !dmesh.p || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        out.isFailed = true;
        return;
    }
    if (pmesh->nverts == 0 || pmesh->npolys == 0) return;
    // Vertex indices are 16 bits wide, and a polygon's index has to fit the layout's polygon bits:
    // with 10 bits, 1024 polygons pass and 1025 do not.
    if (pmesh->nverts >= 0xffff || pmesh->npolys > (1 << layout.polyBits)) {
        out.isFailed = true;  // too dense for one tile; a smaller tile size fixes it
        return;
    }
    // rcBuildPolyMesh leaves the flags at zero, and Detour's filter rejects a polygon with no
    // flags, so without this line no query would find any ground.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = PolyFlags(pmesh->areas[i]);
    // A surface rasterizes to the top of the cell it lies in. The grid is offset so that heights on a
    // multiple of the cell height fall in the middle of a cell (a boundary would round either way);
    // lowering by half a cell then puts such floors exactly where they are, others within half a cell.
    pmesh->bmin[1] -= cfg.ch * 0.5f;
    pmesh->bmax[1] -= cfg.ch * 0.5f;
    // The polygon mesh stores its vertices as cell counts from bmin, so moving bmin moved them
    // all. The detail vertices are world coordinates and have to be lowered one by one.
    for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch * 0.5f;

    // Detour's tile grid is flat, so its tileY is our z index. Off-mesh connections stay at zero,
    // and TileIsSound relies on that when the tile is read back from the cache.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = out.tx;
    params.tileY = out.tz;
    params.tileLayer = 0;
    std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
    std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // A box tree over the polygons, which lets a nearest-polygon search skip most of the tile.
    // Without it Detour looks at each polygon in turn.
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        out.data = nullptr;
        out.isFailed = true;
    }
}

// Rounds up to a multiple of four, as Detour does for each block of a tile: 5 becomes 8 and 8
// stays 8.
int Align4(int x) { return (x + 3) & ~3; }

// The fields are open to everyone: triangles with indices out of range or points that are not finite
// are left out of the hash and the build alike.
bool TriangleIsUsable(const NavMeshInput& in, size_t t) {
    if (t * 3 + 2 >= in.indices.size()) return false;
    for (size_t k = 0; k < 3; ++k) {
        int i = in.indices[t * 3 + k];
        if (i < 0 || static_cast<size_t>(i) >= in.vertices.size() || !Finite(in.vertices[static_cast<size_t>(i)])) return false;
    }
    return true;
}

// The size a tile's data must have for the counts in its header, as Detour lays it out.
int64_t ExpectedTileSize(const dtMeshHeader& h) {
    // The products are computed as int before they are added up, so the counts must be bounded
    // beforehand. TileIsSound does this with kLimit. The blocks are listed in the order they lie
    // in memory, and TileIsSound walks them in that order too.
    int64_t size = Align4(sizeof(dtMeshHeader));
    size += Align4(static_cast<int>(sizeof(float) * 3) * h.vertCount);
    size += Align4(static_cast<int>(sizeof(dtPoly)) * h.polyCount);
    size += Align4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount);
    size += Align4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount);
    size += Align4(static_cast<int>(sizeof(float) * 3) * h.detailVertCount);
    size += Align4(4 * h.detailTriCount);
    size += Align4(static_cast<int>(sizeof(dtBVNode)) * h.bvNodeCount);
    size += Align4(static_cast<int>(sizeof(dtOffMeshConnection)) * h.offMeshConCount);
    return size;
}

// Checks that a tile's indices stay inside its own arrays, so that a damaged file cannot send the
// library out of bounds.
bool TileIsSound(const unsigned char* data, int size, const dtNavMeshParams& params) {
    if (size < static_cast<int>(sizeof(dtMeshHeader))) return false;
    // Copied out instead of cast, here and for the arrays below, so the position of the tile
    // inside the file's buffer does not matter.
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    constexpr int kLimit = 1 << 20;
    for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (c < 0 || c > kLimit) return false;
    // BuildTile makes no off-mesh connections and only layer 0, with one detail mesh per polygon.
    // The last point lets the loop below use one index for polys and details.
    if (h.offMeshConCount != 0 || h.layer != 0 || h.detailMeshCount != h.polyCount) return false;
    if (h.polyCount > params.maxPolys || h.vertCount >= 0xffff) return false;
    // With the counts bounded and the size matching exactly, each block offset computed from here
    // on stays inside the tile's data.
    if (ExpectedTileSize(h) != size) return false;
    for (float f : {h.bmin[0], h.bmin[1], h.bmin[2], h.bmax[0], h.bmax[1], h.bmax[2], h.walkableHeight, h.bvQuantFactor})
        if (!std::isfinite(f)) return false;

    const unsigned char* p = data + Align4(sizeof(dtMeshHeader));
    p += Align4(static_cast<int>(sizeof(float) * 3) * h.vertCount);
    std::vector<dtPoly> polys(static_cast<size_t>(h.polyCount));
    if (h.polyCount) std::memcpy(polys.data(), p, sizeof(dtPoly) * polys.size());
    p += Align4(static_cast<int>(sizeof(dtPoly)) * h.polyCount);
    // The links are stepped over without a look, because addTile builds them anew when the tile
    // joins a mesh.
    p += Align4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount);
    std::vector<dtPolyDetail> details(static_cast<size_t>(h.detailMeshCount));
    if (h.detailMeshCount) std::memcpy(details.data(), p, sizeof(dtPolyDetail) * details.size());
    p += Align4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount);
    p += Align4(static_cast<int>(sizeof(float) * 3) * h.detailVertCount);
    const unsigned char* detailTris = p;

    for (size_t i = 0; i < polys.size(); ++i) {
        const dtPoly& poly = polys[i];
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND) return false;
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return false;
            // An inner neighbour is stored as its index plus one, with 0 for none, so n may equal
            // polyCount: among 10 polygons, 10 means polygon 9. Edges on the tile's border carry
            // DT_EXT_LINK and hold a side instead of an index.
            unsigned short n = poly.neis[j];
            if (!(n & DT_EXT_LINK) && n > h.polyCount) return false;
        }
        const dtPolyDetail& d = details[i];
        if (static_cast<int>(d.vertBase) + d.vertCount > h.detailVertCount) return false;
        if (static_cast<int>(d.triBase) + d.triCount > h.detailTriCount) return false;
        // A detail triangle has four bytes, three corners and one of flags. Corner numbers below
        // the polygon's vertCount are its own vertices, and the rest count on into its detail
        // vertices: with 4 and 2 of them, 0 to 5 are valid.
        for (int t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (detailTris[(d.triBase + t) * 4 + k] >= poly.vertCount + d.vertCount) return false;
    }
    if (h.bvNodeCount > h.polyCount * 2) return false;
    p += Align4(4 * h.detailTriCount);
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, p + sizeof(dtBVNode) * static_cast<size_t>(i), sizeof node);
        // In a leaf, i is a polygon index. In an inner node it is negative and says how many nodes
        // to jump ahead when the box is missed, so its size is held to the node count.
        if (node.i >= h.polyCount || node.i < -h.bvNodeCount) return false;
    }
    return true;
}

// Written and read as raw bytes, so changing a field means raising kFormatVersion. The payload
// hash does not cover the header itself; LoadCache checks the header's fields one by one instead.
struct CacheHeader {
    char magic[8];
    uint32_t format;
    uint32_t detourVersion;
    uint64_t inputHash;
    uint64_t payloadSize;
    uint64_t payloadHash;
    float orig[3];
    float tileWidth;
    float tileHeight;
    int32_t maxTiles;
    int32_t maxPolys;
    int32_t tileCount;
};

uint64_t HashBytes(const void* p, size_t n) {
    Fnv64 h;
    h.Add(p, n);
    return h.h;
}

// Writes the header and then, for each tile in use, a 32-bit size followed by the tile's bytes.
// LoadCache reads the same sequence. Returns false if the file could not be put in place.
bool SaveCache(const dtNavMesh& mesh, uint64_t inputHash, const std::string& file) {
    std::vector<unsigned char> payload;
    int tiles = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        int32_t size = tile->dataSize;
        const auto* sp = reinterpret_cast<const unsigned char*>(&size);
        payload.insert(payload.end(), sp, sp + sizeof size);
        payload.insert(payload.end(), tile->data, tile->data + tile->dataSize);
        ++tiles;
    }
    CacheHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.format = kFormatVersion;
    h.detourVersion = DT_NAVMESH_VERSION;
    h.inputHash = inputHash;
    h.payloadSize = payload.size();
    h.payloadHash = HashBytes(payload.data(), payload.size());
    const dtNavMeshParams* params = mesh.getParams();
    std::copy(params->orig, params->orig + 3, h.orig);
    h.tileWidth = params->tileWidth;
    h.tileHeight = params->tileHeight;
    h.maxTiles = params->maxTiles;
    h.maxPolys = params->maxPolys;
    h.tileCount = tiles;

    std::error_code ec;
    // The result is not looked at here: if the directory is missing, opening the file below fails
    // and reports it.
    fs::create_directories(fs::path(file).parent_path(), ec);
    // Written beside the final name and renamed, so a crash never leaves a half file under it.
    std::string temp = file + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
        // Pushes buffered data out before the stream is tested, so a full disk is noticed here and
        // the incomplete file is not renamed.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Fills `impl` from the file, or returns false (and `impl` untouched) if anything is off.
bool LoadCache(const std::string& file, uint64_t inputHash, NavMesh::Impl& impl, bool& isRejected) {
    isRejected = false;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    // From here on a file exists, so each early return counts as a rejection, and Build warns
    // about it. A missing file is the ordinary first run and stays silent. Only complete success
    // clears the flag again.
    isRejected = true;
    auto fileSize = fs::file_size(file, ec);
    if (ec || fileSize < sizeof(CacheHeader)) return false;
    std::ifstream in(file, std::ios::binary);
    CacheHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormatVersion ||
        h.detourVersion != static_cast<uint32_t>(DT_NAVMESH_VERSION) || h.inputHash != inputHash)
        return false;
    // The stored size is compared with the real file size before the buffer is allocated, so a
    // damaged length cannot ask for a huge amount of memory.
    if (h.payloadSize != fileSize - sizeof h || h.payloadSize > (1ull << 32)) return false;
    // Written as !(x > 0) so that a NaN width is refused as well, which x <= 0 would let through.
    if (h.maxTiles <= 0 || h.maxTiles > (1 << 22) || h.maxPolys <= 0 || h.maxPolys > (1 << 22) || h.tileCount < 0 ||
        h.tileCount > h.maxTiles || !(h.tileWidth > 0) || !(h.tileHeight > 0) || !std::isfinite(h.orig[0]) ||
        !std::isfinite(h.orig[1]) || !std::isfinite(h.orig[2]))
        return false;
    std::vector<unsigned char> payload(h.payloadSize);
    if (!in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(payload.size()))) return false;
    if (HashBytes(payload.data(), payload.size()) != h.payloadHash) return false;

    dtNavMeshParams params{};
    std::copy(h.orig, h.orig + 3, params.orig);
    params.tileWidth = h.tileWidth;
    params.tileHeight = h.tileHeight;
    params.maxTiles = h.maxTiles;
    params.maxPolys = h.maxPolys;

    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        dtFreeNavMesh(mesh);
        return false;
    }
    size_t at = 0;
    int polys = 0;
    for (int t = 0; t < h.tileCount; ++t) {
        int32_t size = 0;
        if (at + sizeof size > payload.size()) break;
        std::memcpy(&size, payload.data() + at, sizeof size);
        at += sizeof size;
        // at never passes the end of the payload, so the subtraction cannot wrap round. The size
        // is tested before TileIsSound reads anything through it.
        if (size <= 0 || static_cast<size_t>(size) > payload.size() - at || !TileIsSound(payload.data() + at, size, params)) {
            dtFreeNavMesh(mesh);
            return false;
        }
        // The mesh will free this block itself with dtFree, so it has to come from dtAlloc and
        // cannot point into the payload vector.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
        std::memcpy(data, payload.data() + at, static_cast<size_t>(size));
        at += static_cast<size_t>(size);
        // DT_TILE_FREE_DATA hands the block to the mesh only when the call succeeds. After a
        // failure it is still ours to free, while the tiles added earlier go with the mesh.
        if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            dtFreeNavMesh(mesh);
            return false;
        }
        polys += reinterpret_cast<const dtMeshHeader*>(data)->polyCount;
    }
    // Bytes left over after the last tile mean that the count and the contents disagree.
    if (at != payload.size()) {
        dtFreeNavMesh(mesh);
        return false;
    }
    // The first change to impl, made only after everything passed. Until here the mesh is local
    // and each failing path frees it.
    impl.mesh = mesh;
    impl.polygonCount = polys;
    isRejected = false;
    return true;
}

// Creates the query object that SamplePosition and CalculatePath work through. It has to run after
// impl.mesh is set, whether from the cache or from a fresh build.
bool FinishMesh(NavMesh::Impl& impl) {
    if (!impl.mesh) return true;
    impl.query = dtAllocNavMeshQuery();
    return impl.query && !dtStatusFailed(impl.query->init(impl.mesh, kNavQueryNodes));
}

std::string HexHash(uint64_t h) {
    static const char* digits = "0123456789abcdef";
    std::string s(16, '0');
    // Fills the string from its last place, four bits at a time, so leading zeros stay and names
    // are always 16 digits: 0x1f gives fourteen zeros and then 1f.
    for (int i = 15; i >= 0; --i, h >>= 4) s[static_cast<size_t>(i)] = digits[h & 15];
    return s;
}

}  // namespace

// ---- NavMeshInput ----

void NavMeshInput::AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool isWalkable) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) return;
    int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
    walkable.push_back(isWalkable ? 1 : 0);
    // Zero marks a loose surface that BuildTile never fills. For each triangle added, indices
    // grows by three and walkable and solids by one, and they have to stay in step.
    solids.push_back(0);
}

void NavMeshInput::AddMesh(const std::vector<Vector3>& meshVertices, const std::vector<int>& meshIndices, bool isWalkable,
                           bool isSolid) {
    int solid = 0;
    // One above the highest id so far, so each solid mesh gets its own: after 0, 0, 1, 1 the next
    // is 2. All its triangles are added in this one call, which gives the unbroken run BuildTile
    // looks for.
    if (isSolid) solid = 1 + (solids.empty() ? 0 : *std::max_element(solids.begin(), solids.end()));
    int base = static_cast<int>(vertices.size());
    int n = static_cast<int>(meshVertices.size());
    vertices.insert(vertices.end(), meshVertices.begin(), meshVertices.end());
    // One or two spare indices at the end are ignored. A bad triangle is dropped alone and the
    // rest of the mesh stays. All the vertices were copied above, so a corner's new index is
    // simply base plus the old one.
    for (size_t t = 0; t + 2 < meshIndices.size(); t += 3) {
        int a = meshIndices[t], b = meshIndices[t + 1], c = meshIndices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        if (!Finite(meshVertices[static_cast<size_t>(a)]) || !Finite(meshVertices[static_cast<size_t>(b)]) ||
            !Finite(meshVertices[static_cast<size_t>(c)]))
            continue;
        indices.insert(indices.end(), {base + a, base + b, base + c});
        walkable.push_back(isWalkable ? 1 : 0);
        solids.push_back(solid);
    }
}

void NavMeshInput::Clear() {
    vertices.clear();
    indices.clear();
    walkable.clear();
    solids.clear();
    areaBoxes.clear();
}

uint64_t NavMeshInput::Hash(const NavMeshBuildSettings& settings) const {
    // The result names the cache file and is checked again in its header. Anything that alters the
    // built mesh has to be added here, or an old file would be taken for the new input. The two
    // versions come first, so raising either gives every input a new key.
    Fnv64 h;
    h.AddValue(kFormatVersion);
    h.AddValue(DT_NAVMESH_VERSION);
    NavMeshBuildSettings s = settings;
    h.AddValue(s.agentRadius);
    h.AddValue(s.agentHeight);
    h.AddValue(s.agentMaxClimb);
    h.AddValue(s.agentMaxSlope);
    h.AddValue(s.cellSize);
    h.AddValue(s.cellHeight);
    h.AddValue(s.tileSize);
    h.AddValue(s.minRegionArea);
    // Hashed triangle by triangle, so unused vertices and index numbering do not matter.
    for (size_t t = 0; t < walkable.size(); ++t) {
        if (!TriangleIsUsable(*this, t)) continue;
        for (int k = 0; k < 3; ++k) h.AddValue(vertices[static_cast<size_t>(indices[t * 3 + k])]);
        h.AddValue(walkable[t]);
        // The solid id counts because it decides which triangles are filled together. A list that
        // is too short reads as 0, the value for no solid.
        h.AddValue(t < solids.size() ? solids[t] : 0);
    }
    for (const AreaBox& box : areaBoxes) {
        h.AddValue(box.min);
        h.AddValue(box.max);
        h.AddValue(box.area);
    }
    return h.h;
}

void NavMeshDebugLines::Clear() {
    polygonEdges.clear();
    boundaryEdges.clear();
    agentPaths.clear();
}

// ---- NavMesh ----

NavMesh::NavMesh() : _impl(std::make_unique<Impl>()) {}
// Defined where Impl is a complete type, which unique_ptr needs in order to delete it.
NavMesh::~NavMesh() = default;

int NavMesh::tileCount() const {
    if (!_impl->mesh) return 0;
    int n = 0;
    const dtNavMesh* mesh = _impl->mesh;
    // getMaxTiles is the number of slots, a power of two that can exceed the tiles present. A slot
    // in use has a header.
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile && tile->header) ++n;
    }
    return n;
}

int NavMesh::polygonCount() const { return _impl->polygonCount; }

bool NavMesh::SamplePosition(Vector3 position, float maxDistance, Vector3& hit, uint32_t areaMask, NavMeshArea* area) const {
    // Without a query there is no mesh to search. The negated comparison turns away a NaN distance
    // along with zero and negative ones.
    if (!_impl->query || !(maxDistance > 0)) return false;
    float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & kAllNavMeshAreas));
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success even when it finds nothing and then leaves the reference at 0, so
    // both are tested. hit and area are not written on any of the false returns.
    if (dtStatusFailed(_impl->query->findNearestPoly(Ptr(position), extents, &filter, &ref, nearest)) || !ref) return false;
    Vector3 p = ToVector(nearest);
    // The search box is a cube, and its corners lie further out than maxDistance: for 2 the corner
    // is about 3.46 away. This test cuts it down to a sphere.
    if (Vector3::Distance(p, position) > maxDistance) return false;
    hit = p;
    unsigned short flags = 0;
    if (area && !dtStatusFailed(_impl->mesh->getPolyFlags(ref, &flags)))
        for (int i = 0; i < kNavMeshAreaCount; ++i)
            if (flags & NavMeshAreaBit(static_cast<NavMeshArea>(i))) *area = static_cast<NavMeshArea>(i);
    return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a straight
// path through it. For Invalid, corners is empty and length infinite, so a caller comparing
// lengths will not choose it. The path buffers and the query belong to the mesh, so calls on one
// NavMesh must not overlap, even though the method is const.
NavMeshPathStatus NavMesh::CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners, float& length,
                                         uint32_t areaMask) const {
    corners.clear();
    length = std::numeric_limits<float>::infinity();
    if (!_impl->query) return NavMeshPathStatus::Invalid;
    dtNavMeshQuery& q = *_impl->query;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & kAllNavMeshAreas));
    // Half sizes of the box searched around each end: 2 to each side and 4 up and down. An end
    // with no suitable polygon in that box makes the path Invalid.
    const float extents[3] = {2, 4, 2};
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    q.findNearestPoly(Ptr(from), extents, &filter, &startRef, start);
    q.findNearestPoly(Ptr(to), extents, &filter, &endRef, end);
    if (!startRef || !endRef) return NavMeshPathStatus::Invalid;
    std::vector<dtPolyRef>& path = _impl->path;
    int n = 0;
    dtStatus st = q.findPath(startRef, endRef, start, end, &filter, path.data(), &n, kNavMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return NavMeshPathStatus::Invalid;
    // When the goal cannot be reached, findPath returns the way to the polygon nearest to it. The
    // last polygon is compared as well, so a path that stops short for any reason counts as
    // partial.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || path[static_cast<size_t>(n - 1)] != endRef;
    // Moves the goal onto the last polygon reached, so the final corner is on ground the agent can
    // get to.
    if (partial) q.closestPointOnPoly(path[static_cast<size_t>(n - 1)], end, end, nullptr);
    std::vector<float>& straight = _impl->straight;
    int ns = 0;
    q.findStraightPath(start, end, path.data(), n, straight.data(), nullptr, nullptr, &ns, kNavMaxPathPolys);
    // Replaces the infinity with the sum of the legs: corners at (0, 0, 0), (3, 0, 4) and (3, 0,
    // 10) give 5 + 6 = 11.
    length = 0;
    for (int i = 0; i < ns; ++i) {
        corners.push_back(ToVector(&straight[static_cast<size_t>(i) * 3]));
        if (i > 0) length += Vector3::Distance(corners[static_cast<size_t>(i - 1)], corners.back());
    }
    return partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

// Adds two points per edge to the lists and does not empty them first. Edges between polygons go
// to polygonEdges, and edges with nothing beyond them go to boundaryEdges.
void NavMesh::AppendDebugLines(NavMeshDebugLines& out) const {
    const dtNavMesh* mesh = _impl->mesh;
    if (!mesh) return;
    for (int ti = 0; ti < mesh->getMaxTiles(); ++ti) {
        const dtMeshTile* tile = mesh->getTile(ti);
        if (!tile || !tile->header) continue;
        dtPolyRef base = mesh->getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            for (int j = 0; j < poly.vertCount; ++j) {
                Vector3 a = ToVector(&tile->verts[poly.verts[j] * 3]);
                Vector3 b = ToVector(&tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3]);
                bool isShared = false;
                bool isFirst = true;  // each shared edge is listed once, from the lower reference
                // On a tile's border the neighbour is found only through the links made when tiles
                // were joined. If no link matches this edge, no tile continues there and the edge
                // is a boundary.
                if (poly.neis[j] & DT_EXT_LINK) {
                    for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
                        if (tile->links[k].edge == j) {
                            isShared = true;
                            isFirst = tile->links[k].ref > (base | static_cast<dtPolyRef>(i));
                        }
                } else if (poly.neis[j] != 0) {
                    isShared = true;
                    // Inner neighbours are stored plus one. Between polygons 3 and 7 the edge is
                    // listed while visiting 3, since 7 > 3, and skipped while visiting 7.
                    isFirst = poly.neis[j] - 1 > i;
                }
                if (isShared && !isFirst) continue;
                auto& list = isShared ? out.polygonEdges : out.boundaryEdges;
                list.push_back(a);
                list.push_back(b);
            }
        }
    }
}

// ---- NavMeshBuilder ----

std::string NavMeshBuilder::DefaultCacheDir() {
    // XDG says a relative XDG_CACHE_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "streetbound" / "navmesh").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".cache" / "streetbound" / "navmesh").string();
    return "";  // nowhere sensible to keep it: build every time
}

std::string NavMeshBuilder::CacheFile(const std::string& cacheDir, uint64_t inputHash) {
    // The name comes from the input's hash, so several cities or settings can share one directory
    // without overwriting each other.
    return (fs::path(cacheDir) / (HexHash(inputHash) + ".bin")).string();
}

// Runs in stages: hash the input, classify the triangles, try the cache, lay out the tiles, build
// them on several threads, join them into one mesh and write the cache. It returns an object on
// every path that returns; after a failure that mesh has no tiles or no query, and its lookups
// answer false or Invalid.
std::unique_ptr<NavMesh> NavMeshBuilder::Build(const NavMeshInput& input, const NavMeshBuildSettings& rawSettings,
                                               const std::string& cacheDir, NavMeshBuildReport* report) {
    auto started = std::chrono::steady_clock::now();
    NavMeshBuildReport local;
    NavMeshBuildReport& r = report ? *report : local;
    r = NavMeshBuildReport{};
    NavMeshBuildSettings s = Sanitized(rawSettings);
    auto result = std::unique_ptr<NavMesh>(new NavMesh());
    r.inputHash = result->_inputHash = input.Hash(rawSettings);
    // Completes the report and gives the result away, so it is called only as the return itself.
    // The counts are read before the move, and result is null afterwards.
    auto finish = [&]() {
        r.tileCount = result->tileCount();
        r.polygonCount = result->polygonCount();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return std::move(result);
    };

    Geometry geo;
    geo.verts = input.vertices.empty() ? nullptr : &input.vertices[0].x;
    geo.vertCount = static_cast<int>(input.vertices.size());
    geo.tris = input.indices.data();
    // The arrays can differ in length, so the shorter of them sets how many triangles there are.
    // If solids is too short, filling is switched off for the whole build.
    geo.triCount = static_cast<int>(std::min(input.walkable.size(), input.indices.size() / 3));
    geo.solids = input.solids.size() >= static_cast<size_t>(geo.triCount) ? input.solids.data() : nullptr;
    // The new entries are zero, which is RC_NULL_AREA, so a triangle skipped in the loop below is
    // not walkable.
    geo.areas.resize(static_cast<size_t>(geo.triCount));
    for (const NavMeshInput::AreaBox& box : input.areaBoxes)
        if (Finite(box.min) && Finite(box.max) && static_cast<int>(box.area) >= 0 && static_cast<int>(box.area) < kNavMeshAreaCount)
            geo.areaBoxes.push_back(box);
    // Marked in area order, so the later area wins where boxes overlap (a crossing over a road).
    std::stable_sort(geo.areaBoxes.begin(), geo.areaBoxes.end(),
                     [](const NavMeshInput::AreaBox& a, const NavMeshInput::AreaBox& b) { return a.area < b.area; });
    // Walkable by slope whichever way the triangle is wound: colliders are solid from both sides.
    const float minUp = std::cos(s.agentMaxSlope * kDeg2Rad);
    bool anyWalkable = false;
    // The bounds take in every usable triangle, not just walkable ones, so that walls and roofs
    // lie inside the grid and can block the ground below.
    float bmin[3] = {INFINITY, INFINITY, INFINITY}, bmax[3] = {-INFINITY, -INFINITY, -INFINITY};
    std::vector<char> usable(static_cast<size_t>(geo.triCount));
    for (int t = 0; t < geo.triCount; ++t) {
        usable[static_cast<size_t>(t)] = TriangleIsUsable(input, static_cast<size_t>(t));
        if (!usable[static_cast<size_t>(t)]) continue;  // its area stays null and no tile lists it
        Vector3 v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = input.vertices[static_cast<size_t>(input.indices[static_cast<size_t>(t * 3 + k)])];
            for (int a = 0; a < 3; ++a) {
                bmin[a] = std::min(bmin[a], v[k][a]);
                bmax[a] = std::max(bmax[a], v[k][a]);
            }
        }
        Vector3 n = Vector3::Cross(v[1] - v[0], v[2] - v[0]).Normalized();
        // A proper normal has a squared length of 1, so the 0.5 test drops triangles too thin to
        // have one. For a limit of 45 degrees minUp is about 0.707: a ramp with n.y of 0.8 passes
        // and a wall with 0 does not. Triangles that fail still go to the tiles as obstacles.
        bool walk = input.walkable[static_cast<size_t>(t)] && n.SqrMagnitude() > 0.5f && std::fabs(n.y) >= minUp;
        geo.areas[static_cast<size_t>(t)] = walk ? RC_WALKABLE_AREA : RC_NULL_AREA;
        anyWalkable |= walk;
    }
    if (!anyWalkable) return finish();  // nothing to walk on: an empty mesh

    if (!cacheDir.empty()) {
        r.cacheFile = CacheFile(cacheDir, r.inputHash);
        bool isRejected = false;
        // A cached mesh counts only once its query is ready too. If either step fails, Build goes
        // on as if there were no file.
        if (LoadCache(r.cacheFile, r.inputHash, *result->_impl, isRejected) && FinishMesh(*result->_impl)) {
            r.isFromCache = true;
            return finish();
        }
        if (isRejected) {
            r.isCacheRejected = true;
            Log::Warning("navigation: cache file " + r.cacheFile + " is damaged or for other input; rebuilding it");
        }
        // A failed load leaves nothing behind in the mesh object.
        result->_impl = std::make_unique<NavMesh::Impl>();
    }

    // Puts the bottom half a cell below a multiple of the cell height, which the correction at the
    // end of BuildTile depends on. With cells of 0.1 and a lowest point of 0.03 it becomes -0.05,
    // so a floor at 0 lies in the middle of the first cell.
    bmin[1] = std::floor(bmin[1] / s.cellHeight) * s.cellHeight - s.cellHeight * 0.5f;
    bmax[1] += s.agentHeight;  // room above the highest floor
    Layout layout;
    if (!MakeLayout(s, bmin, bmax, layout)) {
        Log::Error("navigation: the walkable geometry is too large for one mesh");
        return finish();
    }
    // Which triangles touch which tile, borders included.
    const float border = (std::ceil(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    std::vector<std::vector<int>> buckets(static_cast<size_t>(layout.tilesX * layout.tilesZ));
    for (int t = 0; t < geo.triCount; ++t) {
        if (!usable[static_cast<size_t>(t)]) continue;
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = input.vertices[static_cast<size_t>(input.indices[static_cast<size_t>(t * 3 + k)])];
            lo[0] = std::min(lo[0], v.x);
            hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.z);
            hi[1] = std::max(hi[1], v.z);
        }
        // Widening by the border lists a triangle in each tile whose margin it reaches. With tiles
        // of 32 and a border of 1.25, one from x = 32.5 to 40 gives floor(31.25 / 32) = 0 and
        // floor(41.25 / 32) = 1, so tile 0 gets it too.
        int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - border - layout.bmin[0]) / layout.tileWorld)));
        int x1 = std::min(layout.tilesX - 1, static_cast<int>(std::floor((hi[0] + border - layout.bmin[0]) / layout.tileWorld)));
        int z0 = std::max(0, static_cast<int>(std::floor((lo[1] - border - layout.bmin[2]) / layout.tileWorld)));
        int z1 = std::min(layout.tilesZ - 1, static_cast<int>(std::floor((hi[1] + border - layout.bmin[2]) / layout.tileWorld)));
        // Triangles are handed out in rising order, so each bucket stays sorted and a solid's
        // triangles stay next to each other, as BuildTile needs.
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) buckets[static_cast<size_t>(z * layout.tilesX + x)].push_back(t);
    }

    // Sized once before the threads start, with one slot per tile. Each worker writes only to the
    // slots it drew, so the results need no lock.
    std::vector<TileResult> tiles(buckets.size());
    for (int z = 0; z < layout.tilesZ; ++z)
        for (int x = 0; x < layout.tilesX; ++x) {
            tiles[static_cast<size_t>(z * layout.tilesX + x)].tx = x;
            tiles[static_cast<size_t>(z * layout.tilesX + x)].tz = z;
        }
    std::atomic<size_t> next{0};
    auto work = [&]() {
        std::vector<int> triScratch;
        std::vector<unsigned char> areaScratch;
        // The shared counter gives each index to exactly one worker, and a worker that finishes an
        // easy tile simply draws the next. The scratch vectors are kept from tile to tile to save
        // allocations.
        for (size_t i = next++; i < tiles.size(); i = next++)
            BuildTile(s, layout, geo, buckets[i], triScratch, areaScratch, tiles[i]);
    };
    // hardware_concurrency may return 0 when it does not know, hence the lower limit of 1. The
    // calling thread does a share of the work itself, so one thread fewer is started.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = std::min<unsigned>(threads, static_cast<unsigned>(tiles.size()));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    dtNavMeshParams params{};
    // The origin must be the corner the tile bounds were computed from, as Detour uses it to work
    // out which tile a position falls in.
    std::copy(layout.bmin, layout.bmin + 3, params.orig);
    params.tileWidth = layout.tileWorld;
    params.tileHeight = layout.tileWorld;
    params.maxTiles = 1 << layout.tileBits;
    params.maxPolys = 1 << layout.polyBits;
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        dtFreeNavMesh(mesh);
        // No tile has been handed over yet, so their data is still ours to free.
        for (auto& t : tiles) dtFree(t.data);
        Log::Error("navigation: could not set up the mesh");
        return finish();
    }
    int failed = 0, polys = 0;
    for (auto& t : tiles) {
        failed += t.isFailed ? 1 : 0;
        if (!t.data) continue;
        // Read before the hand-over, while the block is certain to exist, but added to the total
        // only if the mesh takes the tile.
        int count = reinterpret_cast<const dtMeshHeader*>(t.data)->polyCount;
        if (dtStatusFailed(mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(t.data);
            ++failed;
        } else {
            polys += count;
        }
        // By now the block belongs to the mesh or has been freed, so the slot must forget it.
        t.data = nullptr;
    }
    if (failed) Log::Warning("navigation: " + std::to_string(failed) + " tiles could not be built and are left out");
    result->_impl->mesh = mesh;
    result->_impl->polygonCount = polys;
    if (!FinishMesh(*result->_impl)) Log::Error("navigation: could not set up mesh queries");
    // cacheFile is filled in only when a cache directory was given. A failed write costs only a
    // rebuild next time, so it gives a warning and the mesh is still returned.
    if (!r.cacheFile.empty()) {
        r.isCacheWritten = SaveCache(*mesh, r.inputHash, r.cacheFile);
        if (!r.isCacheWritten) Log::Warning("navigation: could not write the cache file " + r.cacheFile);
    }
    return finish();
}

}  // namespace sb
