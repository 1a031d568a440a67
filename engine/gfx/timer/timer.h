#pragma once
// GPU frame times from a pair of timestamp queries a frame, read back a few
// frames later through a ring of four small buffers, never blocking the
// frame loop.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/gfx/gpu/gpu.h"

namespace qn {

struct TimerSlot {
  gpu::Buffer buffer;  // "timestamps readback": begin, end as u64
  // 0 free, 2 mapping requested, 3 mapped and ready, 1 mapping failed;
  // shared with the pending map callback.
  std::shared_ptr<uint8_t> state;
};

class GpuTimer {
 public:
  static constexpr uint32_t SLOTS = 4;

  // None when the device lacks timestamp queries.
  static std::optional<GpuTimer> create(const gpu::Device& device, const gpu::Queue& queue);

  // Polls without waiting, harvests, and takes slot `next` when it is free.
  void begin_frame(const gpu::Device& device);
  // The timestamp writes of this frame's first and last pass (when pending).
  gpu::QuerySet query_set;
  void resolve(gpu::CommandEncoder& encoder);
  void request_map();
  void harvest();
  // Blocks until submitted work is done and reads every timestamp back.
  void wait_idle(const gpu::Device& device);

  // One measured frame; samples with end <= begin or of 1000 ms or more are
  // dropped.
  void record_ticks(uint64_t begin, uint64_t end);

  gpu::Buffer resolve_buffer;  // "timestamps resolve", 256 bytes a slot
  TimerSlot slots[SLOTS];
  uint32_t next = 0;
  bool pending = false;
  uint32_t slot = 0;
  float period = 1;  // ns per tick
  std::optional<float> last_ms;
  std::optional<float> mean_ms;
  double total = 0;
  uint32_t count = 0;
};

}  // namespace qn
