/*
 * Measures GPU frame time by rotating query pairs through slots. A frame calls begin_frame, then
 * resolve, then request_map, which clears pending and so would turn a later resolve into a no-op.
 * Map callbacks set a slot's state, and a later harvest turns the ticks into last_ms and mean_ms.
 */
#include "engine/gfx/timer/timer.h"

#include <cstring>

namespace qn {

std::optional<GpuTimer> GpuTimer::create(const gpu::Device& device, const gpu::Queue& queue) {
  if (!(device.features() & gpu::FEATURE_TIMESTAMP_QUERY)) return std::nullopt;
  GpuTimer t;
  t.query_set = device.create_query_set("frame timestamps", 2 * SLOTS);
  t.resolve_buffer = device.create_buffer(
      {"timestamps resolve", 256 * SLOTS, gpu::BufferUsage::QUERY_RESOLVE | gpu::BufferUsage::COPY_SRC, false});
  for (auto& s : t.slots) {
    s.buffer = device.create_buffer(
        {"timestamps readback", 16, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST, false});
    s.state = std::make_shared<uint8_t>(0);
  }
  t.period = queue.get_timestamp_period();
  return t;
}

void GpuTimer::begin_frame(const gpu::Device& device) {
  device.poll(false);
  harvest();
  if (*slots[next].state == 0) {
    pending = true;
    slot = next;
    next = (next + 1) % SLOTS;
  } else {
    // The next slot is still in use, so this frame goes unmeasured instead of waiting for it.
    pending = false;
  }
}

void GpuTimer::resolve(gpu::CommandEncoder& encoder) {
  if (!pending) return;
  // Slot 3, for example, uses queries 6 and 7 and the bytes from 768.
  encoder.resolve_query_set(query_set, 2 * slot, 2, resolve_buffer, 256ull * slot);
  encoder.copy_buffer_to_buffer(resolve_buffer, 256ull * slot, slots[slot].buffer, 0, 16);
}

void GpuTimer::request_map() {
  const bool was = pending;
  pending = false;
  if (!was) return;
  auto state = slots[slot].state;
  *state = 2;
  // The state becomes 2 first, so a callback run at once is not overwritten; the lambda's own
  // shared_ptr keeps the flag alive if the timer goes first.
  slots[slot].buffer.map_async([state](bool ok) { *state = ok ? 3 : 1; });
}

void GpuTimer::record_ticks(uint64_t begin, uint64_t end) {
  if (!(begin < end)) return;
  // A period of 1 ns and 16,000,000 ticks give 16 ms.
  const double ms = static_cast<double>(period) * static_cast<double>(end - begin) / 1'000'000.0;
  if (!(ms >= 0 && ms < 1000)) return;
  last_ms = static_cast<float>(ms);
  total += ms;
  count += 1;
  // The mean is renewed after 30 accepted samples and holds still in between.
  if (count > 29) {
    mean_ms = static_cast<float>(total / count);
    total = 0;
    count = 0;
  }
}

void GpuTimer::harvest() {
  for (auto& s : slots) {
    if (*s.state == 1) {
      *s.state = 0;
    } else if (*s.state == 3) {
      auto bytes = s.buffer.get_mapped_range();
      if (bytes.size() < 16) continue;
      uint64_t ticks[2];
      std::memcpy(ticks, bytes.data(), 16);
      s.buffer.unmap();
      *s.state = 0;
      record_ticks(ticks[0], ticks[1]);
    }
  }
}

void GpuTimer::wait_idle(const gpu::Device& device) {
  device.poll(true);
  harvest();
  device.poll(true);
  harvest();
}

}  // namespace qn
