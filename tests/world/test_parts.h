// A component class for the world tests: it logs what the world does to it
// ("init A", "update A", "messages A", "render A", "deleted A") into one
// shared journal, and can post messages from its update.
#pragma once

#include <string>
#include <vector>

#include "world/component.h"

class TestPart : public Component {
    ZREFLECTED
    std::string name;
    int post_kind = -1;  // >= 0: post a message of this kind to `post_to` on update
    GO* post_to = nullptr;
    bool quiet = false;  // journal nothing (for allocation counts)

    explicit TestPart(void* go);
    TestPart(GO* go, ComponentPriority priority, const char* name);
    ~TestPart() override;

    void init() override;
    void update(float dt) override;
    void messages_received() override;
    void render(Camera*) override;

    static std::vector<std::string> journal;
};
