// GL backend: GL state, shader programs and their uniform slots, the ring of
// streaming vertex buffers, and the GL initializer the platform renderer
// runs once its context exists.
//
// Everything here runs on the render side, on the thread that owns the GL
// context: the program cache, the ring index and the current-program cache
// are unguarded globals of that thread. The header carries no GL types, so
// game-side code can include it without pulling in GL; the drawing steps
// the layers above render/ take are in render/gl_ops.h.
#pragma once

class Renderer;

// Uniform slots: index into Program::uniforms. UNIFORM_END closes a list
// given to program_bind_uniforms. Slot 3 names no uniform.
enum UniformSlot {
    UNIFORM_MVP_MATRIX = 0,     // "mvpMatrix": the renderer's transform, 4x4, no transpose
    UNIFORM_COLOR = 1,          // "color": flat RGBA
    UNIFORM_TEXTURE_UNIT0 = 2,  // "textureUnit0": always texture unit 0
    UNIFORM_SCALE = 4,          // "scale": particle point size
    UNIFORM_TEX_BL = 5,         // "tex_bl": one corner of the particle texture window
    UNIFORM_TEX_TR = 6,         // "tex_tr": the other corner
    UNIFORM_END = 7,
    UNIFORM_SLOT_COUNT = 7
};

// Vertex attribute locations, bound by name before linking. ATTRIB_END
// closes a list given to renderer_link_shader.
enum AttribLocation {
    ATTRIB_VERTEX = 0,        // "vertex": x, y, z
    ATTRIB_COLOR_COORD0 = 1,  // "color_coord0": RGBA
    ATTRIB_COLOR = 3,         // "color": RGBA
    ATTRIB_TEX_COORD0 = 7,    // "tex_coord0": s, t
    ATTRIB_END = 10
};

// One linked GLSL program with its uniform locations by slot. Programs are
// built once per loader and kept for the whole run (see get_program).
class Program {
public:
    int uniforms[UNIFORM_SLOT_COUNT];  // -1: slot not bound
    int id;                            // GL program name; -1: none

    // GL name of the program last made current through use(); 0 at start.
    static int current_program;

    Program();
    explicit Program(int gl_program);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Makes the program current, skipping glUseProgram when it already is.
    void use();
    // The location bound to `slot`; fatal ("uniform %d is not defined") when
    // the slot was never bound.
    int uniform(int slot) const;
};

using ProgramLoader = Program* (*)();

// The program built by `loader`, building it on the first call. The cache
// is keyed by the loader's address and never emptied.
Program* get_program(ProgramLoader loader);

// Compiles and links a program from two shader files (found by bare name or
// under the engine resource folder). The variable part is (int location,
// const char* attribute name) pairs, closed by ATTRIB_END. Fatal on compile
// ("glCompileShader: ...") or link ("glLinkProgram: ...") failure. The
// returned program has no uniform slot bound.
Program* renderer_link_shader(const char* vertex_file, const char* fragment_file, ...);

// Compiles one shader of `type` (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER)
// from `source`, with "#version 120" put in front of it; returns the GL
// shader name. Fatal with the info log and the source when it does not
// compile.
unsigned renderer_load_shader(const char* source, unsigned type);

// Looks up uniforms into slots. The variable part is (int slot, const char*
// uniform name) pairs, closed by UNIFORM_END. A uniform the program does not
// have (or that the compiler dropped as unused) is fatal.
void program_bind_uniforms(Program* program, ...);

// Reads one GL error; when there is one, writes
// "WARNING: GL_ERROR: <what> => <name>" to standard error and carries on.
void gl_check_(const char* what);
// The name gl_check_ prints for a GL error code ("unknown" for codes it
// does not name).
const char* gl_error_name(unsigned code);

// The engine's programs, one row each of the table in zinder_gl.cpp: its
// two shader files, the attribute locations bound before linking and the
// uniforms looked up into slots after it.
enum EngineProgram {
    PROGRAM_STANDARD,        // textured sprites
    PROGRAM_STANDARD_COLOR,  // textured sprites with a per-vertex tint
    PROGRAM_SOLID,           // flat-coloured rectangles
    PROGRAM_VERTCOLOR,       // meshes with per-vertex colours
    PROGRAM_VERTCOLORTEX,    // textured meshes with per-vertex colours
    PROGRAM_P_ES,            // point-sprite particles
    PROGRAM_P_ES2,           // quad particles
    PROGRAM_PC_ES2,          // coloured quad particles
    PROGRAM_COUNT
};

// Builds the table's row `which` into a new Program (fatal as
// renderer_link_shader and program_bind_uniforms are). Pass its loader to
// get_program rather than calling it directly.
Program* load_engine_program(EngineProgram which);

// The loader of one row: one function, so one cache entry, per row.
template <EngineProgram Which>
Program* engine_program_loader() {
    return load_engine_program(Which);
}

constexpr ProgramLoader standard_program_loader = engine_program_loader<PROGRAM_STANDARD>;
constexpr ProgramLoader standard_color_program_loader = engine_program_loader<PROGRAM_STANDARD_COLOR>;
constexpr ProgramLoader solid_program_loader = engine_program_loader<PROGRAM_SOLID>;
constexpr ProgramLoader vertcolor_program_loader = engine_program_loader<PROGRAM_VERTCOLOR>;
constexpr ProgramLoader vertcolortex_program_loader = engine_program_loader<PROGRAM_VERTCOLORTEX>;
constexpr ProgramLoader p_es_program_loader = engine_program_loader<PROGRAM_P_ES>;
constexpr ProgramLoader p_es2_program_loader = engine_program_loader<PROGRAM_P_ES2>;
constexpr ProgramLoader pc_es2_program_loader = engine_program_loader<PROGRAM_PC_ES2>;

// A claim on one streaming vertex buffer, kept on the stack of a drawing
// function: gl_memory_init takes the next name from the ring, claim gives
// `size` bytes of fresh storage to write, unclaim hands it to GL.
struct GLMemory {
    void* mapped = nullptr;  // write pointer while claimed; null otherwise
    unsigned size = 0;       // bytes claimed
    unsigned buffer = 0;     // GL buffer name from the ring
    // True while `mapped` points at heap memory instead of the buffer itself
    // (the buffer could not be mapped); unclaim uploads it and frees it.
    bool scratch = false;
};

// Number of buffers in the ring: a buffer name comes round again after
// this many claims, by which time GL has long finished with its old storage.
constexpr int GL_BUFFER_RING_SIZE = 30;

// Stores the next ring buffer name in m->buffer and advances the ring.
void gl_memory_init(GLMemory* m);
// Orphans the buffer's old storage, gives it `size` fresh bytes and returns
// a pointer to write them through (also stored in m->mapped). When the
// buffer cannot be mapped the pointer is to scratch memory instead, so the
// caller writes the same way and the draw still happens.
void* gl_memory_claim(GLMemory* m, unsigned size);
// Ends the claim: unmaps the buffer (or uploads the scratch copy) and sets
// m->mapped to null. Does nothing when nothing is claimed.
void gl_memory_unclaim(GLMemory* m);
// The next ring buffer name, for drawing code that uploads with
// glBufferData instead of mapping (gl_stream_attribute, render/gl_ops.h).
unsigned next_buffer();
// Lets go of the storage of every ring buffer used since the last call:
// the GL frees it once the draws already queued from it are done. Run at
// the end of each frame; otherwise each of the ring's buffers would keep
// its last frame's vertices until its name came round again, holding
// thirty claims' worth of memory (thirty frames of every sprite's
// vertices when one list fills a frame).
void gl_release_stream_storage();

// Quads one indexed draw takes at most: their vertices, four a quad, are
// numbered with 16-bit indices.
constexpr int GL_QUAD_BATCH = 16384;
// Binds the shared element buffer (made on the first call) numbering
// GL_QUAD_BATCH quads as triangles: 0 1 2, 2 3 0 for each quad's four
// vertices, 6 unsigned shorts a quad. Unbind it (element buffer 0) after
// drawing: code drawing from client-side indices needs none bound.
void gl_bind_quad_indices();

// GL version number read by the initializer (2.1, 4.5, ...).
extern float gl_version;

// Sets up GL state, the streaming buffers, the stock renderers, the viewport
// and the renderer's initial transform. Runs on the thread owning the context.
void renderer_gl_initialize(Renderer* renderer);
