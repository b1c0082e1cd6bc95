// The registry of name tables for the script reference.
#include "script/doc_table.h"

namespace zs {

namespace {
std::vector<const DocTable*>& registry() {
    // Built on first use: tables register during static initialisation, in
    // whatever order their files' initialisers run.
    static std::vector<const DocTable*> tables;
    return tables;
}
}  // namespace

DocTable::DocTable(const char* id, const char* group, const char* title, const char* intro,
                   std::initializer_list<DocEntry> entries)
    : id_(id), group_(group), title_(title), intro_(intro), entries_(entries) {
    registry().push_back(this);
}

DocTable::DocTable(const char* id, const char* group, const char* title, const char* intro, Fill fill)
    : id_(id), group_(group), title_(title), intro_(intro), fill_(fill) {
    registry().push_back(this);
}

std::vector<DocEntry> DocTable::entries() const {
    if (!fill_) return entries_;
    std::vector<DocEntry> out;
    fill_(out);
    return out;
}

const std::vector<const DocTable*>& DocTable::all() { return registry(); }

}  // namespace zs
