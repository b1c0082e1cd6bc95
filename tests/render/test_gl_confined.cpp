// Only render/ and platform/ talk to GL: the layers above draw through the
// operations of render/gl_ops.h, so another GL flavour changes render/
// alone. A scan of the other folders' sources keeps it so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

// A GL entry point called (glViewport(...)) or a GL header included, in the
// code part of a line.
bool uses_gl(const std::string& line) {
    static const std::regex gl(
        "\\bgl[A-Z]\\w*\\s*\\(|"
        "#\\s*include\\s*[<\"]((GL|GLES\\d*|OpenGL|EGL)/|SDL_opengl)");
    return std::regex_search(line.substr(0, line.find("//")), gl);
}

}  // namespace

TEST(GLConfined, TheScanSeesGLCallsAndHeadersOnly) {
    const struct {
        const char* line;
        bool gl;
    } cases[] = {
        {"    glViewport(0, 0, w, h);", true},
        {"x = glCheckFramebufferStatus (GL_FRAMEBUFFER);", true},
        {"#include <GL/glew.h>", true},
        {"#include <GLES2/gl2.h>", true},
        {"#  include \"SDL_opengl.h\"", true},
        {"    gl_viewport(0, 0, w, h);", false},  // the engine's own operations
        {"    toggleLight(true);", false},
        {"    GLMemory m;", false},
        {"    // glClear(GL_COLOR_BUFFER_BIT);", false},
        {"#include \"render/gl_ops.h\"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(uses_gl(c.line), c.gl) << c.line;
}

TEST(GLConfined, OnlyRenderAndPlatformSourcesCallGL) {
    const char* source_dir = getenv("ZINDER_SOURCE_DIR");
    ASSERT_NE(source_dir, nullptr);
    namespace fs = std::filesystem;
    int scanned = 0;
    for (const char* folder :
         {"core", "script", "audio", "world", "effects", "ai", "level", "components", "app"}) {
        fs::path dir = fs::path(source_dir) / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                EXPECT_FALSE(uses_gl(line)) << entry.path().string() << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(scanned, 20);
}
