// GL backend: the GL state set once at start-up, shader programs built from
// the engine's shader files and cached per loader, uniform slots, the
// reporting-only GL error check and the ring of streaming vertex buffers.
//
// All of it belongs to the thread that owns the GL context; nothing here is
// locked.
#include "render/zinder_gl.h"

#include <GL/glew.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/fail.h"
#include "core/renderer.h"
#include "core/utils.h"
#include "render/image_decode.h"
#include "render/sprite_renderers.h"

float gl_version = 0.0f;

// ---------------------------------------------------------------------------
// Errors

const char* gl_error_name(unsigned code) {
    switch (code) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "unknown";
    }
}

void gl_check_(const char* what) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    fprintf(stderr, "WARNING: GL_ERROR: %s => %s\n", what, gl_error_name(error));
    fprintf(stderr, "\n");
}

// ---------------------------------------------------------------------------
// Programs

int Program::current_program = 0;

Program::Program() : id(-1) {
    for (int& u : uniforms) u = -1;
}

Program::Program(int gl_program) : id(gl_program) {
    for (int& u : uniforms) u = -1;
}

Program::~Program() {
    if (id == -1) return;
    // Keep the current-program cache exact: a later program may be given
    // the same GL name.
    if (current_program == id) {
        glUseProgram(0);
        current_program = 0;
    }
    glDeleteProgram(GLuint(id));
}

void Program::use() {
    if (id == current_program) return;
    glUseProgram(GLuint(id));
    current_program = id;
}

int Program::uniform(int slot) const {
    if (slot < 0 || slot >= UNIFORM_SLOT_COUNT || uniforms[slot] == -1)
        fail_exit("uniform %d is not defined", slot);
    return uniforms[slot];
}

static std::map<ProgramLoader, Program*>& program_cache() {
    static std::map<ProgramLoader, Program*> cache;
    return cache;
}

Program* get_program(ProgramLoader loader) {
    std::map<ProgramLoader, Program*>& cache = program_cache();
    auto found = cache.find(loader);
    if (found != cache.end()) return found->second;
    Program* program = loader();
    cache.emplace(loader, program);
    return program;
}

unsigned renderer_load_shader(const char* source, unsigned type) {
    GLuint shader = glCreateShader(type);
    gl_check_("glCreateShader");

    // The sources are written for GLSL 1.20 without a version line; one
    // buffer serves every compile (shaders are built once each, at start-up
    // or on a program's first use).
    static const size_t kSourceMax = 8192;
    static char* versioned = nullptr;
    if (!versioned) versioned = static_cast<char*>(malloc(kSourceMax));
    snprintf(versioned, kSourceMax, "#version 120\n%s", source);

    const GLchar* text = versioned;
    glShaderSource(shader, 1, &text, nullptr);
    gl_check_("glShaderSource");
    glCompileShader(shader);
    gl_check_("glCompileShader");

    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_FALSE) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        fail_exit("glCompileShader: %s, %s\n", log, source);
    }
    return shader;
}

namespace {

// A program between its shaders' compilation and its link: attribute
// locations are bound in between.
struct UnlinkedProgram {
    GLuint program;
    GLuint vertex_shader;
    GLuint fragment_shader;
};

UnlinkedProgram compile_program(const char* vertex_file, const char* fragment_file) {
    char* vertex_text = filename_slurp(vertex_file);
    char* fragment_text = filename_slurp(fragment_file);

    fprintf(stderr, "INFO: renderer_load_shader: %s\n", vertex_file);
    GLuint vertex_shader = renderer_load_shader(vertex_text, GL_VERTEX_SHADER);
    fprintf(stderr, "INFO: renderer_load_shader: %s\n", fragment_file);
    GLuint fragment_shader = renderer_load_shader(fragment_text, GL_FRAGMENT_SHADER);
    free(vertex_text);
    free(fragment_text);

    GLuint program = glCreateProgram();
    glAttachShader(program, vertex_shader);
    glAttachShader(program, fragment_shader);
    return {program, vertex_shader, fragment_shader};
}

Program* link_program(const UnlinkedProgram& unlinked) {
    glLinkProgram(unlinked.program);
    // The program keeps what it needs; the shader objects go once linked.
    glDeleteShader(unlinked.vertex_shader);
    glDeleteShader(unlinked.fragment_shader);

    GLint linked = GL_FALSE;
    glGetProgramiv(unlinked.program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        char log[1024] = "";
        glGetProgramInfoLog(unlinked.program, sizeof(log), nullptr, log);
        fail_exit("glLinkProgram: %s\n", log);
    }
    return new Program(int(unlinked.program));
}

void bind_uniform(Program* program, int slot, const char* name) {
    GLint location = glGetUniformLocation(GLuint(program->id), name);
    if (location < 0) fail_exit("glGetUniformLocation: %s error %d", name, location);
    program->uniforms[slot] = location;
}

}  // namespace

Program* renderer_link_shader(const char* vertex_file, const char* fragment_file, ...) {
    UnlinkedProgram unlinked = compile_program(vertex_file, fragment_file);
    va_list args;
    va_start(args, fragment_file);
    for (int location = va_arg(args, int); location != ATTRIB_END; location = va_arg(args, int)) {
        const char* name = va_arg(args, const char*);
        glBindAttribLocation(unlinked.program, GLuint(location), name);
    }
    va_end(args);
    return link_program(unlinked);
}

void program_bind_uniforms(Program* program, ...) {
    va_list args;
    va_start(args, program);
    for (int slot = va_arg(args, int); slot != UNIFORM_END; slot = va_arg(args, int)) {
        const char* name = va_arg(args, const char*);
        bind_uniform(program, slot, name);
    }
    va_end(args);
}

// ---------------------------------------------------------------------------
// The engine's programs. Every uniform listed here must be read by the
// shaders, or the compiler drops it and binding it is fatal.

namespace {

struct NamedLocation {
    int location;      // AttribLocation or UniformSlot
    const char* name;  // null: an unused entry
};

struct ProgramRecipe {
    EngineProgram which;  // the row's own index, checked below
    const char* vertex_file;
    const char* fragment_file;
    NamedLocation attributes[4];
    NamedLocation uniforms[UNIFORM_SLOT_COUNT];
};

constexpr ProgramRecipe kPrograms[] = {
    {PROGRAM_STANDARD,
     "standard.vert",
     "standard.frag",
     {{ATTRIB_VERTEX, "vertex"}, {ATTRIB_TEX_COORD0, "tex_coord0"}},
     {{UNIFORM_TEXTURE_UNIT0, "textureUnit0"}, {UNIFORM_MVP_MATRIX, "mvpMatrix"}}},
    {PROGRAM_STANDARD_COLOR,
     "standard_color.vert",
     "standard_color.frag",
     {{ATTRIB_VERTEX, "vertex"}, {ATTRIB_TEX_COORD0, "tex_coord0"}, {ATTRIB_COLOR_COORD0, "color_coord0"}},
     {{UNIFORM_TEXTURE_UNIT0, "textureUnit0"}, {UNIFORM_MVP_MATRIX, "mvpMatrix"}}},
    {PROGRAM_SOLID,
     "standard.vert",
     "solid.frag",
     {{ATTRIB_VERTEX, "vertex"}},
     {{UNIFORM_MVP_MATRIX, "mvpMatrix"}, {UNIFORM_COLOR, "color"}}},
    {PROGRAM_VERTCOLOR,
     "vertcolor.vert",
     "vertcolor.frag",
     {{ATTRIB_VERTEX, "vertex"}, {ATTRIB_COLOR, "color"}},
     {{UNIFORM_MVP_MATRIX, "mvpMatrix"}}},
    {PROGRAM_VERTCOLORTEX,
     "vertcolortex.vert",
     "vertcolortex.frag",
     {{ATTRIB_VERTEX, "vertex"}, {ATTRIB_COLOR, "color"}, {ATTRIB_TEX_COORD0, "tex_coord0"}},
     {{UNIFORM_MVP_MATRIX, "mvpMatrix"}, {UNIFORM_TEXTURE_UNIT0, "textureUnit0"}}},
    {PROGRAM_P_ES,
     "p_es.vert",
     "p_es.frag",
     {{ATTRIB_VERTEX, "vertex"}},
     {{UNIFORM_MVP_MATRIX, "mvpMatrix"},
      {UNIFORM_SCALE, "scale"},
      {UNIFORM_TEXTURE_UNIT0, "textureUnit0"},
      {UNIFORM_TEX_BL, "tex_bl"},
      {UNIFORM_TEX_TR, "tex_tr"}}},
    {PROGRAM_P_ES2,
     "p_es2.vert",
     "p_es2.frag",
     {{ATTRIB_VERTEX, "vertex"}, {ATTRIB_TEX_COORD0, "tex_coord0"}},
     {{UNIFORM_MVP_MATRIX, "mvpMatrix"}, {UNIFORM_TEXTURE_UNIT0, "textureUnit0"}}},
    {PROGRAM_PC_ES2,
     "pc_es2.vert",
     "pc_es2.frag",
     {{ATTRIB_VERTEX, "vertex"}, {ATTRIB_TEX_COORD0, "tex_coord0"}, {ATTRIB_COLOR, "color"}},
     {{UNIFORM_MVP_MATRIX, "mvpMatrix"}, {UNIFORM_TEXTURE_UNIT0, "textureUnit0"}}},
};

constexpr bool rows_in_enum_order() {
    for (int i = 0; i < PROGRAM_COUNT; ++i)
        if (kPrograms[i].which != i) return false;
    return true;
}
static_assert(sizeof kPrograms / sizeof kPrograms[0] == PROGRAM_COUNT, "one row per engine program");
static_assert(rows_in_enum_order(), "kPrograms[i] is the row of EngineProgram i");

}  // namespace

Program* load_engine_program(EngineProgram which) {
    const ProgramRecipe& recipe = kPrograms[which];
    UnlinkedProgram unlinked = compile_program(recipe.vertex_file, recipe.fragment_file);
    for (const NamedLocation& a : recipe.attributes)
        if (a.name) glBindAttribLocation(unlinked.program, GLuint(a.location), a.name);
    Program* program = link_program(unlinked);
    for (const NamedLocation& u : recipe.uniforms)
        if (u.name) bind_uniform(program, u.location, u.name);
    return program;
}

// ---------------------------------------------------------------------------
// Streaming vertex buffers

static GLuint buffers[GL_BUFFER_RING_SIZE];
static bool filled[GL_BUFFER_RING_SIZE];  // given storage since the last release
static int current_buffer = 0;

unsigned next_buffer() {
    GLuint name = buffers[current_buffer];
    filled[current_buffer] = true;
    current_buffer = (current_buffer + 1) % GL_BUFFER_RING_SIZE;
    return name;
}

void gl_release_stream_storage() {
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    for (int i = 0; i < GL_BUFFER_RING_SIZE; ++i) {
        if (!filled[i]) continue;
        filled[i] = false;
        glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
        glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(bound));
}

void gl_memory_init(GLMemory* m) { m->buffer = next_buffer(); }

void* gl_memory_claim(GLMemory* m, unsigned size) {
    m->size = size;
    glBindBuffer(GL_ARRAY_BUFFER, m->buffer);
    // Fresh storage every claim: GL may still be drawing from the old one,
    // and respecifying lets it hand that off instead of waiting for it.
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
    m->mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    gl_check_("glMapBuffer");
    m->scratch = false;
    if (!m->mapped) {
        // The caller still gets memory to write; unclaim uploads it.
        m->mapped = malloc(size ? size : 1);
        m->scratch = true;
    }
    return m->mapped;
}

void gl_memory_unclaim(GLMemory* m) {
    if (!m->mapped) return;
    glBindBuffer(GL_ARRAY_BUFFER, m->buffer);
    if (m->scratch) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, m->size, m->mapped);
        free(m->mapped);
        m->scratch = false;
    } else {
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    m->mapped = nullptr;
}

static GLuint quad_indices = 0;

void gl_bind_quad_indices() {
    if (quad_indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_indices);
        return;
    }
    // Built once, at the first sprite list; the heap copy goes after upload.
    GLushort* index = new GLushort[GL_QUAD_BATCH * 6];
    for (int q = 0; q < GL_QUAD_BATCH; ++q) {
        const GLushort v = GLushort(q * 4);
        GLushort* i = index + q * 6;
        i[0] = v;
        i[1] = GLushort(v + 1);
        i[2] = GLushort(v + 2);
        i[3] = GLushort(v + 2);
        i[4] = GLushort(v + 3);
        i[5] = v;
    }
    glGenBuffers(1, &quad_indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(GLushort) * GL_QUAD_BATCH * 6), index,
                 GL_STATIC_DRAW);
    gl_check_("quad indices");
    delete[] index;
}

// ---------------------------------------------------------------------------
// Initializer

void renderer_gl_initialize(Renderer* renderer) {
    fprintf(stderr, "INFO: renderer_gl_init\n");
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    gl_version = version ? float(atof(version)) : 0.0f;
    fprintf(stderr, "INFO: opengl version %f\n", gl_version);
    // Pictures are checked against the largest texture before they are decoded.
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    if (max_texture > 0) image_set_max_size(max_texture);

    glEnable(GL_TEXTURE_2D);
    gl_check_("GL_TEXTURE_2D");
    glEnable(GL_BLEND);
    gl_check_("GL_BLEND");
    glEnable(GL_POINT_SPRITE);
    gl_check_("GL_POINT_SPRITE");
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glGenBuffers(GL_BUFFER_RING_SIZE, buffers);
    current_buffer = 0;
    quad_indices = 0;  // a new context: made again at its first use

    glClearColor(240.0f / 255.0f, 240.0f / 255.0f, 225.0f / 255.0f, 1.0f);
    gl_check_("vertex arrays");

    // The five stock renderers, each without a program until its first draw.
    renderer_make_stock_renderers(renderer);
    gl_check_("setup");

    glViewport(0, 0, GLsizei(renderer->width), GLsizei(renderer->height));
    renderer->transform.orthographic_proj(0.0f, float(renderer->width), 0.0f, float(renderer->height), -1.0f,
                                          1.0f);
}
