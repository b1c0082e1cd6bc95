// Message records and their script form.
#include "world/message.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/fail.h"
#include "core/renderer.h"
#include "core/zinder.h"
#include "script/doc_table.h"
#include "world/gameobject.h"

// Builds message records in memory the caller provides (header followed by content bytes) and
// converts them to and from Lua message tables. Deleting a record stops the program, since records
// are never freed one by one. push() records each message it hands to a script in LiveMessages,
// which is keyed by the renderer's frame serial. check() accepts a table's "message" light
// userdata only when that set holds it for the current frame. A table kept into a later frame, or
// one carrying a foreign pointer, is therefore refused before its pointer is used.
void Message::operator delete(void*) { fail_exit("no need to delete messages"); }

Message* message_init(void* memory, GOHandle* source, int kind, const char* content, uint32_t length) {
    // Placement new puts the header at the start of the block; content() then points just past it.
    Message* m = new (memory) Message;
    m->source = source;
    m->kind = kind;
    m->length = length;
    // A null holder marks a message that is in no inbox or messages list yet.
    m->holder = nullptr;
    // With length 0 nothing is copied, so content may then be null.
    if (length) memcpy(m->content(), content, length);
    return m;
}

namespace {

// The messages handed to scripts in the current render frame: an open-
// addressing set of addresses, each slot stamped with the frame it was
// filled in. A new frame empties the set by moving on to a new stamp, so
// the slots are reused without clearing and a settled game never
// allocates here; the table only grows when one frame hands out more
// messages than any frame before.
class LiveMessages {
public:
    void add(const Message* m) {
        begin(current_frame());
        // Keeps at most half of the slots stamped with the current frame. This ensures every probe
        // loop meets a slot of an earlier frame and ends. On an empty table, (0 + 1) * 2 > 0
        // triggers the first growth to 256 slots.
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place(m);
    }
    bool contains(const Message* m) {
        begin(current_frame());
        // Before the first add there are no slots, and hash() would mask with an underflowed size.
        if (slots_.empty()) return false;
        for (size_t i = hash(m);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            // Probing stops at the first slot not stamped this frame, because place() never skips
            // such a slot, so m cannot lie beyond it.
            if (s.frame != frame_) return false;
            if (s.message == m) return true;
        }
    }

private:
    struct Slot {
        const Message* message = nullptr;
        unsigned long frame = 0;  // 0: never filled
    };

    static unsigned long current_frame() {
        Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
        // The stamp is the frame serial plus one, so it is never 0, the stamp of a slot that was
        // never filled. Without a renderer, every call sees stamp 1.
        return r ? r->frame_serial + 1 : 1;
    }
    void begin(unsigned long frame) {
        if (frame == frame_) return;
        frame_ = frame;
        // Only the count is reset; old slots keep their stale stamps and count as empty from now
        // on.
        count_ = 0;
    }
    size_t hash(const Message* m) const {
        // Drops the three low address bits, then masks the mixed value to the table size. The size
        // is always a power of two (256, doubled on each growth), so the mask works as a modulo.
        uintptr_t p = reinterpret_cast<uintptr_t>(m) >> 3;
        return static_cast<size_t>(p * 0x9E3779B97F4A7C15ull) & (slots_.size() - 1);
    }
    // A slot of an earlier frame counts as empty.
    void place(const Message* m) {
        for (size_t i = hash(m);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.frame != frame_) {
                s.message = m;
                s.frame = frame_;
                ++count_;
                return;
            }
            // A message already pushed this frame is not counted twice.
            if (s.message == m) return;
        }
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        // All slots of the new table are fresh, and only entries of the current frame are placed
        // again; entries from earlier frames are dropped.
        slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        count_ = 0;
        for (const Slot& s : old)
            if (s.frame == frame_) place(s.message);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    unsigned long frame_ = 0;
};

LiveMessages g_live_messages;

}  // namespace

// The message table's fields (written by push, read back by check) and the
// kinds the engine's components post.
static const zs::DocTable message_kinds(
    "messages", "Game objects and components", "Message kinds",
    "Game objects talk by messages: `target:send_message(go:create_message(kind, content))` "
    "posts one, and the target's initialised components receive it at the end of the world's "
    "update step, in `messages_received` (for CScripted, its `message_thread`), where "
    "`go:has_message(kind)` gives the message tables of that kind. A kind is any integer the game "
    "chooses; the engine's components post the kinds below. A message table `msg` has the fields "
    "below and lasts until the end of the frame it was made in.",
    {{"msg.source", "GO?",
      "The game object that made the message (the poster, or for a sensor contact the other game "
      "object); nil once it was deleted."},
     {"msg.content", "string", "The bytes given to `create_message`; \"\" when none were."},
     {"msg.message", "lightuserdata",
      "The engine's record, which `send_message` reads back; refused in a later frame."},
     {"0", "integer",
      "CSensor contact (the sensor's `kind`, 0 unless set): its game object started (content "
      "\"BEGIN\") or stopped (\"END\") touching the source."},
     {"1", "integer",
      "CTimer (the timer's `kind`, 1 unless set): its time ran out; the timer then deletes "
      "itself."},
     {"3", "integer",
      "CPlatformer: what its game object stands on changed (landing, leaving, stepping onto "
      "another); read its `parent`."},
     {"4", "integer",
      "FollowPathBrain: posted every update step while its game object rests at the end of its "
      "path."}});

void LuaValue<Message*>::check(lua_State* L, Message** out, int index) {
    // Made absolute because the pushes below would shift a negative index.
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) {
        char message[128];
        snprintf(message, sizeof message,
                 "expected message, got non-message-table (%s); make one with create_message",
                 luaL_typename(L, index));
        zs::arg_error(L, index, message);
    }
    lua_pushliteral(L, "message");
    // A raw read, so a metatable on the script's table cannot supply or hide the field.
    lua_rawget(L, index);
    if (lua_type(L, -1) != LUA_TLIGHTUSERDATA)
        zs::arg_error(L, index, "`message' field of message-table was not set; make one with create_message");
    Message* m = static_cast<Message*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // This rejects records from earlier frames, whose arena memory may be reused, and any other
    // light userdata. No field of m is read before this check passes.
    if (!g_live_messages.contains(m))
        zs::arg_error(L, index,
                      "this message is not one of this frame's: messages last one frame, so make a "
                      "new one with create_message");
    *out = m;
}

void LuaValue<Message*>::push(lua_State* L, Message* m) {
    if (!m) {
        lua_pushnil(L);
        return;
    }
    // Preallocates the three named fields set below.
    lua_createtable(L, 0, 3);
    LCpush_lut(L, m->source);
    lua_setfield(L, -2, "source");
    lua_pushlstring(L, m->content(), m->length);
    lua_setfield(L, -2, "content");
    lua_pushlightuserdata(L, m);
    lua_setfield(L, -2, "message");
    // Without this, check() would refuse the table even within the frame in which it was made.
    g_live_messages.add(m);
}
