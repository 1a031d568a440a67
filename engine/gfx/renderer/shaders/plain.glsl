// The "plain" module: one triangle over the whole target, one bilinear
// fetch a pixel, blended over the target. The yardstick frame costs are
// measured against on one adapter.
layout(binding = 0) uniform sampler2D src;  // group 0: binding 0 src, binding 1 smp

#ifdef QN_VERTEX
layout(location = 0) out vec2 v_uv;
void vs() {
  int i = gl_VertexID;
  vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
  v_uv = uv * 3.7;
}
#else
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void fs() { o_color = texture(src, v_uv) * 0.5; }
#endif
