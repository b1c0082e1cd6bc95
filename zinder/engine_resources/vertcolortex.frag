// Textured meshes: the texel multiplied by the interpolated vertex colour.
uniform sampler2D textureUnit0;
varying vec4 v_color;
varying vec2 v_tex_coord;

void main() {
    gl_FragColor = texture2D(textureUnit0, v_tex_coord) * v_color;
}
