// SimpleDLL: link order in both directions, head/tail fix-ups at the ends,
// counts, and the list never touching a removed node's own links.
#include <gtest/gtest.h>

#include <vector>

#include "core/listlib.h"

namespace {

// Walks the list both ways, checks the links agree, and returns the order.
std::vector<DLLNode_*> walk(const SimpleDLL& list) {
    std::vector<DLLNode_*> forward;
    const DLLNode_* prev = nullptr;
    for (DLLNode_* n = list.head; n; n = n->next) {
        EXPECT_EQ(n->prev, prev);
        forward.push_back(n);
        prev = n;
    }
    EXPECT_EQ(list.tail, prev);
    EXPECT_EQ(list.count(), int(forward.size()));
    EXPECT_EQ(list.is_empty(), forward.empty());
    return forward;
}

struct ListTest : ::testing::Test {
    SimpleDLL list;
    DLLNode_ n[5];
};

}  // namespace

TEST_F(ListTest, HeadAndTailInsertion) {
    list.add_tail_node(&n[1]);  // empty list: same as add_head_node
    list.add_head_node(&n[0]);
    list.add_tail_node(&n[2]);
    EXPECT_EQ(walk(list), (std::vector<DLLNode_*>{&n[0], &n[1], &n[2]}));
}

TEST_F(ListTest, InsertBeforeAndAfterFixEnds) {
    list.add_head_node(&n[2]);
    list.insert_before(&n[2], &n[0]);  // new head
    list.insert_after(&n[2], &n[4]);   // new tail
    list.insert_after(&n[0], &n[1]);   // middle
    list.insert_before(&n[4], &n[3]);  // middle
    EXPECT_EQ(walk(list), (std::vector<DLLNode_*>{&n[0], &n[1], &n[2], &n[3], &n[4]}));
}

TEST_F(ListTest, RemoveFromEveryPosition) {
    for (DLLNode_& node : n) list.add_tail_node(&node);
    list.remove_node(&n[2]);  // middle
    list.remove_node(&n[0]);  // head
    list.remove_node(&n[4]);  // tail
    EXPECT_EQ(walk(list), (std::vector<DLLNode_*>{&n[1], &n[3]}));
    // The removed node keeps its old links; the list does not own it.
    EXPECT_EQ(n[2].prev, &n[1]);
    EXPECT_EQ(n[2].next, &n[3]);
    EXPECT_FALSE(list.contains_node(&n[2]));
    EXPECT_TRUE(list.contains_node(&n[3]));
    list.remove_node(&n[1]);
    list.remove_node(&n[3]);
    EXPECT_EQ(walk(list), std::vector<DLLNode_*>{});
}

TEST_F(ListTest, HeadInTailOutIsFirstInFirstOut) {
    for (DLLNode_& node : n) list.add_head_node(&node);
    for (DLLNode_& node : n) EXPECT_EQ(list.remove_tail_node(), &node);
    EXPECT_EQ(list.remove_tail_node(), nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.is_empty());
}

TEST_F(ListTest, ZeroForgetsNodesWithoutTouchingThem) {
    list.add_tail_node(&n[0]);
    list.add_tail_node(&n[1]);
    list.zero();
    EXPECT_EQ(walk(list), std::vector<DLLNode_*>{});
    EXPECT_EQ(n[0].next, &n[1]);
    list.add_tail_node(&n[3]);
    EXPECT_EQ(walk(list), std::vector<DLLNode_*>{&n[3]});
}
