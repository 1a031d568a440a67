#pragma once
// The first GPU error that no error scope caught, kept for the run loop.
// The device's handler may run on any thread; the slot is locked.
#include <optional>
#include <string>
#include <string_view>

namespace qn {

// Logs the text at error level ("gpu: ...") and keeps it when the slot is
// empty; later texts are only logged until the slot is taken.
void record_gpu_error(std::string_view text);
// The kept text, if any; the slot is empty afterwards.
std::optional<std::string> take_gpu_error();

}  // namespace qn
