// The root class record and Object's default operations.
#include "core/object.h"

#include "core/typeinfo.h"

TypeInfo Object::Type("Object", &Object::CreateInstance, sizeof(Object), nullptr, &Object::Type);

Object::~Object() {
    if (!anchor_) return;
    anchor_->object = nullptr;
    if (anchor_->references == 0) delete anchor_;
}

ObjectAnchor* Object::anchor() {
    if (!anchor_) anchor_ = new ObjectAnchor{this, typeinfo(), 0};
    return anchor_;
}
TypeInfo* Object::typeinfo() const { return &Object::Type; }
// A class's metaclass support comes from its Type (the script layer fills
// it in); Object and MetaclassObject have none and answer null.
MetaclassObject* Object::metaclass_object(lua_State* L) const {
    TypeInfo::MetaclassFactory make = typeinfo()->metaclass_factory();
    return make ? make(L) : nullptr;
}
void Object::destroy() { delete this; }
Object* Object::dereference() { return this; }
Object* Object::CreateInstance(Object*) { return new Object(); }
