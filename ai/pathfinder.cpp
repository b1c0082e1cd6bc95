// Path finding: the search core, the tile map's neighbours, paths.
#include "ai/pathfinder.h"

#include <cmath>
#include <cstring>

#include "core/script_error.h"

// ---- the search core -----------------------------------------------------------

int pathelement2_compare(const PathElement* a, const PathElement* b) {
    int fa = a->g + a->h;
    int fb = b->g + b->h;
    if (fa > fb || (fa == fb && a->h > b->h)) return 1;
    if (fa == fb && a->h == b->h) return 0;
    return -1;
}

namespace {
constexpr int kChunkElements = 1024;
constexpr int kFirstHeapCapacity = 256;
// What the search arena keeps between searches at the most: enough for a
// search over a map of about 256 x 256 tiles.
constexpr size_t kKeptSearchBytes = size_t(8) << 20;
}  // namespace

Candidates::Candidates(StackAllocator_* arena, int ntiles) : arena_(arena), ntiles_(ntiles) {
    if (ntiles_ < 0) ntiles_ = 0;
    closed_ = static_cast<unsigned char*>(stack_allocator_alloc(arena_, unsigned(ntiles_) + 1));
    memset(closed_, 0, size_t(ntiles_));
}

PathElement* Candidates::push(PathElement* parent, int g, int h, int index) {
    if (chunk_used_ == chunk_size_) {
        chunk_ = static_cast<PathElement*>(
            stack_allocator_alloc(arena_, kChunkElements * unsigned(sizeof(PathElement))));
        chunk_size_ = kChunkElements;
        chunk_used_ = 0;
    }
    PathElement* e = &chunk_[chunk_used_++];
    ++elements_;
    e->parent = parent;
    e->g = g;
    e->h = h;
    e->index = index;

    if (count_ == capacity_) {
        // The old array stays in the arena until the search ends.
        int capacity = capacity_ ? capacity_ * 2 : kFirstHeapCapacity;
        auto** heap = static_cast<PathElement**>(
            stack_allocator_alloc(arena_, unsigned(capacity + 1) * unsigned(sizeof(PathElement*))));
        if (count_) memcpy(heap + 1, heap_ + 1, size_t(count_) * sizeof(PathElement*));
        heap_ = heap;
        capacity_ = capacity;
    }
    // Rise while not greater than the parent: an element equal to its
    // parent goes above it.
    int k = ++count_;
    heap_[k] = e;
    while (k > 1 && compare_at(k, k / 2) <= 0) {
        swap_at(k, k / 2);
        k /= 2;
    }
    return e;
}

PathElement* Candidates::pop() {
    if (count_ == 0) return nullptr;
    PathElement* least = heap_[1];
    heap_[1] = heap_[count_];
    --count_;
    // Sink: ties go to the child, and between two equal children to the
    // right one.
    int k = 1;
    for (;;) {
        int l = 2 * k;
        int r = l + 1;
        int m;
        if (r <= count_) {
            m = compare_at(k, l) < 0 ? k : l;
            if (compare_at(m, r) >= 0) m = r;
        } else if (l <= count_) {
            if (compare_at(k, l) < 0) break;
            m = l;
        } else {
            break;
        }
        if (m == k) break;
        swap_at(k, m);
        k = m;
    }
    return least;
}

PathElement* pathfinder_findpath2(WorldPathfinderIfc& ifc, int start, int goal, Candidates& candidates) {
    candidates.push(nullptr, 0, 0, start);
    while (PathElement* e = candidates.pop()) {
        // A tile may sit in the open set several times; the first pop wins.
        if (candidates.is_closed(e->index)) continue;
        if (e->index == goal) return e;
        candidates.close(e->index);
        ifc.candidatesFrom(candidates, e);
    }
    return nullptr;
}

void TileMapPathfinderIfc::candidatesFrom(Candidates& candidates, PathElement* e) {
    const int width = map_->width;
    const int n = map_->size();
    const int i = e->index;
    const int column = i % width;
    const int next[4] = {
        i + width,
        i - width,
        column > 0 ? i - 1 : -1,
        column < width - 1 ? i + 1 : -1,
    };
    for (int k : next) {
        if (k < 0 || k >= n) continue;
        if (!(map_->flags_at(k) & TILE_WALK)) continue;
        if (candidates.is_closed(k)) continue;
        // Every move joins two tiles side by side: a Manhattan distance of 1.
        candidates.push(e, e->g + 1, 1, k);
    }
}

// ---- paths ---------------------------------------------------------------------

Path::Path(TileMap* m, TilePosition s, TilePosition e, int* st, int n)
    : map(m), start(s), end(e), steps(st), nsteps(n) {}

Path::~Path() { delete[] steps; }

Vector_ Path::step(int i) const {
    if (i < 0 || i >= nsteps) script_error("can't index at %d, only have %d steps", i, nsteps);
    Vector_ c;
    center(&c, i);
    return c;
}

void Path::set_nsteps(int) { script_error("a Path's nsteps cannot be written"); }

PathInstance::PathInstance(Path* p) : path(p) {}

// ---- the script's path finder ----------------------------------------------------

namespace {

// The arena every search uses, kept for the next search.
struct SearchArena {
    StackAllocator_* arena = nullptr;
    ~SearchArena() {
        if (arena) stack_allocator_release(arena);
    }
    StackAllocator_* get() {
        if (!arena) arena = stack_allocator_make(64 * 1024, "pathfinder_temp_allocator");
        return arena;
    }
};
SearchArena search_arena;

// The tile index under `p`, or -1 outside the map (including NaN).
int tile_index_at(const TileMap* map, Vector_ p) {
    float column = floorf(p.x / float(map->tile_width));
    float row = floorf(p.y / float(map->tile_height));
    if (!(column >= 0.0f && column < float(map->width))) return -1;
    if (!(row >= 0.0f && row < float(map->height))) return -1;
    return int(row) * map->width + int(column);
}

}  // namespace

Path* TileMapPathfinder::findpath(TileMap* map, Vector_ from, Vector_ to) {
    if (!map) script_error("findpath needs a TileMap");
    int start = tile_index_at(map, from);
    int goal = tile_index_at(map, to);
    if (start < 0 || goal < 0) return nullptr;

    StackAllocator_* arena = search_arena.get();
    int* steps = nullptr;
    int nsteps = 0;
    {
        Candidates candidates(arena, map->size());
        TileMapPathfinderIfc ifc(map);
        if (PathElement* e = pathfinder_findpath2(ifc, start, goal, candidates)) {
            nsteps = e->g + 1;
            steps = new int[size_t(nsteps)];
            int k = 0;
            for (; e && k < nsteps; e = e->parent) steps[k++] = e->index;
        }
    }
    // A search far larger than usual gives its memory back at once rather
    // than keeping it for a next one that may never come.
    if (stack_allocator_capacity(arena) > kKeptSearchBytes)
        stack_allocator_trim(arena);
    else
        stack_allocator_freeall(arena);
    if (!steps) return nullptr;
    Path* path = new Path(map, map->tileposition(start), map->tileposition(goal), steps, nsteps);
    path->refcount = 0;
    return path;
}

ZCLASS_OWN_FACTORY(Path, Object,
                   "A route over a TileMap's tiles, from `TileMapPathfinder:findpath`: its "
                   "steps are tiles side by side, numbered from 0. Give it to a "
                   "FollowPathBrain, or read its steps. It keeps its map alive.")
    ZMADE_BY("`pathfinder:findpath(map, from, to)`")
    ZGETSET(nsteps, get_nsteps, set_nsteps,
            "How many steps the path has, at least 1. Read only: writing it is an error.")
    ZMETHOD(step,
            "(i) The centre of step `i`'s tile (from 0), in map pixels, rounded down to whole "
            "pixels. Step 0 is the tile under `findpath`'s `to` point, the last step the tile "
            "under its `from`. Errors when `i` is outside 0 to `nsteps` - 1.")
ZCLASS_END

Object* Path::CreateInstance(Object*) { script_error("a Path is made by TileMapPathfinder.findpath"); }

ZCLASS(PathInstance, Object,
       "One follower's place along a Path, kept inside a FollowPathBrain. Scripts never get "
       "one, and it has nothing to read.")
ZCLASS_END

ZCLASS(TileMapPathfinder, Object,
       "Finds shortest routes across a TileMap: `game:create_object(\"TileMapPathfinder\")`, "
       "then `findpath`.")
    ZMETHOD(findpath,
            "(map, from, to) -> Path? The shortest route between the tiles under two points "
            "(map pixels), moving up, down, left or right onto tiles with the walk bit (4); "
            "the first tile need not have it. Nil when no route exists or a point is off the "
            "map. The steps run backwards, from `to` to `from`, and a FollowPathBrain walks "
            "them from step 0: pass its destination as `from` and its own position as `to`. "
            "Errors when `map` is nil.")
ZCLASS_END
