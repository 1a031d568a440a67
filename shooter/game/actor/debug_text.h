#pragma once
// Text output for the debug forms that the state hash log hashes. The forms
// are streamed piece by piece into a sink, never built whole.
#include <cstdint>
#include <string>
#include <string_view>

namespace qn {

class TextOut {
 public:
  virtual void write(std::string_view text) = 0;

 protected:
  ~TextOut() = default;
};

// Collects the text (tests and tools).
class StringOut final : public TextOut {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Shortest digits that read back to the same f32: plain notation for 0 and
// magnitudes in [1e-4, 1e16) with at least one digit after the point, else
// exponent notation ("1e-5", "1.5e16"); "NaN", "inf", "-inf".
void write_f32(TextOut& out, float value);
std::string format_debug_f32(float value);

void write_u64(TextOut& out, std::uint64_t value);
void write_i64(TextOut& out, std::int64_t value);
inline void write_bool(TextOut& out, bool value) { out.write(value ? "true" : "false"); }

}  // namespace qn
