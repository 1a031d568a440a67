#pragma once
// The program's only contact with SDL: one window, the event queue, which
// device the player used last, gamepads and touch fingers, dropped files,
// the open-file dialog, the audio device, opening a URL and the local time
// zone. Only our own types cross this header; SDL stays in the .cpp files.
//
// Implemented (SDL 2.26 underneath, with SDL 3's meanings):
//  [X] Window: made shown, resizable, high pixel density, OpenGL; title, icon,
//      size (pixels in, points to SDL), windowed / borderless / exclusive
//      fullscreen (exclusive sets the display mode first).
//  [X] Events: quit, app lifecycle (mobile only; tests push them), resize,
//      focus, display change, dropped files.
//  [X] Keyboard: the 27 game keys by scancode.
//  [X] Mouse: position in pixels, 5 buttons, precise wheel, device switch.
//  [X] Gamepads: opened on arrival (once per device), buttons, triggers,
//      left stick, first touchpad finger, label style (Xbox, PlayStation,
//      Nintendo, Steam Deck), Nintendo face buttons by position.
//  [X] Touch fingers.
//  [X] Presses of any length: a key, mouse button, pad button or finger
//      that went down and up again before a step read the devices is read
//      down once by the next read; two such presses read down, up, down.
//  [X] Display information: desktop rate and size, fullscreen sizes.
//  [X] Audio: one F32 stereo 44,100 Hz device pulling from a mix function.
//  [X] Open-file dialog through zenity; dropping a file always works.
//  [X] Open URL through xdg-open; local UTC offset.
//  [X] GL context of the window for the GPU layer; swap interval.
//  [ ] The dialog is not attached to the game window (zenity floats free).
//  [ ] Pixel density is 1 on X11 and offscreen (SDL 2 has no density call).
//
// LIMITATIONS: SDL 2 reports integer refresh rates (59.94 Hz reads as 60)
// and no mode density; mouse positions are whole points. No dialog where
// zenity is missing or cannot start; dropping a file still works then.
// DEPENDENCIES: SDL 2.26 (libsdl2), zenity and xdg-open at run time (both
// optional), POSIX posix_spawnp, waitpid, localtime_r.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/input_state.h"
#include "engine/core/result.h"

namespace qn {

// The display settings' window mode: 0 windowed, 1 fullscreen, 2 borderless.
enum class DisplayMode : std::uint8_t;

struct PlatformEvent {
  enum class Kind : std::uint8_t { Quit = 0, Focus = 1, Resized = 2, Background = 3, Foreground = 4 };
  Kind kind = Kind::Quit;
  std::uint8_t gained = 0;  // Focus: 1 gained, 0 lost
  std::int32_t width = 0;   // Resized: the window's pixel size when translated
  std::int32_t height = 0;

  friend bool operator==(const PlatformEvent&, const PlatformEvent&) = default;
};
static_assert(sizeof(PlatformEvent) == 12);

// Fills `out` with interleaved stereo f32 samples (out.size() is even: whole
// frames, left then right). Runs on SDL's audio thread: it must take the
// mixer's own lock and must not block for long. The game hands its mixer's
// `mix` here.
using AudioMix = std::function<void(std::span<float> out)>;

// The device snapshot's pixel size pairs: (width, height).
using PixelSize = std::pair<std::uint32_t, std::uint32_t>;

// Owned by the program's entry for the whole run; dropping it closes the
// audio device, the pads, a running dialog and the window, and shuts SDL down.
class Platform {
 public:
  Platform(Platform&&) noexcept;
  Platform& operator=(Platform&&) noexcept;
  ~Platform();

  // The title given at start; the loop builds its frame-rate title from it.
  const std::string& title() const;

  struct State;
  explicit Platform(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Main thread only. Errors: SDL's text, "Window width ({}) is too high.",
// "Window height ({}) is too high.", "SDL error: {}", a second platform
// while one lives, or a start from a thread other than SDL's first one.
Result<Platform> platform_start(std::string_view title, std::uint32_t width, std::uint32_t height);
// The same without the pads and the audio device, which wait for
// start_devices: a window can show its first frame without probing them.
Result<Platform> platform_start_window(std::string_view title, std::uint32_t width, std::uint32_t height);
// Starts SDL's gamepad and audio subsystems, once; failures only leave them
// off (no pad is opened, start_audio gives false).
void start_devices(Platform& platform);

// Everything translated since the last call, in arrival order. Also reads a
// finished file dialog's answer and updates the device state.
std::vector<PlatformEvent> poll_events(Platform& platform);

// The step's device snapshot; call after poll_events.
PlatformInput read_input(const Platform& platform);

// The window's drawable size in pixels.
PixelSize window_pixel_size(const Platform& platform);
// SDL's number of the window (1 for the program's only window).
std::uint32_t window_id(const Platform& platform);

// Windowed, borderless (desktop-sized) or exclusive fullscreen at the first
// display mode of that pixel size, else at the desktop mode. Failures ignored.
void apply_window_mode(Platform& platform, DisplayMode mode, std::optional<PixelSize> fullscreen_size);

// The caller's numbers are pixels; SDL's are points. Failures ignored.
void set_window_size(Platform& platform, std::uint32_t width, std::uint32_t height);
void set_window_title(Platform& platform, std::string_view title);
// width x height pixels, 4 bytes each (red, green, blue, alpha), rows top
// first; the bytes are copied. A buffer of the wrong length is ignored.
void set_window_icon(Platform& platform, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> rgba);

// Opens the default playback device (F32, 2 channels, 44,100 Hz) pulling
// from `mix`, and starts it. True when it plays; false leaves the game silent
// (the caller logs "audio unavailable"). Replaces an earlier device.
bool start_audio(Platform& platform, AudioMix mix);
// Nothing without a device; else the lifecycle event "audio paused (ok)" etc.
void set_audio_paused(Platform& platform, bool paused);

// One dialog at a time: a request while one is shown is dropped. Patterns
// are separated by ";" ("zip;bin"); a second filter "All files" (*) follows.
// Where the dialog cannot start, nothing is shown and file_dialog_open()
// is false again at once.
void open_file_dialog(Platform& platform, std::string_view filter_name, std::string_view patterns);
bool file_dialog_open();
// The dropped paths, then the ones chosen in the dialog; both emptied.
std::vector<std::filesystem::path> take_chosen_files(Platform& platform);

// The local time zone's offset from UTC in seconds, or 0.
std::int32_t local_utc_offset();

// Hands the URL to the desktop's opener (xdg-open); an error when it cannot
// start.
Status open_url(std::string_view url);

// The body of the audio callback: fills `bytes` bytes of `stream` with the
// mix's whole stereo frames (floor(bytes / 4) samples, made even) and zeroes
// the rest. Negative counts write nothing.
void audio_feed(const AudioMix& mix, std::uint8_t* stream, int bytes);

// The window's OpenGL context (4.5 core), current on the main thread while
// it lives. The GPU display makes its instance from it; drop it before the
// platform.
class GlContext {
 public:
  GlContext(GlContext&&) noexcept;
  GlContext& operator=(GlContext&&) noexcept;
  ~GlContext();

  // For gpu::Instance::from_current_context.
  static void* get_proc_address(const char* name);

  struct State;
  explicit GlContext(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
Result<GlContext> make_gl_context(Platform& platform);
// Shows the back buffer.
void swap_window(Platform& platform);
// 1 waits for vertical sync (Fifo), 0 does not (Immediate). False when the
// driver refuses and another interval stays in effect (Xvfb's GLX cannot
// change it: there 0 is granted, 1 refused).
bool set_swap_interval(Platform& platform, int interval);
// The intervals of {1, 0} that the current context grants, found by trying
// them (the interval in effect is restored): {1, 0} on most drivers, {0}
// under Xvfb, {} without a context. For the surface's present modes.
std::vector<int> supported_swap_intervals(Platform& platform);

}  // namespace qn
