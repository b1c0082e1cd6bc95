// Textured meshes with a colour per vertex.
uniform mat4 mvpMatrix;
attribute vec4 vertex;
attribute vec4 color;
attribute vec2 tex_coord0;
varying vec4 v_color;
varying vec2 v_tex_coord;

void main() {
    v_color = color;
    v_tex_coord = tex_coord0;
    gl_Position = mvpMatrix * vertex;
}
