// The script reference is whole and in step: every registered class, member
// and name-table entry has its description and a type the reference can
// name, docs/api.md is what the engine prints, and the editor definitions
// are valid Lua naming every member.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/typeinfo.h"
#include "lua.hpp"
#include "script/reference.h"
#include "support/source_tree.h"

// Each gap goes on its own line of one string, so a failure lists every missing description at
// once; no gaps leaves the string empty.
TEST(ScriptReference, EveryRegisteredNameHasItsDescription) {
    std::string all;
    for (const std::string& gap : zs::reference_gaps()) all += gap + "\n";
    EXPECT_EQ(all, "") << "write the missing lines beside the registrations";
}

TEST(ScriptReference, TheCheckedInCopyIsWhatTheEnginePrints) {
    std::ifstream in(source_root() / "docs" / "api.md");
    ASSERT_TRUE(in) << "docs/api.md is missing";
    std::stringstream text;
    text << in.rdbuf();
    const std::string checked_in = text.str();
    const std::string printed = zs::reference_markdown();
    if (checked_in == printed) return;
    // Point at the first line that differs.
    std::istringstream a(checked_in), b(printed);
    std::string la, lb;
    int line = 0;
    // Reads both texts a line at a time in step and stops at the first pair that differs or where
    // one text runs out before the other, so `line`, counted from 1, names the first disagreement.
    while (true) {
        ++line;
        // getline returns the stream, and its state converted to bool says whether a line was
        // read.
        bool more_a = static_cast<bool>(std::getline(a, la));
        bool more_b = static_cast<bool>(std::getline(b, lb));
        if (la != lb || more_a != more_b) break;
    }
    ADD_FAILURE() << "docs/api.md is out of date: run `build/release/zinder --api > docs/api.md`\n"
                  << "line " << line << "\n  docs/api.md: " << la << "\n  the engine:  " << lb;
}

// Each definition file is only compiled, not run, by luaL_loadbuffer in a fresh state of its own,
// then all texts are joined into `api` for the searches below.
TEST(ScriptReference, EditorDefinitionsAreLuaAndNameEveryMember) {
    std::string api;
    for (const zs::DefinitionFile& f : zs::lua_definitions()) {
        lua_State* L = luaL_newstate();
        int status = luaL_loadbuffer(L, f.text.data(), f.text.size(), f.name.c_str());
        // A failed load leaves its error message on top of the stack, which names the fault here.
        EXPECT_EQ(status, LUA_OK) << f.name << ": " << lua_tostring(L, -1);
        lua_close(L);
        api += f.text;
    }
    TypeRegistry::instance().complete();
    for (auto& entry : TypeRegistry::instance().types()) {
        const TypeInfo* t = entry.second;
        // Properties and methods alike must appear as functions of the class table, e.g. GO's pos
        // as "function zinder_class_GO:pos(".
        EXPECT_NE(api.find("---@class " + std::string(t->name())), std::string::npos) << t->name();
        const std::string table = std::string("zinder_class_") + t->name() + ":";
        for (auto& p : t->properties)
            EXPECT_NE(api.find("function " + table + p.first + "("), std::string::npos)
                << t->name() << "." << p.first;
        for (auto& m : t->methods)
            EXPECT_NE(api.find("function " + table + m.first + "("), std::string::npos)
                << t->name() << ":" << m.first;
    }
    // The leading newline makes each global match only at the start of a line, as "game = nil".
    for (const char* global : {"game", "world", "stage", "camera", "game_init"})
        EXPECT_NE(api.find("\n" + std::string(global) + " = nil"), std::string::npos) << global;
}

// game:help answers from the same records, through the class chain.
TEST(ScriptReference, HelpAnswersForClassesMembersAndNames) {
    const struct {
        const char* asked;
        const char* says;
    } cases[] = {
        {"GO", "### GO"},
        {"GO.pos", "GO.pos: vector"},
        {"CTimer:delete_me", "Component.delete_me"},  // found on the parent
        {"GO:apply_force", "GO:apply_force(force: vector)"},
        {"GO.nope", "GO has no property or method called nope"},
        {"K_TAB", "[Key names]"},
        {"game_init", "[Callbacks]"},
        {"Nope", "nothing is called Nope"},
        {"", "Game and worlds: Game World"},
    };
    // On a miss the whole answer is printed after the query, so the failure shows what help said
    // instead.
    for (const auto& c : cases)
        EXPECT_NE(zs::help_text(c.asked).find(c.says), std::string::npos) << c.asked << ":\n"
                                                                          << zs::help_text(c.asked);
}
