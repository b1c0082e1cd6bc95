// Ref<T>: one counted reference per Ref, the new object referenced before
// the old one is released, adopt and detach moving a count without
// touching it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/ref.h"

namespace {

// Records its own deletion; `next` and `back` make chains.
struct Node : Object {
    static std::vector<const Node*> deleted;
    Ref<Node> next;
    Ref<Node>* back = nullptr;  // a Ref this node reads when it goes
    ~Node() override {
        if (back) last_seen = back->get();
        deleted.push_back(this);
    }
    static const Node* last_seen;
};
std::vector<const Node*> Node::deleted;
const Node* Node::last_seen = nullptr;

struct Derived : Node {};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override {
        Node::deleted.clear();
        Node::last_seen = nullptr;
    }
};

TEST_F(RefTest, HoldsOneReferenceAndGivesItBack) {
    Node* n = new Node();  // count 1: this test's
    {
        Ref<Node> a(n);
        EXPECT_EQ(n->refcount, 2);
        Ref<Node> b = a;
        EXPECT_EQ(n->refcount, 3);
        Ref<Node> c = std::move(b);
        EXPECT_EQ(n->refcount, 3);
        EXPECT_FALSE(b);
        EXPECT_TRUE(c);
        EXPECT_EQ(c.get(), n);
        EXPECT_EQ(c, n);
        EXPECT_EQ(&*c, n);
        EXPECT_EQ(c->refcount, 3);
    }
    EXPECT_EQ(n->refcount, 1);
    EXPECT_TRUE(Node::deleted.empty());
    n->release();
    EXPECT_EQ(Node::deleted.size(), 1u);
}

TEST_F(RefTest, AdoptTakesOverTheCountAndDetachHandsItBack) {
    Node* n = new Node();
    Ref<Node> a = Ref<Node>::adopt(n);
    EXPECT_EQ(n->refcount, 1);
    Node* back = a.detach();
    EXPECT_EQ(back, n);
    EXPECT_FALSE(a);
    EXPECT_EQ(n->refcount, 1);
    { Ref<Node> again = Ref<Node>::adopt(back); }
    EXPECT_EQ(Node::deleted.size(), 1u);
}

TEST_F(RefTest, StoringTheHeldObjectAgainKeepsIt) {
    Ref<Node> a = Ref<Node>::adopt(new Node());  // a holds the only reference
    Node* n = a.get();
    a.reset(n);
    Ref<Node>& same = a;
    a = same;
    a = std::move(same);
    EXPECT_EQ(a.get(), n);
    EXPECT_EQ(n->refcount, 1);
    EXPECT_TRUE(Node::deleted.empty());
    a = nullptr;
    EXPECT_EQ(Node::deleted.size(), 1u);
}

// head -> first -> second, where only first holds second: moving head on to
// second must not free second on the way.
TEST_F(RefTest, AChainThatFreesItselfKeepsTheNewObject) {
    Ref<Node> head = Ref<Node>::adopt(new Node());
    head->next = Ref<Node>::adopt(new Node());
    Node* first = head.get();
    Node* second = head->next.get();
    head = head->next;  // releases first, whose Ref to second goes with it
    ASSERT_EQ(Node::deleted.size(), 1u);
    EXPECT_EQ(Node::deleted[0], first);
    EXPECT_EQ(head.get(), second);
    EXPECT_EQ(second->refcount, 1);
    head.reset(head->next.get());  // null: second goes
    EXPECT_EQ(Node::deleted.size(), 2u);
    EXPECT_FALSE(head);
}

// The object released by a store sees the Ref holding its new value.
TEST_F(RefTest, TheReleasedObjectSeesTheNewValue) {
    Ref<Node> slot = Ref<Node>::adopt(new Node());
    slot->back = &slot;
    Node* next = new Node();
    slot.reset(next);
    EXPECT_EQ(Node::last_seen, next);
    next->back = &slot;
    next->release();  // slot's reference is the last
    slot = nullptr;
    EXPECT_EQ(Node::last_seen, nullptr);
    EXPECT_EQ(Node::deleted.size(), 2u);
}

TEST_F(RefTest, ConvertsFromADerivedClass) {
    Ref<Derived> d = Ref<Derived>::adopt(new Derived());
    Ref<Node> n = d;
    EXPECT_EQ(d->refcount, 2);
    Ref<Node> m = std::move(d);
    EXPECT_EQ(m->refcount, 2);
    EXPECT_FALSE(d);
    EXPECT_EQ(m, n);
    EXPECT_NE(m, nullptr);
    EXPECT_TRUE(d == nullptr);
}

}  // namespace
