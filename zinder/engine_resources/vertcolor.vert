// Meshes with a colour per vertex, interpolated across each triangle.
uniform mat4 mvpMatrix;
attribute vec4 vertex;
attribute vec4 color;
varying vec4 v_color;

void main() {
    v_color = color;
    gl_Position = mvpMatrix * vertex;
}
