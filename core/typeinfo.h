// Run-time class records. Every class scripts can see has one static
// TypeInfo (`C::Type`) registered by name in the TypeRegistry during static
// initialisation: its name, parent, factory, instance size and two
// name-ordered tables of its own properties and methods. Lookups walk the
// parent chain; the first record registered under a name wins.
// The property and method records are interfaces here; the script layer
// (script/) supplies their implementations and the Lua side of TypeInfo.
#pragma once

#include <cstring>
#include <map>

struct lua_State;
class Object;
class TypeInfo;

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

    const char* name() const { return name_; }
    unsigned size() const { return size_; }
    TypeInfo* owner() const { return owner_; }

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
    // Check the arguments now and defer the call into the render frame.
    virtual int LCframebind(lua_State* L, int first_arg) const = 0;
    // Overridable operations only: hook that makes the slot call a script.
    virtual void* vtable_lua_override() const { return nullptr; }

    const char* name() const { return name_; }
    TypeInfo* owner() const { return owner_; }
    int slot = -1;

protected:
    TypeInfo* owner_;
    const char* name_;
};

class TypeInfo {
public:
    using Factory = Object* (*)(void*);
    std::map<const char*, PropertyInfo*, cmp_str> properties;
    std::map<const char*, MethodInfo*, cmp_str> methods;

    TypeInfo(const char* name, Factory factory, unsigned size, TypeInfo* parent);
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    const char* name() const { return name_; }
    unsigned size() const { return size_; }
    TypeInfo* parent() const { return parent_; }
    Factory factory() const { return factory_; }

    void register_method(MethodInfo* m);
    void register_property(PropertyInfo* p);
    MethodInfo* method(const char* name) const;
    PropertyInfo* property(const char* name) const;
    bool isInstanceOf(const TypeInfo* t) const;
    Object* makeInstance(void* arg) const;
    void print() const;
    // Pushes the script-side metatable of the class (defined by the script layer).
    void push_metatable(lua_State* L) const;

private:
    const char* name_;
    Factory factory_;
    TypeInfo* parent_;
    unsigned size_;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    void register_type(TypeInfo* t);
    TypeInfo* find_type(const char* name) const;
    const std::map<const char*, TypeInfo*, cmp_str>& types() const { return types_; }

private:
    std::map<const char*, TypeInfo*, cmp_str> types_;
};
