// Root of every class that scripts can see. An Object carries a count of
// owning references (1 at construction) and a small set of virtual
// operations that the reflection layer builds on; the reflection records
// themselves (TypeInfo, properties, methods, metaclass objects) live in
// script/.
#pragma once

#include <cstdint>

struct lua_State;
class TypeInfo;
class MetaclassObject;

class Object {
public:
    int32_t refcount = 1;

    Object() = default;
    explicit Object(void*) {}
    virtual ~Object();

    virtual TypeInfo* typeinfo() const;
    // A new metaclass object of this object's class, built by the factory
    // its TypeInfo carries; null for classes without metaclass support.
    virtual MetaclassObject* metaclass_object(lua_State* L) const;
    // Called when the last owning reference goes; deletes by default.
    virtual void destroy();
    // The object a reference stands for (a handle returns its target).
    virtual Object* dereference();
    // The object a script should hold for this one: itself, or, for an
    // object owned elsewhere and reached through a handle, that handle.
    // Null means "itself".
    virtual Object* script_handle() { return nullptr; }

    // Take and release an owning reference; release calls destroy() at zero.
    void reference() { ++refcount; }
    void release() {
        if (--refcount <= 0) destroy();
    }

    static TypeInfo Type;
    static Object* CreateInstance(void* arg);
};
