// Quad particles: two triangles per particle with their own texture
// coordinates.
uniform mat4 mvpMatrix;
attribute vec4 vertex;
attribute vec2 tex_coord0;
varying vec2 v_tex_coord;

void main() {
    v_tex_coord = tex_coord0;
    gl_Position = mvpMatrix * vertex;
}
