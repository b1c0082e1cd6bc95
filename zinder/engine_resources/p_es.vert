// Point-sprite particles: one point per particle, `scale` pixels across.
uniform mat4 mvpMatrix;
uniform float scale;
attribute vec4 vertex;

void main() {
    gl_PointSize = scale;
    gl_Position = mvpMatrix * vertex;
}
