// Intrusive list links for the engine's polymorphic objects. A SimpleDLL
// links DLLNode_s; a class with a table of virtual operations cannot put a
// node first and cast the node back to the object, so each link carries
// its owner: the node comes first in the standard-layout Link_, and a node
// pointer taken from a list is converted back to its Link_ and read.
#pragma once

#include "core/listlib.h"

template <class T>
struct Link_ {
    DLLNode_ node;  // first: a node pointer is the link pointer
    T* owner = nullptr;

    static T* of(DLLNode_* n) { return reinterpret_cast<Link_*>(n)->owner; }
};

// The first owner of a list, or null.
template <class T>
T* list_first(const SimpleDLL& list) {
    return list.head ? Link_<T>::of(list.head) : nullptr;
}
