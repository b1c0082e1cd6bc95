// The script reference, made from the reflection records and the name
// tables (script/doc_table.h), so it lists exactly what the engine
// registers. Two forms: Markdown for people (`zinder --api`, checked in as
// docs/api.md) and Lua language-server definition files for editors
// (`zinder --lua-definitions DIR`).
#pragma once

#include <string>
#include <vector>

namespace zs {

// The whole reference as Markdown.
std::string reference_markdown();

// The definition files ("name.lua" and its text), "---@meta" files for a
// Lua language server.
struct DefinitionFile {
    std::string name;
    std::string text;
};
std::vector<DefinitionFile> lua_definitions();
// Writes them into `dir` (made if missing); an error message, or "".
std::string write_lua_definitions(const std::string& dir);

// What game:help(name) answers: a class's section, one member's line, a
// name-table entry's line, or (for an empty name) the classes by group.
std::string help_text(const char* name);

// What the records lack for the reference to be whole: a class, member or
// table entry without a description, a type the reference cannot name, a
// method whose description names the wrong number of arguments, a raw
// method that does not state its arguments. One line each; empty when
// complete.
std::vector<std::string> reference_gaps();

}  // namespace zs
