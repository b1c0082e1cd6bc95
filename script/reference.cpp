// The script reference from the reflection records. Classes are grouped the
// way a game maker looks things up; within a group they come in name order,
// members in name order, each with the line written beside its
// registration.
#include "script/reference.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "core/typeinfo.h"
#include "script/doc_table.h"

namespace zs {

namespace {

// ---- groups -------------------------------------------------------------------

const char* const kGroups[] = {
    "Game and worlds",
    "Game objects and components",
    "Drawing",
    "Physics",
    "Input",
    "Sound",
    "Text",
    "Particles",
    "Tile maps and AI",
};

// Classes whose group is not their folder's.
const std::map<std::string, std::string>& group_overrides() {
    static const std::map<std::string, std::string> overrides = {
        {"Game", "Game and worlds"},
        {"World", "Game and worlds"},
        {"Camera", "Drawing"},
        {"RevJoint", "Physics"},
        {"CSensor", "Physics"},
        {"CTire", "Physics"},
        {"CPlatformer", "Physics"},
        {"CStaticSprite", "Drawing"},
        {"CColoredSprite", "Drawing"},
        {"CTestDisplay", "Drawing"},
        {"CGradientScreenRect", "Drawing"},
        {"GradientScreenRectRenderer", "Drawing"},
        {"Font", "Text"},
        {"CDrawText", "Text"},
        {"TileMapRenderer", "Tile maps and AI"},
        {"CDrawTilemap", "Tile maps and AI"},
        {"LightCaster", "Drawing"},
        {"Walls", "Drawing"},
        {"Renderable", "Drawing"},
        {"VoidFunctionRenderable", "Drawing"},
        {"Matrix44", "Drawing"},
    };
    return overrides;
}

std::string folder_of(const char* file) {
    std::string f = file ? file : "";
    size_t slash = f.rfind('/');
    if (slash == std::string::npos) return "";
    size_t before = f.rfind('/', slash - 1);
    return f.substr(before == std::string::npos ? 0 : before + 1,
                    slash - (before == std::string::npos ? 0 : before + 1));
}

std::string group_of(const TypeInfo* t) {
    auto it = group_overrides().find(t->name());
    if (it != group_overrides().end()) return it->second;
    std::string name = t->name();
    if (name.rfind("PS", 0) == 0 || name.find("SystemRenderer") != std::string::npos ||
        name.find("Particle") != std::string::npos || name == "SystemDefinition")
        return "Particles";
    const std::string folder = folder_of(t->source_file());
    if (folder == "audio") return "Sound";
    if (folder == "ai" || folder == "level") return "Tile maps and AI";
    if (folder == "effects" || folder == "render") return "Drawing";
    return "Game objects and components";
}

// The types the reference writes that are not classes.
const DocTable value_types(
    "types", "Game and worlds", "Value types",
    "The types the reference writes for arguments, results and properties, besides class names "
    "(an engine object of that class or a class derived from it). A type ending in `?` may also "
    "be nil, or left out at the end of the arguments.",
    {{"number", "", "A Lua number."},
     {"integer", "", "A whole number; where a flag is meant, `true` and `false` count as 1 and 0."},
     {"boolean", "", "`true` or `false`."},
     {"string", "", "A Lua string."},
     {"function", "", "A Lua function."},
     {"table", "", "A Lua table; its keys are listed where it is taken."},
     {"lightuserdata", "", "An opaque value; compare it, keep it, do not look inside."},
     {"vector", "", "A table `{x, y}`: an array of two numbers, in world units unless said."},
     {"rect", "", "A table `{left, bottom, right, top}`: an array of four numbers."},
     {"color", "", "A table `{r, g, b, a}`: an array of four numbers from 0 to 1."},
     {"classname", "", "A string naming a class of this reference, such as \"CTimer\"."},
     {"coroutine", "", "A coroutine (from `coroutine.create`) that the engine resumes."},
     {"message", "", "A message table; see Message kinds."},
     {"body_type", "", "A game object's physics body: 0 static, 1 kinematic, 2 dynamic."},
     {"fixture", "",
      "A table describing a collision shape, written to a CSensor's `fixture`; see Fixture table keys."},
     {"steering_params", "", "A table of steering limits; see Steering parameters."},
     {"tile_position", "", "A table `{column, row}` of a tile in a tile map, from 0."},
     {"tile_spec", "",
      "A table `{entry, flags}` (an atlas entry and an integer, by position) describing one kind of tile."},
     {"sound", "", "A sound loaded by `game:get_sound`."},
     {"atlas", "", "A sprite atlas loaded by `game:atlas`."},
     {"atlas_entry", "", "One picture of an atlas, from `game:atlas_entry`."},
     {"animation", "", "A skeletal animation from `game:animation`."}});

bool known_type(std::string t) {
    if (!t.empty() && t.back() == '?') t.pop_back();
    if (TypeRegistry::instance().find_type(t.c_str())) return true;
    for (const DocEntry& e : value_types.entries())
        if (t == e.name) return true;
    return false;
}

// ---- method signatures -------------------------------------------------------

struct Param {
    std::string name;
    std::string type;
    bool optional = false;
};

// A description split into the signature it opens with and the text.
struct Described {
    bool has_params = false;
    std::vector<Param> params;
    std::vector<std::string> results;
    std::string text;
};

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(by, start);
        out.push_back(trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// "(a, b?: number) -> GO?,number Text." : names, optional types, results.
Described describe(const char* doc) {
    Described d;
    std::string s = doc ? doc : "";
    size_t at = 0;
    if (!s.empty() && s[0] == '(') {
        size_t close = s.find(')');
        if (close != std::string::npos) {
            d.has_params = true;
            std::string inside = s.substr(1, close - 1);
            if (!trim(inside).empty()) {
                for (const std::string& item : split(inside, ',')) {
                    Param p;
                    size_t colon = item.find(':');
                    p.name = trim(item.substr(0, colon));
                    if (colon != std::string::npos) p.type = trim(item.substr(colon + 1));
                    if (!p.name.empty() && p.name.back() == '?') {
                        p.optional = true;
                        p.name.pop_back();
                    }
                    d.params.push_back(p);
                }
            }
            at = close + 1;
            while (at < s.size() && s[at] == ' ') ++at;
            if (s.compare(at, 2, "->") == 0) {
                at += 2;
                while (at < s.size() && s[at] == ' ') ++at;
                size_t end = s.find(' ', at);
                d.results = split(s.substr(at, end == std::string::npos ? std::string::npos : end - at), ',');
                at = end == std::string::npos ? s.size() : end;
            }
        }
    }
    d.text = trim(s.substr(at));
    return d;
}

// A method as the reference shows it: every argument named and typed.
struct MethodView {
    std::vector<Param> params;
    std::vector<std::string> results;
    std::string text;
};

MethodView view_of(const MethodInfo* m) {
    Described d = describe(m->doc);
    MethodView v;
    v.text = d.text;
    if (m->raw()) {
        v.params = d.params;
        v.results = d.results;
        return v;
    }
    for (unsigned i = 0; i < m->arg_count(); ++i) {
        Param p;
        p.type = m->arg_type(i);
        p.name = "arg" + std::to_string(i + 1);
        if (i < d.params.size()) {
            p.name = d.params[i].name;
            p.optional = d.params[i].optional;
            if (!d.params[i].type.empty()) p.type = d.params[i].type;
        }
        v.params.push_back(p);
    }
    if (!d.results.empty())
        v.results = d.results;
    else if (const char* r = m->result_type())
        v.results.push_back(r);
    return v;
}

std::string anchor(const std::string& title) {
    std::string a;
    for (char c : title) {
        if (c == ' ')
            a += '-';
        else if (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            a += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return a;
}

// A table cell: no line breaks, no unescaped bars.
std::string cell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

std::string type_link(const std::string& type) {
    std::string base = type;
    bool optional = !base.empty() && base.back() == '?';
    if (optional) base.pop_back();
    if (TypeRegistry::instance().find_type(base.c_str()))
        return "[" + base + "](#" + anchor(base) + ")" + (optional ? "?" : "");
    return type;
}

std::string signature(const std::string& name, const MethodView& v) {
    std::string s = name + "(";
    for (size_t i = 0; i < v.params.size(); ++i) {
        if (i) s += ", ";
        s += v.params[i].name + (v.params[i].optional ? "?" : "") + ": " + v.params[i].type;
    }
    s += ")";
    if (!v.results.empty()) {
        s += " -> ";
        for (size_t i = 0; i < v.results.size(); ++i) s += (i ? ", " : "") + v.results[i];
    }
    return s;
}

std::vector<const TypeInfo*> all_types() {
    TypeRegistry& registry = TypeRegistry::instance();
    registry.complete();
    std::vector<const TypeInfo*> out;
    for (auto& entry : registry.types()) out.push_back(entry.second);
    return out;
}

std::string creation_text(const TypeInfo* t) {
    const TypeInfo* owner = t->owner_type();
    const std::string name = t->name();
    for (const TypeInfo* c = t; c; c = c->parent())
        if (c->made_by()) return c->made_by();
    if (!owner) return "made by the engine";
    const std::string o = owner->name();
    if (o == "Object" || o == "Game") return "`game:create_object(\"" + name + "\")`";
    if (o == "GO") {
        if (name == "Component") return "never by itself; add one of the classes built on it";
        if (!t->is_instance_of(TypeRegistry::instance().find_type("Component"))) return "by the engine";
        return "`go:add_component(\"" + name + "\", {property = value, ...})`";
    }
    if (o == "World" && name == "GO") return "`world:create_go()`";
    return "from a " + o;
}

// One class's part of the reference: its heading, facts, description and
// member tables.
std::string class_section(const TypeInfo* t) {
    std::string md = "### " + std::string(t->name()) + "\n\n";
    std::string facts;
    if (t->parent())
        facts +=
            "Inherits [" + std::string(t->parent()->name()) + "](#" + anchor(t->parent()->name()) + "). ";
    facts += "Created: " + creation_text(t) + ". ";
    if (t->metaclass_factory() && creation_text(t).find("create_object") != std::string::npos)
        facts += "Scripts may subclass it (`metaclass_object`, `override`, `spawn`).";
    md += facts + "\n\n";
    if (*t->doc()) md += std::string(t->doc()) + "\n\n";
    if (!t->properties.empty()) {
        md += "| Property | Type | Description |\n|---|---|---|\n";
        for (auto& p : t->properties)
            md += "| `" + std::string(p.first) + "` | " + type_link(p.second->value_type()) + " | " +
                  cell(p.second->doc) + " |\n";
        md += "\n";
    }
    if (!t->methods.empty()) {
        md += "| Method | Description |\n|---|---|\n";
        for (auto& m : t->methods) {
            MethodView v = view_of(m.second);
            std::string notes;
            if (m.second->frame_bound()) notes += " *Deferred.*";
            if (m.second->slot >= 0) notes += " *Overridable.*";
            md += "| `" + cell(signature(m.first, v)) + "` | " + cell(v.text) + notes + " |\n";
        }
        md += "\n";
    }
    return md;
}

}  // namespace

// ---- Markdown ------------------------------------------------------------------

std::string reference_markdown() {
    std::vector<const TypeInfo*> types = all_types();
    std::map<std::string, std::vector<const TypeInfo*>> by_group;
    for (const TypeInfo* t : types) by_group[group_of(t)].push_back(t);
    std::map<std::string, std::vector<const DocTable*>> tables;
    // Tables register in whatever order the linker put their files in: the
    // reference sorts them, so every program prints the same text.
    for (const DocTable* d : DocTable::all()) tables[d->group()].push_back(d);
    for (auto& entry : tables)
        std::sort(entry.second.begin(), entry.second.end(),
                  [](const DocTable* a, const DocTable* b) { return strcmp(a->title(), b->title()) < 0; });

    std::string md;
    md += "# Script reference\n\n";
    md +=
        "Made by `zinder --api` from the engine's own records; do not edit by hand.\n"
        "The same records give the editor definitions (`zinder --lua-definitions DIR`).\n\n";
    md +=
        "How to read it:\n\n"
        "- A property is read as `obj:name()` and written as `obj:name(value)`; a table\n"
        "  of properties can also be given when a component is added\n"
        "  (`go:add_component(\"CTimer\", {time_remaining = 500})`).\n"
        "- Methods are called as `obj:name(...)`. A *deferred* method checks its\n"
        "  arguments at once and runs when the frame is drawn, in drawing order; call\n"
        "  it while the camera draws (a `pre_render`/`post_render` coroutine or a\n"
        "  component's `render`).\n"
        "- Types: `number`, `integer` (a whole number), `boolean`, `string`; `vector`\n"
        "  is a table `{x, y}` (an array of two numbers); `rect` is `{left, bottom,\n"
        "  right, top}` and `color` `{r, g, b, a}` (arrays of four numbers, colours\n"
        "  0 to 1); `classname` is a string naming a class below; a class name is an\n"
        "  engine object of that class (or one derived from it), and `nil` where the\n"
        "  description allows none. `T?` may be nil or left out.\n"
        "- An object the engine deleted raises \"attempt to use a deleted ...\" when\n"
        "  used; a wrong argument raises a script error naming it.\n\n";

    md += "## Contents\n\n";
    for (const char* group : kGroups) {
        md += "- [" + std::string(group) + "](#" + anchor(group) + ")\n";
        for (const DocTable* d : tables[group])
            md += "  - [" + std::string(d->title()) + "](#" + anchor(d->title()) + ")\n";
        for (const TypeInfo* t : by_group[group])
            md += "  - [" + std::string(t->name()) + "](#" + anchor(t->name()) + ")\n";
    }
    md += "\n";

    for (const char* group : kGroups) {
        md += "## " + std::string(group) + "\n\n";
        for (const DocTable* d : tables[group]) {
            md += "### " + std::string(d->title()) + "\n\n";
            if (*d->intro()) md += std::string(d->intro()) + "\n\n";
            md += "| Name | Type | Description |\n|---|---|---|\n";
            for (const DocEntry& e : d->entries())
                md += "| `" + cell(e.name) + "` | " + cell(type_link(e.type ? e.type : "")) + " | " +
                      cell(e.text ? e.text : "") + " |\n";
            md += "\n";
        }
        for (const TypeInfo* t : by_group[group]) md += class_section(t);
    }
    return md;
}

// ---- asking the engine ---------------------------------------------------------

std::string help_text(const char* name) {
    if (!name || !*name) {
        std::string out =
            "game:help(NAME) describes a class (\"GO\"), a member (\"GO.pos\", \"GO:apply_force\") "
            "or a name from the tables (\"K_ESCAPE\", \"game_init\"); docs/api.md has it all.\n";
        for (const char* group : kGroups) {
            out += std::string(group) + ":";
            for (const TypeInfo* t : all_types())
                if (group_of(t) == group) out += " " + std::string(t->name());
            out += "\n";
        }
        return out;
    }
    const std::string wanted = name;
    const size_t dot = wanted.find_first_of(".:");
    const std::string class_name = wanted.substr(0, dot);
    TypeRegistry::instance().complete();
    if (const TypeInfo* t = TypeRegistry::instance().find_type(class_name.c_str())) {
        if (dot == std::string::npos) return class_section(t);
        const std::string member = wanted.substr(dot + 1);
        if (const PropertyInfo* p = t->property(member.c_str()))
            return std::string(p->owner()->name()) + "." + member + ": " + p->value_type() +
                   " (property: read obj:" + member + "(), write obj:" + member + "(value)). " + p->doc +
                   "\n";
        if (const MethodInfo* m = t->method(member.c_str())) {
            MethodView v = view_of(m);
            return std::string(m->owner()->name()) + ":" + signature(member, v) + ". " + v.text + "\n";
        }
        return class_name + " has no property or method called " + member + "\n";
    }
    for (const DocTable* d : DocTable::all())
        for (const DocEntry& e : d->entries())
            if (wanted == e.name)
                return std::string(e.name) + (e.type && *e.type ? std::string(" (") + e.type + ")" : "") +
                       ": " + e.text + " [" + d->title() + "]\n";
    return "nothing is called " + wanted + "; game:help() lists the classes, docs/api.md has everything\n";
}

// ---- editor definitions ------------------------------------------------------

namespace {

std::string lua_type(std::string t) {
    bool optional = !t.empty() && t.back() == '?';
    if (optional) t.pop_back();
    std::string out;
    if (t == "vector")
        out = "zinder.vector";
    else if (t == "rect")
        out = "zinder.rect";
    else if (t == "color")
        out = "zinder.color";
    else if (t == "classname")
        out = "string";
    else if (t.empty() || t == "?")
        out = "any";
    else
        out = t;
    return out + (optional ? "?" : "");
}

void comment_lines(std::string& out, const std::string& text) {
    if (text.empty()) return;
    out += "---" + text + "\n";
}

}  // namespace

std::vector<DefinitionFile> lua_definitions() {
    std::vector<DefinitionFile> files;
    std::string api = "---@meta zinder\n-- Made by `zinder --lua-definitions`; do not edit by hand.\n\n";
    api += "---A table {x, y}: an array of two numbers.\n---@alias zinder.vector number[]\n";
    api += "---A table {left, bottom, right, top}.\n---@alias zinder.rect number[]\n";
    api += "---A table {r, g, b, a}, each from 0 to 1.\n---@alias zinder.color number[]\n\n";
    for (const TypeInfo* t : all_types()) {
        comment_lines(api, t->doc());
        api += "---@class " + std::string(t->name());
        if (t->parent()) api += ": " + std::string(t->parent()->name());
        api += "\n";
        const std::string table = std::string("zinder_class_") + t->name();
        api += "local " + table + " = {}\n\n";
        for (auto& p : t->properties) {
            const std::string type = lua_type(p.second->value_type());
            comment_lines(api, std::string(p.second->doc) + " Reads without an argument, writes with one.");
            api += "---@param value? " + type + "\n---@return " + type + "\n";
            api += "function " + table + ":" + p.first + "(value) end\n\n";
        }
        for (auto& m : t->methods) {
            MethodView v = view_of(m.second);
            comment_lines(api, v.text);
            std::string args;
            for (size_t i = 0; i < v.params.size(); ++i) {
                const Param& p = v.params[i];
                std::string name = p.name == "..." ? "..." : p.name;
                api += "---@param " + name + (p.optional && name != "..." ? "?" : "") + " " +
                       lua_type(p.type) + "\n";
                args += (i ? ", " : "") + name;
            }
            for (const std::string& r : v.results) api += "---@return " + lua_type(r) + "\n";
            api += "function " + table + ":" + m.first + "(" + args + ") end\n\n";
        }
    }
    files.push_back({"zinder.lua", api});

    std::string globals =
        "---@meta zinder_globals\n-- Made by `zinder --lua-definitions`; do not edit by hand.\n\n";
    for (const DocTable* d : DocTable::all()) {
        const std::string id = d->id();
        if (id != "globals" && id != "callbacks") continue;
        for (const DocEntry& e : d->entries()) {
            comment_lines(globals, e.text ? e.text : "");
            std::string type = e.type ? e.type : "";
            if (id == "globals") {
                globals += "---@type " + lua_type(type) + "\n" + e.name + " = nil\n\n";
            } else {
                // A callback's type is written as its signature, "fun(dt: number)".
                globals +=
                    "---@type " + (type.empty() ? std::string("fun()") : type) + "\n" + e.name + " = nil\n\n";
            }
        }
    }
    files.push_back({"globals.lua", globals});
    return files;
}

std::string write_lua_definitions(const std::string& dir) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return "cannot make " + dir + ": " + strerror(errno);
    for (const DefinitionFile& f : lua_definitions()) {
        const std::string path = dir + "/" + f.name;
        FILE* out = fopen(path.c_str(), "w");
        if (!out) return "cannot write " + path + ": " + strerror(errno);
        bool ok = fwrite(f.text.data(), 1, f.text.size(), out) == f.text.size();
        ok = fclose(out) == 0 && ok;
        if (!ok) return "cannot write " + path + ": " + strerror(errno);
    }
    return "";
}

// ---- completeness ------------------------------------------------------------

std::vector<std::string> reference_gaps() {
    std::vector<std::string> gaps;
    for (const TypeInfo* t : all_types()) {
        const std::string c = t->name();
        if (!*t->doc()) gaps.push_back("class " + c + " has no description");
        for (auto& p : t->properties) {
            const std::string where = c + "." + p.first;
            if (!*p.second->doc) gaps.push_back("property " + where + " has no description");
            if (!known_type(p.second->value_type()))
                gaps.push_back("property " + where +
                               " has a type the reference does not list: " + p.second->value_type());
        }
        for (auto& m : t->methods) {
            const std::string where = c + ":" + m.first;
            const MethodInfo* info = m.second;
            Described d = describe(info->doc);
            if (d.text.empty()) gaps.push_back("method " + where + " has no description");
            {
                MethodView v = view_of(info);
                for (const Param& p : v.params)
                    if (!known_type(p.type) && p.name != "...")
                        gaps.push_back("method " + where +
                                       " has an argument type the reference does not list: " + p.type);
                for (const std::string& r : v.results)
                    if (!known_type(r))
                        gaps.push_back("method " + where +
                                       " has a result type the reference does not list: " + r);
            }
            if (info->raw()) {
                if (!d.has_params)
                    gaps.push_back("raw method " + where +
                                   " does not state its arguments, \"(name: type, ...)\"");
                for (const Param& p : d.params)
                    if (p.type.empty())
                        gaps.push_back("raw method " + where + " gives no type for " + p.name);
                continue;
            }
            if (info->arg_count() > 0 && d.params.size() != info->arg_count())
                gaps.push_back("method " + where + " takes " + std::to_string(info->arg_count()) +
                               " arguments; its description names " + std::to_string(d.params.size()));
            for (unsigned i = 0; i < info->arg_count(); ++i)
                if (!strcmp(info->arg_type(i), "?") && (i >= d.params.size() || d.params[i].type.empty()))
                    gaps.push_back("method " + where + " has an argument type the reference cannot name");
            if (info->result_type() && !strcmp(info->result_type(), "?") && d.results.empty())
                gaps.push_back("method " + where + " has a result type the reference cannot name");
        }
    }
    std::set<std::string> ids;
    for (const DocTable* d : DocTable::all()) {
        if (!ids.insert(d->id()).second) gaps.push_back(std::string("two name tables are called ") + d->id());
        bool known_group = false;
        for (const char* g : kGroups) known_group = known_group || !strcmp(g, d->group());
        if (!known_group)
            gaps.push_back(std::string("name table ") + d->id() + " is in no group of the reference");
        for (const DocEntry& e : d->entries())
            if (!e.text || !*e.text)
                gaps.push_back(std::string(d->id()) + " entry " + e.name + " has no description");
    }
    return gaps;
}

}  // namespace zs
