// The "fade" module: one triangle over the whole target in the fade colour.
layout(std140, binding = 0) uniform Fade {
  vec4 color;
} fade;

#ifdef QN_VERTEX
void vs() {
  int i = gl_VertexID;
  vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
}
#else
layout(location = 0) out vec4 o_color;
void fs() { o_color = fade.color; }
#endif
