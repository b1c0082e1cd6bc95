// Root of every class that scripts can see. An Object carries a count of
// owning references (1 at construction) and a small set of virtual
// operations that the reflection layer builds on.
//
// Script references never dangle. A script's reference holds the object's
// anchor, not the object: the anchor is made on the first request, points
// at the object while it lives and is cleared by the object's destructor,
// so using a reference to a deleted object is a script error ("attempt to
// use a deleted %s") whoever deleted it. The anchor itself goes with the
// last of the object and the script references that hold it.
//
// Owners. Every class names the class of the object it is built from, once,
// at the top of its family (`using Owner = GO;` in Component): its
// constructor takes an Owner*, and creation by name (scripts' spawn,
// create_object and add_component) checks the owner against it in one place,
// TypeInfo::check_owner. `Object` accepts any object; `NoOwner` marks a
// class that only engine code builds.
#pragma once

#include <cstdint>

struct lua_State;
class TypeInfo;
class MetaclassObject;
class Object;

// Owner of classes that scripts can never create (the game).
struct NoOwner;

// What script references hold: the object while it lives, null after.
struct ObjectAnchor {
    Object* object;
    const TypeInfo* type;  // the object's class, for messages after its deletion
    int32_t references;    // script references holding this anchor
};

class Object {
public:
    using Owner = Object;
    int32_t refcount = 1;

    Object() = default;
    // Copying copies the count of owning references but never the anchor:
    // script references to the original do not reach the copy.
    Object(const Object& other) : refcount(other.refcount) {}
    Object& operator=(const Object& other) {
        refcount = other.refcount;
        return *this;
    }
    virtual ~Object();

    virtual TypeInfo* typeinfo() const;
    // A new metaclass object of this object's class, built by the factory
    // its TypeInfo carries; null for classes without metaclass support.
    virtual MetaclassObject* metaclass_object(lua_State* L) const;
    // Called when the last owning reference goes; deletes by default.
    virtual void destroy();
    // The object a reference stands for (a handle returns its target).
    virtual Object* dereference();
    // The class of what a reference stands for, also once a handle's target
    // is gone (its class when it prints).
    virtual const TypeInfo* target_type() const { return typeinfo(); }
    // The object a script should hold for this one: itself, or, for an
    // object owned elsewhere and reached through a handle, that handle.
    // Null means "itself".
    virtual Object* script_handle() { return nullptr; }

    // Take and release an owning reference; release calls destroy() at zero.
    // A member that owns one holds it in a Ref (core/ref.h).
    void reference() { ++refcount; }
    void release() {
        if (--refcount <= 0) destroy();
    }

    // The anchor script references hold; made on the first request.
    ObjectAnchor* anchor();

    static TypeInfo Type;
    static Object* CreateInstance(Object* owner);

private:
    ObjectAnchor* anchor_ = nullptr;
};
