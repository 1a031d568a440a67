/*
 * Brings up one headless device for the whole test binary, in the order instance, adapter, device
 * and queue. A failed step stores its error and returns early, leaving the device unset for
 * QN_REQUIRE_GPU to notice.
 */
#include "tests/engine/gfx/gpu/gpu_fixture.h"
#include "engine/gfx/gpu/leak_check.h"

namespace qn::test {

HeadlessGpu& headless_gpu() {
  // The static runs this lambda on the first call only, so a failure is kept too and not retried.
  static HeadlessGpu g = [] {
    HeadlessGpu h;
    auto inst = gpu::Instance::create_headless();
    if (!inst) {
      h.error = inst.error();
      return h;
    }
    h.instance = inst.value();
    auto ad = gpu::request_adapter(h.instance, {});
    if (!ad) {
      h.error = ad.error();
      return h;
    }
    h.adapter = ad.value();
    gpu::DeviceDescriptor dd;
    dd.label = "qn";
    // The mask requests timestamps only where the adapter offers them.
    dd.required_features = h.adapter.features() & gpu::FEATURE_TIMESTAMP_QUERY;
    dd.required_limits = gpu::Limits::downlevel_defaults();
    dd.required_limits.max_texture_dimension_1d = h.adapter.limits().max_texture_dimension_1d;
    dd.required_limits.max_texture_dimension_2d = h.adapter.limits().max_texture_dimension_2d;
    dd.required_limits.max_texture_dimension_3d = h.adapter.limits().max_texture_dimension_3d;
    auto dq = h.adapter.request_device(dd);
    if (!dq) {
      h.error = dq.error();
      return h;
    }
    h.device = dq.value().first;
    h.queue = dq.value().second;
    return h;
  }();
  return g;
}

}  // namespace qn::test
