// Run-time class records. Every class scripts can see has one static
// TypeInfo (`C::Type`) registered by name in the TypeRegistry during static
// initialisation: its name, parent, factory, instance size and two
// name-ordered tables of its own properties and methods. Lookups walk the
// parent chain; the first record registered under a name wins.
// The property and method records are interfaces here; the script layer
// (script/) supplies their implementations and the Lua side of TypeInfo.
//
// A surface may also be added to a class whose Type lives in another file
// (core classes get theirs from script/). Static objects of different files
// are built in no fixed order, so such a surface is not registered from a
// static initialiser: it is handed to TypeRegistry::defer and runs on the
// first lookup (method, property, print, find_type, metaclass_factory),
// which only happens once every static record exists.
#pragma once

#include <cstring>
#include <map>
#include <vector>

struct lua_State;
class Object;
class TypeInfo;
class MetaclassObject;
class VoidFunction;

struct cmp_str {
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

class PropertyInfo {
public:
    PropertyInfo(TypeInfo* owner, const char* name, unsigned size);
    virtual ~PropertyInfo() = default;
    virtual void set_value(Object* obj, void* buffer) const = 0;
    virtual void get_value(Object* obj, void* buffer) const = 0;
    virtual void LCset_value(Object* obj, lua_State* L, int index) const = 0;
    virtual void LCpush_value(Object* obj, lua_State* L) const = 0;
    // The script type of the value, as the reference writes it ("number",
    // "vector", a class name); "?" where no script type is known.
    virtual const char* value_type() const = 0;

    const char* name() const { return name_; }
    unsigned size() const { return size_; }
    TypeInfo* owner() const { return owner_; }
    // One line of description, written beside the registration ("" if none).
    const char* doc = "";

protected:
    TypeInfo* owner_;
    unsigned size_;
    const char* name_;
};

class MethodInfo {
public:
    MethodInfo(TypeInfo* owner, const char* name);
    virtual ~MethodInfo() = default;
    // Call now with the script's arguments; returns the number of results.
    virtual int LCinvoke(lua_State* L, int first_arg) const = 0;
    // Check the arguments now and build the deferred call record (from the
    // renderer's frame allocator); the caller queues it.
    virtual VoidFunction* LCframebind(lua_State* L, int first_arg) const = 0;
    // Raw methods refuse to be overridden; the others answer nullptr, since
    // overrides are dispatched by the spawned subclass, not by a table entry.
    virtual void* vtable_lua_override() const { return nullptr; }
    // The script types of the arguments and of the result (null: none), as
    // deduced from the member's C++ signature. Raw methods read their own
    // arguments: they report none and their description names them.
    virtual unsigned arg_count() const { return 0; }
    virtual const char* arg_type(unsigned) const { return "?"; }
    virtual const char* result_type() const { return nullptr; }
    // Raw methods convert their own arguments; frame-bound ones run later,
    // in draw order.
    virtual bool raw() const { return false; }
    virtual bool frame_bound() const { return false; }

    const char* name() const { return name_; }
    TypeInfo* owner() const { return owner_; }
    int slot = -1;
    // The description written beside the registration ("" if none). It may
    // start with the arguments' names in parentheses, "(impulse, point)",
    // and, for raw methods, their types and the results:
    // "(key: string, fn: function) -> boolean?".
    const char* doc = "";

protected:
    TypeInfo* owner_;
    const char* name_;
};

class TypeInfo {
public:
    // Builds an instance from its owner, unchecked (see check_owner).
    using Factory = Object* (*)(Object* owner);
    // Builds a new metaclass object of the class (script/ supplies one for
    // every class that declares a script surface and can be spawned).
    using MetaclassFactory = MetaclassObject* (*)(lua_State*);
    std::map<const char*, PropertyInfo*, cmp_str> properties;
    std::map<const char*, MethodInfo*, cmp_str> methods;

    // `owner`: the class instances are built from (see core/object.h); null
    // for classes that only engine code builds.
    TypeInfo(const char* name, Factory factory, unsigned size, TypeInfo* parent, const TypeInfo* owner);
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    const char* name() const { return name_; }
    unsigned size() const { return size_; }
    TypeInfo* parent() const { return parent_; }
    Factory factory() const { return factory_; }
    const TypeInfo* owner_type() const { return owner_; }
    // One line of description and the source file of the registration (the
    // reference groups classes by it).
    const char* doc() const { return doc_; }
    const char* source_file() const { return file_; }
    void set_doc(const char* doc, const char* file) {
        if (doc && *doc) doc_ = doc;
        if (file && *file) file_ = file;
    }
    // How scripts get one, where it is not by name ("`world:create_joint`");
    // null where creation by name (or by the engine alone) says it all.
    const char* made_by() const { return made_by_; }
    void set_made_by(const char* how) { made_by_ = how; }

    void register_method(MethodInfo* m);
    void register_property(PropertyInfo* p);
    MethodInfo* method(const char* name) const;
    PropertyInfo* property(const char* name) const;
    bool is_instance_of(const TypeInfo* t) const;
    // Throws a ScriptError unless an instance may be built from `owner`.
    void check_owner(const Object* owner) const;
    // A new instance built from `owner`, checked first.
    Object* make_instance(Object* owner) const;
    void print() const;
    // Pushes the script-side metatable of the class (defined by the script layer).
    void push_metatable(lua_State* L) const;

    // Null for classes without metaclass support (Object, MetaclassObject).
    MetaclassFactory metaclass_factory() const;
    void set_metaclass_factory(MetaclassFactory f) { metaclass_factory_ = f; }
    // False for classes that script collection must never destroy (worlds,
    // components): their metatable gets the no-op "__gc", and so do the
    // metatables of every class below them.
    bool script_collected() const { return script_collected_; }
    void set_script_collected(bool collected) { script_collected_ = collected; }

private:
    const char* name_;
    Factory factory_;
    TypeInfo* parent_;
    const TypeInfo* owner_;
    unsigned size_;
    MetaclassFactory metaclass_factory_ = nullptr;
    bool script_collected_ = true;
    const char* doc_ = "";
    const char* file_ = "";
    const char* made_by_ = nullptr;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    void register_type(TypeInfo* t);
    TypeInfo* find_type(const char* name) const;
    const std::map<const char*, TypeInfo*, cmp_str>& types() const { return types_; }

    // Queue a registration that must wait until all static records exist.
    void defer(void (*registrar)()) { pending_.push_back(registrar); }
    // Run the queued registrations, in the order they were queued.
    void complete() {
        if (!pending_.empty()) run_pending();
    }

private:
    void run_pending();
    std::map<const char*, TypeInfo*, cmp_str> types_;
    std::vector<void (*)()> pending_;
};
