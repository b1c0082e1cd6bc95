// Path finding over tile maps: the shortest 4-connected route between the
// tiles under two points, moving only onto tiles whose spec has the walk
// bit. The result is a Path of tile indices; a PathInstance records one
// follower's progress along it (Steering::followpath moves it on).
//
// The search core (pathfinder_findpath2) is written against an abstract
// neighbour generator, WorldPathfinderIfc; TileMapPathfinderIfc is the tile
// map's. The core pops the least element of its open set by f = g + h and
// then h, never re-opens a closed tile, and recognises the goal when it is
// popped. With every move costing 1 and no estimate toward the goal, tiles
// are expanded in order of their step count (breadth first), and the heap's
// tie rules with the neighbour order decide between equally short routes.
//
// Horizontal moves stop at the map's edges: from column 0 there is no move
// to index - 1 and from the last column none to index + 1, since a route
// that left one row at its edge and came back in at the other edge of the
// next row is not a route anything could follow.
//
// Memory: a search takes everything from one arena that is kept between
// searches and cleared after each, so once it has grown to the largest
// search it has served, searching allocates nothing on the heap. The arena
// grows as a search needs (each tile is closed once and pushes at most four
// elements, so the need is bounded by the map's size); a search never runs
// out of memory halfway. A search that grew the arena past 8 MiB gives it
// back when it ends, so a huge map costs its memory only while searched.
#pragma once

#include "level/tiles.h"
#include "core/memlib.h"
#include "core/ref.h"
#include "core/vector.h"
#include "script/ooc.h"

// One search record. Records never move while a search runs, so parent
// links and open-set entries stay valid.
struct PathElement {
    PathElement* parent;  // null for the start
    int g;                // steps from the start
    int h;                // the element's estimate
    int index;            // tile index
};

// 1 when a orders after b (greater f = g + h, or equal f and greater h),
// 0 when both f and h are equal, -1 otherwise.
int pathelement2_compare(const PathElement* a, const PathElement* b);

// The working set of one search: the element store, the open set (a binary
// min-heap under pathelement2_compare) and the closed set (one byte per
// tile index, 0 open, 1 closed), all in `arena`.
class Candidates {
public:
    // For tile indices 0 ... ntiles - 1.
    Candidates(StackAllocator_* arena, int ntiles);

    // Store a new element and push it onto the open set.
    PathElement* push(PathElement* parent, int g, int h, int index);
    // The least element of the open set, removed from it; null when empty.
    PathElement* pop();
    bool empty() const { return count_ == 0; }
    // Indices outside 0 ... ntiles - 1 read as closed and cannot be closed.
    bool is_closed(int index) const { return index < 0 || index >= ntiles_ || closed_[index] != 0; }
    void close(int index) {
        if (index >= 0 && index < ntiles_) closed_[index] = 1;
    }
    int elements() const { return elements_; }

private:
    // Heap positions are 1-based: the children of k are 2k and 2k + 1.
    int compare_at(int a, int b) const { return pathelement2_compare(heap_[a], heap_[b]); }
    void swap_at(int a, int b) {
        PathElement* t = heap_[a];
        heap_[a] = heap_[b];
        heap_[b] = t;
    }

    StackAllocator_* arena_;
    unsigned char* closed_;
    int ntiles_;
    PathElement* chunk_ = nullptr;  // elements are stored in chunks that never move
    int chunk_used_ = 0;
    int chunk_size_ = 0;
    int elements_ = 0;
    PathElement** heap_ = nullptr;  // heap_[1 ... count_]
    int count_ = 0;
    int capacity_ = 0;
};

class WorldPathfinderIfc {
public:
    virtual ~WorldPathfinderIfc() = default;
    // Push the admissible neighbours of `e` onto the open set.
    virtual void candidatesFrom(Candidates& candidates, PathElement* e) = 0;
};

// Neighbours on a tile map: up (index + width), down (index - width), left
// (index - 1) and right (index + 1), in that order, each only when it lies
// in the map, its spec has the walk bit and it is not closed.
class TileMapPathfinderIfc : public WorldPathfinderIfc {
public:
    explicit TileMapPathfinderIfc(const TileMap* map) : map_(map) {}
    void candidatesFrom(Candidates& candidates, PathElement* e) override;

private:
    const TileMap* map_;
};

// The goal's element, or null when no route reaches it. `start` and `goal`
// are tile indices that the candidates cover.
PathElement* pathfinder_findpath2(WorldPathfinderIfc& ifc, int start, int goal, Candidates& candidates);

// A route's tile indices, backwards through the search: steps[0] is the
// tile of the search's second point (its goal) and steps[nsteps - 1] the
// tile of its first point. Holds a reference to its map.
class Path : public Object {
    ZREFLECTED
    Ref<TileMap> map;
    TilePosition start;
    TilePosition end;
    int* steps;  // owned
    int nsteps;

    // Only the path finder builds paths.
    using Owner = NoOwner;

    // Takes over `steps` (allocated with new[]) and references `map`.
    Path(TileMap* map, TilePosition start, TilePosition end, int* steps, int nsteps);
    ~Path() override;

    // The tile centre of steps[i]; a script error for i outside
    // 0 ... nsteps - 1.
    Vector_ step(int i) const;
    void center(Vector_* out, int i) const { map->tilecenter(out, steps[i]); }
    int get_nsteps() const { return nsteps; }
    // nsteps describes the steps array: scripts may not write it.
    void set_nsteps(int);
};

// One follower's progress along a path: `current` is the step being
// approached, `direction` what reaching it adds. Holds a reference to its
// path.
class PathInstance : public Object {
    ZREFLECTED
    Ref<Path> path;
    int direction = 1;
    int current = 0;

    using Owner = Path;

    explicit PathInstance(Path* path);
};

// Scripts: findpath(map, from, to) returns a new Path, or nil when no route
// exists or either point lies outside the map.
class TileMapPathfinder : public Object {
    ZREFLECTED
    TileMapPathfinder() = default;

    // The new path has reference count 0 (the caller's reference takes it).
    Path* findpath(TileMap* map, Vector_ from, Vector_ to);
};
