// Scripted components and engine-held coroutines: the first step's two
// resumes, frame_skip, self-deletion, the notice for an empty component,
// coroutine failures, and the world's render-time coroutines.
#include <gtest/gtest.h>

#include "world/scripted.h"
#include "support/game_test.h"

namespace {

using ScriptedTest = GameTest;

TEST_F(ScriptedTest, FrameSkipStepsTheUpdateCoroutineOnEveryNthUpdate) {
    start(
        "seen = {}\n"
        "function game_init()\n"
        "  c = stage:add_component('CScripted', {frame_skip = 3,\n"
        "    update_thread = coroutine.create(function(go, comp)\n"
        "      assert(go == stage and comp == c)\n"
        "      while true do seen[#seen + 1] = comp:current_frame() coroutine.yield() end\n"
        "    end)})\n"
        "end\n");
    // At 5 ms per step, 35 ms gives seven update steps.
    frame(35);  // seven update steps
    // init: two resumes at frame 0; then updates 0, 3 and 6, each counted
    // before its step.
    EXPECT_EQ(number("#seen"), 5);
    // current_frame is counted before each stepped update reads it, so updates 0, 3 and 6 record
    // 1, 4 and 7 after the two zeros from init.
    ok("assert(table.concat(seen, ',') == '0,0,1,4,7', table.concat(seen, ','))");
}

TEST_F(ScriptedTest, FrameSkipBelowOneIsStoredAsOne) {
    start();
    // Any value below 1 is stored as 1, while 4 is kept.
    ok("c = stage:add_component('CScripted')\n"
       "c:frame_skip(0) assert(c:frame_skip() == 1)\n"
       "c:frame_skip(-5) assert(c:frame_skip() == 1)\n"
       "c:frame_skip(4) assert(c:frame_skip() == 4)\n"
       "c:update_thread(coroutine.create(function() while true do coroutine.yield() end end))\n");
    CScripted* c = static_cast<CScripted*>(first_world()->stage->find_component(&CScripted::Type, nullptr));
    ASSERT_NE(c, nullptr);
    // This write bypasses the setter, so the update path must treat a skip of 0 as 1 itself.
    c->frame_skip = 0;  // engine code writing the field directly
    frame(10);
    // frame(10) runs two 5 ms steps, and both are counted, so a skip of 0 acts as 1.
    EXPECT_EQ(c->current_frame, 2);
}

TEST_F(ScriptedTest, CoroutinesEndAndTheComponentDeletesItself) {
    start(
        "resumes = 0\n"
        "function game_init()\n"
        "  stage:add_component('CScripted', {update_thread = coroutine.create(function()\n"
        "    resumes = resumes + 1 coroutine.yield() resumes = resumes + 1 end)})\n"
        "  stage:add_component('CScripted', {message_thread = coroutine.create(function()\n"
        "    once = (once or 0) + 1 end)})\n"
        "end\n");
    frame(5);
    // Yield once then return: finished within its first step.
    EXPECT_EQ(number("resumes"), 2);
    EXPECT_EQ(number("once"), 1) << "a coroutine that never yields is resumed once";
    // The component whose coroutines ended is already marked for deletion, so delete_me() reads 1.
    EXPECT_EQ(number("stage:find_component('CScripted', nil):delete_me()"), 1);
    frame(5);
    // One more step removes the component, and its ended coroutines are not resumed again.
    EXPECT_EQ(first_world()->stage->find_component(&CScripted::Type, nullptr), nullptr);
    EXPECT_EQ(number("resumes"), 2);
    EXPECT_EQ(number("once"), 1);
}

TEST_F(ScriptedTest, EmptyScriptedComponentPrintsItsNoticeOnceAndGoesInTheSameStep) {
    start("function game_init() stage:add_component('CScripted') end\n");
    testing::internal::CaptureStdout();
    frame(5);
    frame(5);
    std::string out = testing::internal::GetCapturedStdout();
    // Both frames are captured, yet the notice appears exactly once and the component is gone
    // afterwards.
    EXPECT_EQ(out, "CScripted initialized with no attached script\n");
    EXPECT_EQ(first_world()->stage->find_component(&CScripted::Type, nullptr), nullptr);
}

TEST_F(ScriptedTest, LuaThreadPropertiesTakeOnlyCoroutines) {
    start();
    ok("c = stage:add_component('CScripted')\n"
       "co = coroutine.create(function() end)\n"
       "c:update_thread(co)\n"
       "assert(c:update_thread() == co and c:message_thread() == nil)\n");
    FrameScope f;
    // Failed writes raise errors and leave the stored coroutine in place, as the next check
    // confirms.
    EXPECT_NE(run("c:update_thread(5)").find("coroutine expected, got number"), std::string::npos);
    EXPECT_NE(run("c:update_thread(nil)").find("coroutine expected, got nil"), std::string::npos);
    EXPECT_EQ(run("assert(c:update_thread() == co)"), "");
}

TEST_F(ScriptedTest, ACoroutineMayReplaceItselfAndTheNewOneRunsNextStep) {
    start(
        "log = ''\n"
        "function game_init()\n"
        "  c = stage:add_component('CScripted', {update_thread = coroutine.create(function(go, comp)\n"
        "    log = log .. 'old '\n"
        "    comp:update_thread(coroutine.create(function(go2, comp2)\n"
        "      while true do log = log .. 'new ' coroutine.yield() end end))\n"
        "    collectgarbage()\n"
        "    log = log .. 'still '\n"
        "  end)})\n"
        "end\n");
    frame(5);
    // The first step's resumes go to the old coroutine, which finishes after installing its
    // replacement and surviving a collection, and then twice to the new one.
    EXPECT_EQ(global("log"), "old still new new ");
    frame(5);
    EXPECT_EQ(global("log"), "old still new new new ");
}

TEST_F(ScriptedTest, WorldCoroutinesGetNilArgumentsAndRunAroundTheRenderPass) {
    start(
        "log = ''\n"
        "function game_init()\n"
        "  world:pre_render(coroutine.create(function(go, comp)\n"
        "    log = log .. tostring(go) .. tostring(comp)\n"
        "    while true do log = log .. ' pre' coroutine.yield() end end))\n"
        "  world:post_render(coroutine.create(function()\n"
        "    while true do log = log .. ' post' coroutine.yield() end end))\n"
        "end\n");
    frame(16);
    // The first frame resumes each world coroutine twice; go and comp both arrive as nil.
    EXPECT_EQ(global("log"), "nilnil pre pre post post");
    frame(0);
    // A zero-length frame still renders, adding one pre and one post.
    EXPECT_EQ(global("log"), "nilnil pre pre post post pre post");
}

TEST_F(ScriptedTest, AFailingCoroutineStopsTheProgramWithItsTraceback) {
    start(
        "function helper() error('coroutine went wrong') end\n"
        "function game_init()\n"
        "  stage:add_component('CScripted', {update_thread = coroutine.create(function()\n"
        "    coroutine.yield() coroutine.yield() coroutine.yield() helper() end)})\n"
        "end\n");
    // The first step's three resumes use up the three yields, so the next resume calls helper.
    frame(5);
    // The exit output must carry the error text and a traceback that names helper.
    EXPECT_EXIT(frame(5), ::testing::ExitedWithCode(1),
                "lua thread failed: resources/init.lua:1: coroutine went wrong\n"
                "stack traceback:\n.*resources/init.lua:1: in function 'helper'");
}

}  // namespace
