// Messages between game objects: a kind number chosen by the game, the
// sender's handle and a byte string, posted to a game object's inbox and
// delivered to all of its initialised components at the end of the
// world's update step (World::deliver_messages), repeated until no game
// object has undelivered messages.
//
// A message lives in the render frame's arena (one block of header and
// content) and is never freed one by one. Messages still waiting in an
// inbox when the game's frame update ends were posted after their world's
// last update step (from the render pass, for example); the game copies
// them into its own arena for the next frame (Game::carry_messages), so
// they are delivered intact after the frame arena has been recycled.
//
// A message sits in one list at a time. Posting a message that is still
// waiting in an inbox or being delivered (forwarding it, or posting it
// twice) posts a copy, so the lists it is already in stay intact.
//
// Script form, the message table: {source = sender's handle or nil,
// content = the bytes as a string, message = light userdata of the record};
// only "message" is read back, and only in the render frame in which the
// table was made: a message's memory goes with its frame, so a table kept
// for a later frame, or a "message" field holding any other light userdata,
// is refused with a script error.
#pragma once

#include <cstdint>

#include "core/listlib.h"
#include "lua.hpp"
#include "script/value.h"
#include "script/script_type.h"

class GO;
class GOHandle;

struct Message {
    DLLNode_ node;     // in a game object's inbox or messages list
    GOHandle* source;  // sender's handle; null once the sender was deleted
    int kind;
    uint32_t length;  // content bytes
    GO* holder;       // the game object whose inbox or messages holds it; null when in none

    char* content() { return reinterpret_cast<char*>(this + 1); }
    const char* content() const { return reinterpret_cast<const char*>(this + 1); }
    // Bytes of the block that holds a message with `length` content bytes.
    static unsigned block_size(uint32_t length) { return static_cast<unsigned>(sizeof(Message)) + length; }

    // Messages go with their frame; deleting one stops the program with
    // "no need to delete messages".
    static void operator delete(void*);
};

// A message in `memory` (at least Message::block_size(length) bytes).
Message* message_init(void* memory, GOHandle* source, int kind, const char* content, uint32_t length);

template <>
struct zs::ScriptType<Message*> {
    static const char* name() { return "message"; }
};
template <>
struct LuaValue<Message*> {
    // "expected message, got non-message-table" when not a table;
    // "`message' field of message-table was not set" without the record.
    static void check(lua_State* L, Message** out, int index);
    static void push(lua_State* L, Message* value);
};
