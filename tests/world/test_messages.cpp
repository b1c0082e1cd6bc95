// Messages: posting, delivery rounds within one update step, the message
// table, forwarding, senders that go away, and messages posted after a
// frame's last update step surviving the recycling of the frame arena.
#include <gtest/gtest.h>

#include <cstring>

#include "test_parts.h"
#include "support/game_test.h"

namespace {

class MessageTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        TestPart::journal.clear();
    }
    // Runs a snippet and then one update, in the same frame (as a binding
    // function or a coroutine would).
    void frame_after(const std::string& code, long ms = 5) {
        FrameScope f;
        ASSERT_EQ(run(code), "") << code;
        g->update(ms);
    }
    std::string log() { return global("log"); }
};

// A receiver whose message coroutine appends what has_message finds.
const char kReceiver[] =
    "log = ''\n"
    "function receiver()\n"
    "  local r = world:create_go()\n"
    "  r:add_component('CScripted', {message_thread = coroutine.create(function(go)\n"
    "    while true do\n"
    "      coroutine.yield()\n"
    "      local line = ''\n"
    "      for kind = 1, 3 do\n"
    "        for _, m in ipairs(go:has_message(kind) or {}) do\n"
    "          line = line .. kind .. ':' .. m.content .. (m.source and '' or '(nil)') .. ' '\n"
    "        end\n"
    "      end\n"
    "      if line ~= '' then log = log .. line .. '| ' end\n"
    "    end\n"
    "  end)})\n"
    "  return r\n"
    "end\n"
    "function game_init() r = receiver() s = world:create_go() end\n";

TEST_F(MessageTest, DeliveryGivesEachKindInPostingOrder) {
    start(kReceiver);
    frame(5);  // initialises the receiver's component
    frame_after(
        "r:send_message(s:create_message(1, 'a'))\n"
        "r:send_message(s:create_message(2, 'b'))\n"
        "r:send_message(s:create_message(1, 'c'))\n"
        "r:send_message(r:create_message(3, 42))\n");
    EXPECT_EQ(log(), "1:a 1:c 2:b 3:42 | ");
    frame(5);
    EXPECT_EQ(log(), "1:a 1:c 2:b 3:42 | ") << "nothing is delivered twice";

    FrameScope f;
    EXPECT_EQ(run("m = s:create_message(7)\n"
                  "assert(m.content == '' and m.source == s and type(m.message) == 'userdata')\n"
                  "assert(s:has_message(7) == nil, 'outside delivery nothing is seen')"),
              "");
    EXPECT_NE(run("r:send_message(5)").find("expected message, got non-message-table"), std::string::npos);
    EXPECT_NE(run("r:send_message({content = 'x'})").find("`message' field of message-table was not set"),
              std::string::npos);
}

TEST_F(MessageTest, AHandlerPostingToItsOwnObjectIsServedInTheSameStep) {
    start(
        "log = ''\n"
        "function game_init()\n"
        "  r = world:create_go()\n"
        "  r:add_component('CScripted', {message_thread = coroutine.create(function(go)\n"
        "    while true do\n"
        "      coroutine.yield()\n"
        "      if go:has_message(1) then go:send_message(go:create_message(2, 'again')) end\n"
        "      local two = go:has_message(2)\n"
        "      if two then log = log .. two[1].content .. string.format('@%.4f', world:dt()) end\n"
        "    end\n"
        "  end)})\n"
        "end\n");
    frame(5);
    frame_after("r:send_message(r:create_message(1, 'x'))", 5);
    EXPECT_EQ(log(), "again@0.0050");
}

TEST_F(MessageTest, ForwardingDuringDeliveryPostsACopyAndKeepsTheListIntact) {
    start(kReceiver);
    frame(5);
    // f forwards every message it gets to r; a second component of f reads
    // its messages after the forward.
    ok("f = world:create_go()\n"
       "f:add_component('CScripted', {message_thread = coroutine.create(function(go)\n"
       "  while true do coroutine.yield()\n"
       "    for _, m in ipairs(go:has_message(1) or {}) do r:send_message(m) end\n"
       "  end end)})\n"
       "seen = ''\n"
       "f:add_component('CScripted', {message_thread = coroutine.create(function(go)\n"
       "  while true do coroutine.yield()\n"
       "    for _, m in ipairs(go:has_message(1) or {}) do seen = seen .. m.content end\n"
       "  end end)})\n");
    frame(5);
    frame_after("f:send_message(s:create_message(1, 'p')) f:send_message(s:create_message(1, 'q'))");
    EXPECT_EQ(global("seen"), "pq");
    EXPECT_EQ(log(), "1:p 1:q | ");
}

TEST_F(MessageTest, MessagesOfADeletedSenderLoseTheirSource) {
    start(kReceiver);
    frame(5);
    // The post happens after the last step, so the sender is deleted in the
    // next step's game-object pass, before the delivery.
    ok("world:post_render(coroutine.create(function()\n"
       "  local x = world:create_go()\n"
       "  coroutine.yield()\n"
       "  r:send_message(x:create_message(1, 'bye'))\n"
       "  x:delete_me(1)\n"
       "  x = nil\n"
       "  collectgarbage()\n"
       "end))\n");
    frame(5);
    frame(5);
    EXPECT_EQ(log(), "1:bye(nil) | ");
}

// A message posted by a render-time coroutine waits for the next frame; the
// next frame's arena has been recycled and overwritten by then.
TEST_F(MessageTest, MessagesPostedAfterTheLastStepSurviveTheFrameArena) {
    start(kReceiver);
    frame(5);
    ok("world:post_render(coroutine.create(function()\n"
       "  coroutine.yield()\n"
       "  r:send_message(s:create_message(2, 'late post'))\n"
       "end))\n");
    frame(16);
    EXPECT_EQ(log(), "");
    {
        FrameScope f;
        void* scribble = ZINDER->renderer->alloc(64 * 1024);
        memset(scribble, 0xAB, 64 * 1024);
        g->update(5);
    }
    EXPECT_EQ(log(), "2:late post | ");
}

TEST_F(MessageTest, MessagesPostedByGameInitArriveInTheFirstFrame) {
    std::string init = kReceiver;
    init +=
        "local base_init = game_init\n"
        "function game_init() base_init() r:send_message(s:create_message(3, 'hello')) end\n";
    start(init);
    {
        FrameScope f;
        void* scribble = ZINDER->renderer->alloc(64 * 1024);
        memset(scribble, 0xAB, 64 * 1024);
        g->update(5);
    }
    EXPECT_EQ(log(), "3:hello | ");
}

TEST_F(MessageTest, EngineComponentsExchangeMessages) {
    start();
    World* w = first_world();
    GO* a = w->create_go();
    GO* b = w->create_go();
    TestPart* pa = new TestPart(a, PRIORITY_NORMAL, "A");
    new TestPart(b, PRIORITY_NORMAL, "B");
    pa->post_kind = 4;
    pa->post_to = b;
    frame(5);
    EXPECT_EQ(TestPart::journal, (std::vector<std::string>{"init B", "init A", "update B", "update A",
                                                           "messages B", "render B", "render A"}));
    EXPECT_TRUE(w->messaging.is_empty());
    EXPECT_TRUE(b->messages.is_empty());
}

TEST(MessageRecords, DeletingAMessageStopsTheProgram) {
    EXPECT_EXIT(
        {
            alignas(8) char block[64];
            Message* m = message_init(block, nullptr, 1, "x", 1);
            delete m;
        },
        ::testing::ExitedWithCode(1), "no need to delete messages");
}

}  // namespace
