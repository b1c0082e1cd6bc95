// The root class record and Object's default operations.
#include "core/object.h"

#include "core/typeinfo.h"

TypeInfo Object::Type("Object", &Object::CreateInstance, sizeof(Object), nullptr);

Object::~Object() = default;
TypeInfo* Object::typeinfo() const { return &Object::Type; }
MetaclassObject* Object::metaclass_object(lua_State*) const { return nullptr; }
void Object::destroy() { delete this; }
Object* Object::dereference() { return this; }
Object* Object::CreateInstance(void*) { return new Object(); }
