/*
 * Implements the journaling test component: each lifecycle call appends its event and name to the
 * shared static journal unless quiet is set, and update also posts a message of post_kind from its
 * own game object to post_to whenever both are set, even when quiet.
 */
#include "test_parts.h"

#include "world/gameobject.h"

std::vector<std::string> TestPart::journal;

TestPart::TestPart(void* go) : Component(static_cast<GO*>(go), PRIORITY_NORMAL), name("script") {}
TestPart::TestPart(GO* go, ComponentPriority priority, const char* n) : Component(go, priority), name(n) {}
TestPart::~TestPart() {
    if (!quiet) journal.push_back("deleted " + name);
}
void TestPart::init() {
    if (!quiet) journal.push_back("init " + name);
}
void TestPart::update(float) {
    if (!quiet) journal.push_back("update " + name);
    if (post_kind >= 0 && post_to) post_to->send_message(go->create_message(post_kind, "x", 1));
}
void TestPart::messages_received() {
    if (!quiet) journal.push_back("messages " + name);
}
void TestPart::render(Camera*) {
    if (!quiet) journal.push_back("render " + name);
}

ZCLASS(TestPart, Component)
ZCLASS_END
