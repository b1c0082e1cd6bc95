// Class records: lookups through the parent chain, first-registration-wins,
// kinship, the reflection dump, slots taken from the overridable-operation
// lists, the surfaces added to core classes, and the fatal misuses.
#include <gtest/gtest.h>

#include "script_fixture.h"
#include "test_classes.h"

using ::testing::ExitedWithCode;

namespace {
// Records for the lookup tests: a small hierarchy outside the test classes.
TypeInfo& lookup_base() {
    // A function-local static builds and registers the record on its first call. Its parent is
    // Object::Type.
    static TypeInfo t("LookupBase", &Object::CreateInstance, sizeof(Object), &Object::Type, &Object::Type);
    return t;
}
TypeInfo& lookup_child() {
    // Its parent is lookup_base(), so lookups on this record can fall through to the base.
    static TypeInfo t("LookupChild", &Object::CreateInstance, sizeof(Object), &lookup_base(), &Object::Type);
    return t;
}
}  // namespace

// Both records gain members. Where both define "size" and "weight", the child's own entry hides
// the base one, and "only_in_base" is found through the parent.
TEST(Reflection, LookupsWalkParentsAndOwnMembersHideInherited) {
    using Mass = zs::LCLASS<&TestActor::mass, zs::MethodKind::Immediate>;
    static Mass base_size(&lookup_base(), "size", -1);
    static Mass base_only(&lookup_base(), "only_in_base", -1);
    static Mass child_size(&lookup_child(), "size", -1);
    static zs::PropertyTypeImpl<&TestValues::f> base_prop(&lookup_base(), "weight");
    static zs::PropertyTypeImpl<&TestValues::f> child_prop(&lookup_child(), "weight");

    EXPECT_EQ(lookup_child().method("size"), &child_size);
    EXPECT_EQ(lookup_base().method("size"), &base_size);
    EXPECT_EQ(lookup_child().method("only_in_base"), &base_only);
    EXPECT_EQ(lookup_child().property("weight"), &child_prop);
    EXPECT_EQ(lookup_base().property("weight"), &base_prop);
    EXPECT_EQ(lookup_child().method("missing"), nullptr);
    // Methods and properties live in separate tables, so a method name does not resolve as a
    // property.
    EXPECT_EQ(lookup_child().property("size"), nullptr) << "methods and properties are apart";
}

// A second record named TestValues, a second "add" method and a second "f" property are all
// registered. Each lookup still returns the entry registered first.
TEST(Reflection, FirstRecordRegisteredUnderANameWins) {
    static TypeInfo again("TestValues", &Object::CreateInstance, sizeof(Object), &Object::Type,
                          &Object::Type);
    EXPECT_EQ(TypeRegistry::instance().find_type("TestValues"), &TestValues::Type);

    MethodInfo* add = TestValues::Type.method("add");
    static zs::LCLASS<&TestValues::positive, zs::MethodKind::Immediate> second_add(&TestValues::Type, "add",
                                                                                   -1);
    EXPECT_EQ(TestValues::Type.method("add"), add);

    PropertyInfo* f = TestValues::Type.property("f");
    static zs::PropertyTypeImpl<&TestValues::i> second_f(&TestValues::Type, "f");
    EXPECT_EQ(TestValues::Type.property("f"), f);
}

TEST(Reflection, IsInstanceOf) {
    struct Case {
        const TypeInfo* type;
        const TypeInfo* kind;
        bool expected;
    };
    // is_instance_of counts a type as a kind of itself and of its ancestors, never of its
    // descendants, and unrelated types give false.
    const Case cases[] = {
        {&TestActor::Type, &TestActor::Type, true},
        {&TestActorChild::Type, &TestActor::Type, true},
        {&TestActorChild::Type, &Object::Type, true},
        {&TestActor::Type, &TestActorChild::Type, false},
        {&Object::Type, &TestActor::Type, false},
        {&Matrix44::Type, &Renderable::Type, false},
        {&VoidFunctionRenderable::Type, &Renderable::Type, true},
        {&MetaclassObject::Type, &Object::Type, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type->is_instance_of(c.kind), c.expected) << c.type->name() << " / " << c.kind->name();
}

// CaptureStdout collects both dumps into one string.
TEST(Reflection, PrintListsOwnMembersInNameOrder) {
    ::testing::internal::CaptureStdout();
    TestActor::Type.print();
    TestOwned::Type.print();
    // Only members declared on each record are listed, sorted by name. TestOwned has no methods
    // and two properties.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "methods:\n  init\n  mass\n  render\n  update\nproperties:\n"
              "methods:\nproperties:\n  delete_me\n  key\n");
}

// Overridable operations get fixed slot numbers, such as init 6, update 7 and render 9, and other
// methods get -1. TestActorChild's own jump takes 10, while its update keeps 7.
TEST(Reflection, SlotsComeFromTheOverridableOperationLists) {
    struct Case {
        const TypeInfo* type;
        const char* method;
        int slot;
    };
    const Case cases[] = {
        {&TestActor::Type, "init", 6},       {&TestActor::Type, "update", 7},
        {&TestActor::Type, "render", 9},     {&TestActor::Type, "mass", -1},
        {&TestActorChild::Type, "jump", 10}, {&TestActorChild::Type, "update", 7},
        {&TestValues::Type, "add", -1},      {&TestValues::Type, "sum", -1},
        {&TestValues::Type, "record", -1},   {&Matrix44::Type, "rotation", -1},
    };
    for (const Case& c : cases) {
        MethodInfo* m = c.type->method(c.method);
        ASSERT_NE(m, nullptr) << c.method;
        EXPECT_EQ(m->slot, c.slot) << c.type->name() << "::" << c.method;
    }
}

// Matrix44 gets methods from the script layer. Renderable gets no members, yet both core classes
// get a metaclass factory, unlike the two roots.
TEST(Reflection, CoreClassesGetTheirSurfacesFromTheScriptLayer) {
    for (const char* name : {"identity", "rotation", "orthographic_proj", "multiply"})
        EXPECT_NE(Matrix44::Type.method(name), nullptr) << name;
    EXPECT_TRUE(Renderable::Type.methods.empty());
    EXPECT_TRUE(Renderable::Type.properties.empty());
    EXPECT_NE(Matrix44::Type.metaclass_factory(), nullptr);
    EXPECT_NE(Renderable::Type.metaclass_factory(), nullptr);
    // The roots have no metaclass support.
    EXPECT_EQ(Object::Type.metaclass_factory(), nullptr);
    EXPECT_EQ(MetaclassObject::Type.metaclass_factory(), nullptr);
    EXPECT_EQ(TypeRegistry::instance().find_type("MetaclassObject"), &MetaclassObject::Type);
    EXPECT_EQ(MetaclassObject::Type.parent(), &Object::Type);
}

// Each misuse must end the process with exit code 1 and a matching message on stderr, which
// EXPECT_EXIT checks in a child process.
TEST(ReflectionDeathTest, MisusesStopTheProgram) {
    MetaclassObject base;
    EXPECT_EXIT(base.override("update", 1), ExitedWithCode(1), "MetaclassObject::override not implemented");
    EXPECT_EXIT(base.spawn(nullptr), ExitedWithCode(1), "MetaclassObject::spawn not implemented");

    // sum is registered as a Raw method, so the generic vtable and frame-binding entries are fatal
    // on it.
    const MethodInfo* raw = TestValues::Type.method("sum");
    EXPECT_EXIT(raw->vtable_lua_override(), ExitedWithCode(1), "vtable_lua_override not supported");
    EXPECT_EXIT(raw->LCframebind(nullptr, 1), ExitedWithCode(1), "LCframebind not supported");

    TestValues t;
    using Add = zs::LCLASS<&TestValues::add, zs::MethodKind::Immediate>;
    using Sum = zs::LCLASS<&TestValues::sum, zs::MethodKind::Raw>;
    // framebind on an Immediate method is fatal too, as is the Raw one.
    EXPECT_EXIT(Add::framebind(&t, 1.0f, 2.0f), ExitedWithCode(1), "framebind not supported");
    EXPECT_EXIT(Sum::framebind(&t, nullptr, 1), ExitedWithCode(1), "LCframebind not supported");
}
