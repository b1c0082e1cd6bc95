// SimpleDLL: every insertion increments the count, every removal decrements it.
#include "core/listlib.h"

// Only the list's own fields are reset; the nodes keep links into the old chain, so each must go
// through an add or insert before it is used again.
void SimpleDLL::zero() {
    head = tail = nullptr;
    count_ = 0;
}

void SimpleDLL::add_head_node(DLLNode_* node) {
    node->prev = nullptr;
    node->next = head;
    if (head)
        head->prev = node;
    else
        tail = node;
    head = node;
    ++count_;
}

// An empty list takes the head path, which sets both ends and counts the node; the early return
// keeps it from being counted twice.
void SimpleDLL::add_tail_node(DLLNode_* node) {
    if (!tail) {
        add_head_node(node);
        return;
    }
    node->next = nullptr;
    node->prev = tail;
    tail->next = node;
    tail = node;
    ++count_;
}

// The at node must already be in this list; when it is the head, its prev is null and the new node
// becomes the head.
void SimpleDLL::insert_before(DLLNode_* at, DLLNode_* node) {
    node->next = at;
    node->prev = at->prev;
    if (at->prev)
        at->prev->next = node;
    else
        head = node;
    at->prev = node;
    ++count_;
}

void SimpleDLL::insert_after(DLLNode_* at, DLLNode_* node) {
    node->prev = at;
    node->next = at->next;
    if (at->next)
        at->next->prev = node;
    else
        tail = node;
    at->next = node;
    ++count_;
}

void SimpleDLL::remove_node(DLLNode_* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    --count_;
}

DLLNode_* SimpleDLL::remove_tail_node() {
    DLLNode_* node = tail;
    if (node) remove_node(node);
    return node;
}

// A linear walk from the head, up to count steps.
bool SimpleDLL::contains_node(const DLLNode_* node) const {
    for (const DLLNode_* n = head; n; n = n->next)
        if (n == node) return true;
    return false;
}
