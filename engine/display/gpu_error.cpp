/*
 * Logs every reported error, but keeps only the first in a mutex-guarded slot until it is taken.
 */
#include "engine/display/gpu_error.h"

#include <mutex>

#include "engine/core/log.h"

namespace qn {

namespace {
std::mutex g_lock;
std::optional<std::string> g_slot;
}  // namespace

void record_gpu_error(std::string_view text) {
  log_error("gpu: " + std::string(text));
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_slot) g_slot = std::string(text);
}

std::optional<std::string> take_gpu_error() {
  std::lock_guard<std::mutex> lock(g_lock);
  std::optional<std::string> out = std::move(g_slot);
  // A moved-from optional still holds a value, so without this reset the slot would never accept
  // another error.
  g_slot.reset();
  return out;
}

}  // namespace qn
