// Intrusive doubly linked list. Records embed a DLLNode_ (usually first, so a
// node pointer is the record pointer); the list never owns its nodes.
// Invariant: head == nullptr <=> count == 0; head->prev and tail->next are null.
#pragma once

struct DLLNode_ {
    DLLNode_* next = nullptr;
    DLLNode_* prev = nullptr;
};

class SimpleDLL {
public:
    DLLNode_* head = nullptr;
    DLLNode_* tail = nullptr;
    int count_ = 0;

    SimpleDLL() = default;
    void zero();                         // forget every node (nodes untouched)
    void add_head_node(DLLNode_* node);  // insert before the head
    void add_tail_node(DLLNode_* node);  // insert after the tail
    void insert_before(DLLNode_* at, DLLNode_* node);
    void insert_after(DLLNode_* at, DLLNode_* node);
    void remove_node(DLLNode_* node);  // unlink; node's own links left as they were
    DLLNode_* remove_tail_node();      // unlink and return the tail, or null
    bool contains_node(const DLLNode_* node) const;
    int count() const { return count_; }
    bool is_empty() const { return head == nullptr; }
};
