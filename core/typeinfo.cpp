// TypeInfo and TypeRegistry: name-ordered tables filled at static init.
#include "core/typeinfo.h"

#include <cstdio>

#include "core/object.h"
#include "core/script_error.h"

// A record with a null owner is built but never entered in any type's table, so lookups cannot
// find it.
PropertyInfo::PropertyInfo(TypeInfo* owner, const char* name, unsigned size)
    : owner_(owner), size_(size), name_(name) {
    if (owner) owner->register_property(this);
}

MethodInfo::MethodInfo(TypeInfo* owner, const char* name) : owner_(owner), name_(name) {
    if (owner) owner->register_method(this);
}

// Every type enters the registry as it is built; the registry's emplace leaves an existing entry
// alone, so of two types with one name the first one built is kept.
TypeInfo::TypeInfo(const char* name, Factory factory, unsigned size, TypeInfo* parent, const TypeInfo* owner)
    : name_(name), factory_(factory), parent_(parent), owner_(owner), size_(size) {
    TypeRegistry::instance().register_type(this);
}

// The same holds here: emplace does not replace, so a second method or property of one type under
// a name already taken is dropped without notice.
void TypeInfo::register_method(MethodInfo* m) { methods.emplace(m->name(), m); }
void TypeInfo::register_property(PropertyInfo* p) { properties.emplace(p->name(), p); }

// Pending surfaces are added before the search. The walk goes from this type up through each
// parent, so a name a subclass registers hides the parent's; null only when no type in the chain
// has it.
MethodInfo* TypeInfo::method(const char* name) const {
    TypeRegistry::instance().complete();
    for (const TypeInfo* t = this; t; t = t->parent_) {
        auto it = t->methods.find(name);
        if (it != t->methods.end()) return it->second;
    }
    return nullptr;
}

PropertyInfo* TypeInfo::property(const char* name) const {
    TypeRegistry::instance().complete();
    for (const TypeInfo* t = this; t; t = t->parent_) {
        auto it = t->properties.find(name);
        if (it != t->properties.end()) return it->second;
    }
    return nullptr;
}

bool TypeInfo::is_instance_of(const TypeInfo* t) const {
    for (const TypeInfo* c = this; c; c = c->parent_)
        if (c == t) return true;
    return false;
}

// Three cases: a type with no owner type cannot be built by scripts at all; one owned by Object
// accepts any owner or none; any other needs a non-null owner whose type is the owner type or
// derives from it, so a nil owner throws.
void TypeInfo::check_owner(const Object* owner) const {
    if (!owner_) script_error("`%s' cannot be created by scripts", name_);
    // Built from any object, or from none.
    if (owner_ == &Object::Type) return;
    const char* given = owner ? owner->typeinfo()->name() : "nil";
    if (!owner || !owner->typeinfo()->is_instance_of(owner_))
        script_error("cannot build a %s from a %s: %s is not a kind of %s", name_, given, given,
                     owner_->name());
}

Object* TypeInfo::make_instance(Object* owner) const {
    check_owner(owner);
    return factory_(owner);
}

TypeInfo::MetaclassFactory TypeInfo::metaclass_factory() const {
    TypeRegistry::instance().complete();
    return metaclass_factory_;
}

// Lists only this type's own members, in name order; inherited ones are not shown.
void TypeInfo::print() const {
    TypeRegistry::instance().complete();
    fputs("methods:\n", stdout);
    for (auto& m : methods) printf("  %s\n", m.first);
    fputs("properties:\n", stdout);
    for (auto& p : properties) printf("  %s\n", p.first);
}

TypeRegistry& TypeRegistry::instance() {
    // Created on first use, so registration order across files does not matter.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::register_type(TypeInfo* t) { types_.emplace(t->name(), t); }

void TypeRegistry::run_pending() {
    // A registrar may queue another; take the list first so each runs once.
    while (!pending_.empty()) {
        std::vector<void (*)()> batch;
        batch.swap(pending_);
        for (auto registrar : batch) registrar();
    }
}

// Names compare by content through cmp_str, so any equal string finds the type.
TypeInfo* TypeRegistry::find_type(const char* name) const {
    TypeRegistry::instance().complete();
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}
