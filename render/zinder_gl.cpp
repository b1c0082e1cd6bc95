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

#include "core/color.h"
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
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "unknown";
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

Program* renderer_link_shader(const char* vertex_file, const char* fragment_file, ...) {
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

    va_list args;
    va_start(args, fragment_file);
    for (int location = va_arg(args, int); location != ATTRIB_END; location = va_arg(args, int)) {
        const char* name = va_arg(args, const char*);
        glBindAttribLocation(program, GLuint(location), name);
    }
    va_end(args);

    glLinkProgram(program);
    // The program keeps what it needs; the shader objects go once linked.
    glDeleteShader(vertex_shader);
    glDeleteShader(fragment_shader);

    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        char log[1024] = "";
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        fail_exit("glLinkProgram: %s\n", log);
    }
    return new Program(int(program));
}

void program_bind_uniforms(Program* program, ...) {
    va_list args;
    va_start(args, program);
    for (int slot = va_arg(args, int); slot != UNIFORM_END; slot = va_arg(args, int)) {
        const char* name = va_arg(args, const char*);
        GLint location = glGetUniformLocation(GLuint(program->id), name);
        if (location < 0) fail_exit("glGetUniformLocation: %s error %d", name, location);
        program->uniforms[slot] = location;
    }
    va_end(args);
}

// ---------------------------------------------------------------------------
// The engine's programs. Every uniform listed here must be read by the
// shaders, or the compiler drops it and binding it is fatal.

Program* standard_program_loader() {
    Program* p = renderer_link_shader("standard.vert", "standard.frag",  //
                                      ATTRIB_VERTEX, "vertex",          //
                                      ATTRIB_TEX_COORD0, "tex_coord0", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_TEXTURE_UNIT0, "textureUnit0",  //
                          UNIFORM_MVP_MATRIX, "mvpMatrix", UNIFORM_END);
    return p;
}

Program* standard_color_program_loader() {
    Program* p = renderer_link_shader("standard_color.vert", "standard_color.frag",  //
                                      ATTRIB_VERTEX, "vertex",                      //
                                      ATTRIB_TEX_COORD0, "tex_coord0",              //
                                      ATTRIB_COLOR_COORD0, "color_coord0", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_TEXTURE_UNIT0, "textureUnit0",  //
                          UNIFORM_MVP_MATRIX, "mvpMatrix", UNIFORM_END);
    return p;
}

Program* solid_program_loader() {
    Program* p = renderer_link_shader("standard.vert", "solid.frag",  //
                                      ATTRIB_VERTEX, "vertex", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix",  //
                          UNIFORM_COLOR, "color", UNIFORM_END);
    return p;
}

Program* vertcolor_program_loader() {
    Program* p = renderer_link_shader("vertcolor.vert", "vertcolor.frag",  //
                                      ATTRIB_VERTEX, "vertex",            //
                                      ATTRIB_COLOR, "color", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix", UNIFORM_END);
    return p;
}

Program* vertcolortex_program_loader() {
    Program* p = renderer_link_shader("vertcolortex.vert", "vertcolortex.frag",  //
                                      ATTRIB_VERTEX, "vertex",                  //
                                      ATTRIB_COLOR, "color",                    //
                                      ATTRIB_TEX_COORD0, "tex_coord0", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix",  //
                          UNIFORM_TEXTURE_UNIT0, "textureUnit0", UNIFORM_END);
    return p;
}

Program* p_es_program_loader() {
    Program* p = renderer_link_shader("p_es.vert", "p_es.frag",  //
                                      ATTRIB_VERTEX, "vertex", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix",        //
                          UNIFORM_SCALE, "scale",                    //
                          UNIFORM_TEXTURE_UNIT0, "textureUnit0",     //
                          UNIFORM_TEX_BL, "tex_bl",                  //
                          UNIFORM_TEX_TR, "tex_tr", UNIFORM_END);
    return p;
}

Program* p_es2_program_loader() {
    Program* p = renderer_link_shader("p_es2.vert", "p_es2.frag",  //
                                      ATTRIB_VERTEX, "vertex",    //
                                      ATTRIB_TEX_COORD0, "tex_coord0", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix",  //
                          UNIFORM_TEXTURE_UNIT0, "textureUnit0", UNIFORM_END);
    return p;
}

Program* pc_es2_program_loader() {
    Program* p = renderer_link_shader("pc_es2.vert", "pc_es2.frag",  //
                                      ATTRIB_VERTEX, "vertex",      //
                                      ATTRIB_TEX_COORD0, "tex_coord0",  //
                                      ATTRIB_COLOR, "color", ATTRIB_END);
    program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix",  //
                          UNIFORM_TEXTURE_UNIT0, "textureUnit0", UNIFORM_END);
    return p;
}

// ---------------------------------------------------------------------------
// Streaming vertex buffers

static GLuint buffers[GL_BUFFER_RING_SIZE];
static int current_buffer = 0;

unsigned next_buffer() {
    GLuint name = buffers[current_buffer];
    current_buffer = (current_buffer + 1) % GL_BUFFER_RING_SIZE;
    return name;
}

void gl_stream_attribute(int attribute, const void* values, size_t bytes, int floats_per_vertex) {
    glBindBuffer(GL_ARRAY_BUFFER, next_buffer());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), values, GL_STREAM_DRAW);
    glEnableVertexAttribArray(GLuint(attribute));
    glVertexAttribPointer(GLuint(attribute), floats_per_vertex, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void gl_draw_tinted_quad(const float corners[4][2], const float texcoords[4][2], const Color colors[4]) {
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    float positions[6 * 3], uv[6 * 2], rgba[6 * 4];
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        positions[3 * i] = corners[k][0];
        positions[3 * i + 1] = corners[k][1];
        positions[3 * i + 2] = 0.0f;
        uv[2 * i] = texcoords[k][0];
        uv[2 * i + 1] = texcoords[k][1];
        rgba[4 * i] = colors[k].r;
        rgba[4 * i + 1] = colors[k].g;
        rgba[4 * i + 2] = colors[k].b;
        rgba[4 * i + 3] = colors[k].a;
    }
    glDisableVertexAttribArray(ATTRIB_COLOR);
    gl_stream_attribute(ATTRIB_VERTEX, positions, sizeof positions, 3);
    gl_stream_attribute(ATTRIB_TEX_COORD0, uv, sizeof uv, 2);
    gl_stream_attribute(ATTRIB_COLOR_COORD0, rgba, sizeof rgba, 4);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(ATTRIB_COLOR_COORD0);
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
    renderer->transform.orthographic_proj(0.0f, float(renderer->width), 0.0f,
                                          float(renderer->height), -1.0f, 1.0f);
}
