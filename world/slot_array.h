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
//
// Each slot also carries a one-byte tag beside the pointer, which a pass
// can read without touching the object (the component table marks the
// components its update pass may skip).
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

    void append(T* t, unsigned char tag = 0) {
        t->*Slot = static_cast<int>(items_.size());
        items_.push_back(t);
        tags_.push_back(tag);
    }

    void remove(T* t) {
        items_[static_cast<size_t>(t->*Slot)] = nullptr;
        tags_[static_cast<size_t>(t->*Slot)] = 0;
        t->*Slot = -1;
        ++holes_;
    }

    // The tag of slot `i` (0 for a hole), and of a stored object's slot.
    unsigned char tag(size_t i) const { return tags_[i]; }
    void set_tag(size_t i, unsigned char tag) { tags_[i] = tag; }

    // Squeezes out the holes; only between passes.
    void compact() {
        if (holes_ == 0) return;
        size_t kept = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            T* t = items_[i];
            if (!t) continue;
            t->*Slot = static_cast<int>(kept);
            tags_[kept] = tags_[i];
            items_[kept++] = t;
        }
        items_.resize(kept);
        tags_.resize(kept);
        holes_ = 0;
    }

private:
    std::vector<T*> items_;
    std::vector<unsigned char> tags_;  // one per slot
    size_t holes_ = 0;
};
