// SlotArray: the world's game objects and components in visiting order, as
// one contiguous array of pointers per sequence.
//
// Every update step visits every game object and every component. The
// objects are scattered over the heap; walking them through links in the
// objects themselves makes each visit wait for the memory holding the
// next. Reading the order from an array instead lets a pass fetch the
// objects several places ahead of the one it visits, so the waits overlap.
//
// Invariants: each stored object knows its own index (the member `Slot`,
// -1 when stored nowhere). Removing an object leaves a null hole, so the
// order and every index stay valid while a pass runs, even when a visit
// removes objects or appends new ones; `compact` squeezes the holes out
// between passes, keeping the order and renumbering what it moves.
#pragma once

#include <cstddef>
#include <vector>

// A hint that `p` will be read soon; no effect on the program's meaning.
inline void prefetch_object(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

template <class T, int T::*Slot>
class SlotArray {
public:
    // Slots, holes included.
    size_t size() const { return items_.size(); }
    // The object at slot `i`, or null for a hole.
    T* at(size_t i) const { return items_[i]; }
    // Objects stored, holes excluded.
    size_t count() const { return items_.size() - holes_; }
    bool empty() const { return count() == 0; }

    void append(T* t) {
        t->*Slot = static_cast<int>(items_.size());
        items_.push_back(t);
    }

    void remove(T* t) {
        items_[static_cast<size_t>(t->*Slot)] = nullptr;
        t->*Slot = -1;
        ++holes_;
    }

    // Squeezes out the holes; only between passes.
    void compact() {
        if (holes_ == 0) return;
        size_t kept = 0;
        for (T* t : items_) {
            if (!t) continue;
            t->*Slot = static_cast<int>(kept);
            items_[kept++] = t;
        }
        items_.resize(kept);
        holes_ = 0;
    }

private:
    std::vector<T*> items_;
    size_t holes_ = 0;
};
