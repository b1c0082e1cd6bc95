// Tables of names that scripts write as strings or table keys rather than
// reach through a class: the globals and callbacks, key names, pointer
// sources, message kinds, and the keys of data tables (fixtures, particle
// systems, steering parameters). Each table is declared beside the code
// that reads those names, so its descriptions are kept where the names are:
//
//     static const zs::DocTable fixture_keys(
//         "fixture", "Physics", "Fixture table keys",
//         "The table `GO:add_fixture` takes ...",
//         {{"type", "string", "\"rect\", \"circle\", \"poly\" or \"edge\"."},
//          {"density", "number", "Mass per square unit; 0 by default."}});
//
// A table whose names live in an engine array can fill its entries from it
// on demand instead (`DocTable::Fill`), so a name added to the array without
// a description shows up in the reference's test.
//
// The script reference (script/reference.h) prints every table, in the
// order its group comes in the reference.
#pragma once

#include <initializer_list>
#include <vector>

namespace zs {

struct DocEntry {
    const char* name;
    // The script type of the value the name stands for ("" where none).
    const char* type;
    const char* text;
};

class DocTable {
public:
    using Fill = void (*)(std::vector<DocEntry>& out);

    // `id`: a short unique name; `group`: the reference section it belongs
    // to; `title` and `intro`: its heading and the paragraph under it.
    DocTable(const char* id, const char* group, const char* title, const char* intro,
             std::initializer_list<DocEntry> entries);
    DocTable(const char* id, const char* group, const char* title, const char* intro, Fill fill);
    DocTable(const DocTable&) = delete;
    DocTable& operator=(const DocTable&) = delete;

    const char* id() const { return id_; }
    const char* group() const { return group_; }
    const char* title() const { return title_; }
    const char* intro() const { return intro_; }
    std::vector<DocEntry> entries() const;

    // Every table, in registration order.
    static const std::vector<const DocTable*>& all();

private:
    const char* id_;
    const char* group_;
    const char* title_;
    const char* intro_;
    std::vector<DocEntry> entries_;
    Fill fill_ = nullptr;
};

}  // namespace zs
