// The root class record and Object's default operations.
#include "core/object.h"

#include "core/typeinfo.h"

TypeInfo Object::Type("Object", &Object::CreateInstance, sizeof(Object), nullptr);

Object::~Object() = default;
TypeInfo* Object::typeinfo() const { return &Object::Type; }
// A class's metaclass support comes from its Type (the script layer fills
// it in); Object and MetaclassObject have none and answer null.
MetaclassObject* Object::metaclass_object(lua_State* L) const {
    TypeInfo::MetaclassFactory make = typeinfo()->metaclass_factory();
    return make ? make(L) : nullptr;
}
void Object::destroy() { delete this; }
Object* Object::dereference() { return this; }
Object* Object::CreateInstance(void*) { return new Object(); }
