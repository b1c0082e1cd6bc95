// Point-sprite particles: the atlas window is given by two corners,
// tex_tr = (u0, v0), the coordinates a sprite shows at its bottom-left, and
// tex_bl = (u1, v1), those at its top-right. gl_PointCoord runs from the
// point's top-left (0, 0) to its bottom-right (1, 1), so the particle shows
// its texture the same way up as a sprite quad does.
uniform sampler2D textureUnit0;
uniform vec2 tex_bl;
uniform vec2 tex_tr;

void main() {
    vec2 st = vec2(mix(tex_tr.x, tex_bl.x, gl_PointCoord.x),
                   mix(tex_bl.y, tex_tr.y, gl_PointCoord.y));
    gl_FragColor = texture2D(textureUnit0, st);
}
