/*
 * Starts SDL and its window, turns SDL events into the engine's own, and changes the window on
 * request. Platform::State owns what a start acquires, and its destructor undoes it in order.
 * poll_events drains the queue through translate, which either appends an event for the caller or
 * updates the state that read_input later samples: press records, open pads, last device, dropped
 * files. Two process-wide variables under one mutex hold SDL to a single thread and a single live
 * platform. The window comes first; start_devices adds pads and audio afterwards.
 */
#include "engine/platform/sdl/platform.h"

#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/sdl/display_info.h"
#include "engine/platform/sdl/platform_state.h"

namespace qn {

namespace {

// SDL 3 refuses to start on any thread but its first one and allows one
// event queue; SDL 2 checks neither, so the layer does.
std::mutex g_start_mutex;
// Set by the first start attempt and kept after the platform is dropped, so a later start must
// come from the same thread. Guarded by g_start_mutex, like the flag below.
std::optional<std::thread::id> g_sdl_thread;
bool g_platform_alive = false;

// The flags name the subsystems that did start, since SDL counts a reference for each start. Video
// has no flag: callers get here only after it started.
void quit_started(bool pads, bool audio, bool events) {
  if (audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

// Asks the window for its size instead of using the event's, which is in points. Two resizes
// drained in one poll may therefore both carry the newest size.
void append_resized(Platform::State& s, std::vector<PlatformEvent>& out) {
  int w = 0, h = 0;
  sdl::window_size_in_pixels(s.window, w, h);
  out.push_back(PlatformEvent{PlatformEvent::Kind::Resized, 0, w, h});
}

void pad_added(Platform::State& s, int device_index) {
  if (!s.pad_subsystem) return;
  // An added event carries a device index, which shifts as devices come and go. The instance id
  // stays with the pad, so it is what the duplicate check compares and what later events name.
  SDL_JoystickID id = sdl::pad_id_of_device(device_index);
  if (id < 0) return;
  for (const OpenPad& p : s.pads)
    if (sdl::pad_id(p.pad) == id) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (!pad) return;
  // Plugging in a pad is enough to switch the label style and the last device to it, before any
  // button is pressed.
  s.devices.pad_style = detect_pad_style(pad);
  OpenPad opened;
  opened.pad = pad;
  s.pads.push_back(opened);
  s.devices.last_device = InputDevice::Gamepad;
}

// Here the id is an instance id, not a device index. The predicate closes the pad as it selects
// it; erase_if calls it once per entry, so no handle is closed twice. An unknown id changes
// nothing.
void pad_removed(Platform::State& s, SDL_JoystickID id) {
  std::erase_if(s.pads, [id](const OpenPad& p) {
    if (sdl::pad_id(p.pad) != id) return false;
    SDL_GameControllerClose(p.pad);
    return true;
  });
}

// The pointer leads into the pads vector, so it must not be kept across an added or removed pad.
OpenPad* open_pad(Platform::State& s, SDL_JoystickID id) {
  for (OpenPad& p : s.pads)
    if (sdl::pad_id(p.pad) == id) return &p;
  return nullptr;
}

void pad_button_down(Platform::State& s, const SDL_ControllerButtonEvent& e) {
  s.devices.last_device = InputDevice::Gamepad;
  if (OpenPad* p = open_pad(s, e.which)) {
    // The style follows the pad that was pressed, so with two different pads connected the labels
    // change with the one in use.
    s.devices.pad_style = detect_pad_style(p->pad);
    // Notes the press at once, so that a release before the next read_input does not lose it.
    // Buttons without a code still count for the last device.
    if (auto code = pad_button_code(e.button)) p->presses.press(*code);
  }
}

// A trigger pulled past the press point is a press of code 14 or 15.
void pad_axis(Platform::State& s, const SDL_ControllerAxisEvent& e) {
  // Goes to the device tracking first, so that stick axes and pads that are not open are still
  // seen there; only triggers continue below.
  apply_device_event(s.devices, DeviceEvent{.kind = DeviceEvent::Kind::PadAxis, .axis_value = e.value});
  const int trigger = e.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : e.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1 : -1;
  OpenPad* p = trigger < 0 ? nullptr : open_pad(s, e.which);
  if (!p) return;
  const bool down = e.value >= kTriggerPressed;
  // SDL sends many axis events during one pull, so only the step from up to down counts. Values
  // below, above, above, below, above the threshold record two presses.
  if (down && !p->triggers_down[size_t(trigger)]) p->presses.press(14u + unsigned(trigger));
  p->triggers_down[size_t(trigger)] = down;
}

void key_down(Platform::State& s, const SDL_KeyboardEvent& e) {
  apply_device_event(s.devices, DeviceEvent{.kind = DeviceEvent::Kind::KeyDown, .repeat = e.repeat != 0});
  // Auto-repeat reaches the device tracking, marked as such, but is no new press: otherwise a held
  // key would read as being struck again and again.
  if (e.repeat) return;
  for (int i = 0; i < kGameKeyCount; ++i)
    if (kGameKeyScancodes[size_t(i)] == e.keysym.scancode) s.key_presses.press(unsigned(i));
}

void device_event(Platform::State& s, DeviceEvent e) { apply_device_event(s.devices, e); }

// Handles one SDL event. Only quit, background, foreground, focus and resize are appended to out;
// the rest change the state or are just logged, and unlisted types are dropped.
void translate(Platform::State& s, const SDL_Event& ev, std::vector<PlatformEvent>& out) {
  using K = PlatformEvent::Kind;
  using D = DeviceEvent::Kind;
  switch (ev.type) {
    case SDL_QUIT: {
      log_lifecycle("SDL quit");
      out.push_back(PlatformEvent{K::Quit, 0, 0, 0});
      break;
    }
    case SDL_APP_TERMINATING: {
      log_lifecycle("SDL terminating");
      break;
    }
    case SDL_APP_LOWMEMORY: {
      log_lifecycle("SDL low memory");
      break;
    }
    case SDL_APP_WILLENTERBACKGROUND: {
      log_lifecycle("SDL will enter background");
      out.push_back(PlatformEvent{K::Background, 0, 0, 0});
      break;
    }
    case SDL_APP_DIDENTERBACKGROUND: {
      log_lifecycle("SDL did enter background");
      break;
    }
    case SDL_APP_WILLENTERFOREGROUND: {
      log_lifecycle("SDL will enter foreground");
      break;
    }
    case SDL_APP_DIDENTERFOREGROUND: {
      log_lifecycle("SDL did enter foreground");
      out.push_back(PlatformEvent{K::Foreground, 0, 0, 0});
      break;
    }
    case SDL_WINDOWEVENT: {
      switch (sdl::window_event(ev.window)) {
        case sdl::WindowEvent::Resized:
        case sdl::WindowEvent::PixelSizeChanged: append_resized(s, out); break;
        case sdl::WindowEvent::FocusGained: out.push_back(PlatformEvent{K::Focus, 1, 0, 0}); break;
        case sdl::WindowEvent::FocusLost: out.push_back(PlatformEvent{K::Focus, 0, 0, 0}); break;
        // Another display can have another refresh rate and other fullscreen sizes, so the stored
        // information is read anew.
        case sdl::WindowEvent::DisplayChanged: refresh_display_info(s.window); break;
        case sdl::WindowEvent::Other: break;
      }
      break;
    }
    case SDL_KEYDOWN: {
      key_down(s, ev.key);
      break;
    }
    case SDL_MOUSEMOTION: {
      device_event(s, DeviceEvent{.kind = D::MouseMotion, .dx = float(ev.motion.xrel), .dy = float(ev.motion.yrel)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      device_event(s, DeviceEvent{.kind = D::MouseButtonDown});
      // SDL numbers the buttons from 1, the mask from bit 0; five are read.
      if (ev.button.button >= 1 && ev.button.button <= 5) s.mouse_presses.press(unsigned(ev.button.button) - 1);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // The precise value keeps the fractions of a step that smooth wheels and touchpads send.
      device_event(s, DeviceEvent{.kind = D::MouseWheel, .wheel_y = ev.wheel.preciseY});
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      pad_axis(s, ev.caxis);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      pad_button_down(s, ev.cbutton);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      pad_added(s, ev.cdevice.which);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      pad_removed(s, ev.cdevice.which);
      break;
    }
    case SDL_CONTROLLERTOUCHPADDOWN: {
      device_event(s, DeviceEvent{.kind = D::PadTouchpadDown});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // SDL 2 has no canceled finger; a lost finger arrives as an up.
      D kind = ev.type == SDL_FINGERDOWN ? D::FingerDown : ev.type == SDL_FINGERUP ? D::FingerUp : D::FingerMotion;
      device_event(s, DeviceEvent{.kind = kind,
                                  .finger = std::uint64_t(ev.tfinger.fingerId),
                                  .x = ev.tfinger.x,
                                  .y = ev.tfinger.y});
      break;
    }
    case SDL_DROPFILE: {
      // The path is copied before the string is freed, and waits in the state until
      // take_chosen_files collects it.
      if (ev.drop.file) s.dropped_files.emplace_back(ev.drop.file);
      SDL_free(ev.drop.file);  // SDL 2 hands the string over to us
      break;
    }
    case SDL_DROPTEXT: {
      // Dropped text is not used, but its string is ours to free as well.
      SDL_free(ev.drop.file);
      break;
    }
    default:
      break;
  }
}

}  // namespace

Platform::Platform(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete State to
// delete it, and the header only declares that type.
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

const std::string& Platform::title() const { return state_->title; }

// The order matters: the audio device goes first, the pads and the window go before the subsystems
// they depend on, and the alive flag is cleared last, so no new start is accepted while this one
// is still being undone. A dialog still open is terminated and waited for.
Platform::State::~State() {
  close_audio(audio);
  for (const OpenPad& p : pads) SDL_GameControllerClose(p.pad);
  pads.clear();
  end_dialog(dialog);
  if (window) SDL_DestroyWindow(window);
  quit_started(pad_subsystem, audio_subsystem, events_subsystem);
  std::lock_guard lock(g_start_mutex);
  g_platform_alive = false;
}

Result<Platform> platform_start(std::string_view title, std::uint32_t width, std::uint32_t height) {
  auto p = platform_start_window(title, width, height);
  if (p.ok()) start_devices(*p);
  return p;
}

void start_devices(Platform& platform) {
  Platform::State& s = *platform.state_;
  // SDL counts subsystem starts, and the destructor gives back one of each, so a second call must
  // not add more. The flag is set before the attempts, so a failed subsystem is not tried again.
  if (s.devices_started) return;
  s.devices_started = true;
  // Pads already plugged in arrive as added events at the next poll.
  s.pad_subsystem = sdl::ok(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER));
  s.audio_subsystem = sdl::ok(SDL_InitSubSystem(SDL_INIT_AUDIO));
}

Result<Platform> platform_start_window(std::string_view title, std::uint32_t width, std::uint32_t height) {
  {
    std::lock_guard lock(g_start_mutex);
    // The thread is claimed before anything can fail, so even a failed first start fixes it.
    if (!g_sdl_thread) g_sdl_thread = std::this_thread::get_id();
    if (*g_sdl_thread != std::this_thread::get_id())
      return make_error("SDL can only be initialised from the main thread (the one that first started it)");
    if (g_platform_alive) return make_error("only one event queue may exist: the platform is already started");
  }
  // SDL 3 reports a Nintendo pad's face buttons by position, as the pad
  // button codes are; SDL 2 reports them by label unless told otherwise.
  // This is the one hint the layer sets.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (!sdl::ok(SDL_Init(0))) return make_error(SDL_GetError());
  if (!sdl::ok(SDL_InitSubSystem(SDL_INIT_VIDEO))) {
    // The text is copied first because SDL's error buffer should not be relied on after shutdown.
    std::string e = SDL_GetError();
    SDL_Quit();
    return make_error(e);
  }
  // For failures between the video start and the creation of the State, which takes over the
  // cleanup from then on. The text arrives as an owned string, built before SDL is shut down.
  auto fail = [](std::string text) {
    quit_started(false, false, false);
    return make_error(std::move(text));
  };
  // SDL takes int sizes: 2147483647 is the largest that fits, and 2147483648 would become negative
  // in the cast below.
  if (width > 2147483647u) return fail("Window width (" + std::to_string(width) + ") is too high.");
  if (height > 2147483647u) return fail("Window height (" + std::to_string(height) + ") is too high.");
  // The GPU layer wants OpenGL 4.5 core; it draws into its own targets, so
  // the window needs no depth or stencil.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  std::string title_text(title);
  // The GL attributes must be set before this call, since SDL picks the window's pixel format from
  // them; make_gl_context later creates its context with the same settings.
  SDL_Window* window =
      SDL_CreateWindow(title_text.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(width), int(height),
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return fail(std::string("SDL error: ") + SDL_GetError());
  {
    std::lock_guard lock(g_start_mutex);
    g_platform_alive = true;  // from here the State's drop undoes the start
  }
  auto s = std::make_unique<Platform::State>();
  s->title = std::move(title_text);
  s->window = window;
  if (!sdl::ok(SDL_InitSubSystem(SDL_INIT_EVENTS))) {
    std::string e = SDL_GetError();
    // Dropping the State destroys the window, shuts SDL down and clears the alive flag, so a later
    // start can succeed. The events flag is still false, so that subsystem is not quit.
    s.reset();
    return make_error(e);
  }
  s->events_subsystem = true;
  // Must come before the log line below, which reads the desktop rate stored here.
  refresh_display_info(s->window);
  int pw = 0, ph = 0;
  sdl::window_size_in_pixels(s->window, pw, ph);
  log_lifecycle("platform: window " + std::to_string(pw) + "x" + std::to_string(ph) + ", panel max " +
                rate_debug_text(desktop_refresh_rate()) + " Hz");
  return Platform(std::move(s));
}

std::vector<PlatformEvent> poll_events(Platform& platform) {
  Platform::State& s = *platform.state_;
  std::vector<PlatformEvent> out;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) translate(s, ev, out);
  // A dialog that has ended is noticed here, so its file is ready for take_chosen_files once this
  // call returns.
  poll_dialog(s.dialog);
  reap_url_openers();
  return out;
}

PixelSize window_pixel_size(const Platform& platform) {
  int w = 0, h = 0;
  sdl::window_size_in_pixels(platform.state_->window, w, h);
  return {std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0))};
}

std::uint32_t window_id(const Platform& platform) { return SDL_GetWindowID(platform.state_->window); }

void apply_window_mode(Platform& platform, DisplayMode mode, std::optional<PixelSize> fullscreen_size) {
  SDL_Window* w = platform.state_->window;
  // Switches on the number because platform.h declares the enum without its enumerators; the cases
  // follow the numbering given there.
  switch (std::uint8_t(mode)) {
    case 0: {  // windowed
      SDL_SetWindowFullscreen(w, 0);
      return;
    }
    case 2: {  // borderless: desktop-sized
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    case 1: {  // exclusive: the display mode first, then the switch
      std::optional<int> display = sdl::display_for_window(w);
      std::optional<SDL_DisplayMode> chosen;
      if (display && fullscreen_size) {
        if (auto modes = sdl::fullscreen_display_modes(*display)) {
          std::vector<DisplayModeInfo> infos;
          for (const SDL_DisplayMode& m : *modes) infos.push_back(sdl::mode_info(m));
          // The infos are built in the order of the SDL modes, so the index found in one list is
          // valid in the other.
          if (auto i = find_mode_of_size(infos, *fullscreen_size)) chosen = (*modes)[*i];
        }
      }
      // SDL 2 takes a null mode as "the window's size"; SDL 3's fallback is
      // the desktop mode, so pass that explicitly.
      if (!chosen && display) chosen = sdl::desktop_display_mode(*display);
      // With no display found there is no mode to set, and the switch to fullscreen is still
      // attempted with whatever mode the window has.
      if (chosen) SDL_SetWindowDisplayMode(w, &*chosen);
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
      return;
    }
    default:
      QN_CHECK(false, "apply_window_mode: unknown display mode");
  }
}

void set_window_size(Platform& platform, std::uint32_t width, std::uint32_t height) {
  SDL_Window* w = platform.state_->window;
  const float density = sdl::pixel_density(w);
  // SDL takes int points: saturate there, not at the u32 range.
  auto points = [density](std::uint32_t px) {
    // At density 2, 800 pixels become 400 points; 801 also give 400, because the cast cuts off the
    // fraction.
    float v = float(px) / density;
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
    if (!(v > 0)) return 0;
    // 2147483648 is the first float too large for an int, and casting it would be undefined. At
    // density 1 the largest u32 rounds to 4294967296 and is held at INT_MAX.
    if (v >= 2147483648.0f) return INT_MAX;
    return int(v);
  };
  SDL_SetWindowSize(w, points(width), points(height));
}

void set_window_title(Platform& platform, std::string_view title) {
  // A string_view need not end in a null character, which SDL's C string requires.
  std::string t(title);
  SDL_SetWindowTitle(platform.state_->window, t.c_str());
}

void set_window_icon(Platform& platform, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> rgba) {
  // The limit also keeps the row length within int: 65536 * 4 is 262144 bytes.
  if (width == 0 || height == 0 || width > 65536 || height > 65536) return;
  // Multiplied in 64 bits, because 65536 x 65536 x 4 is 17179869184 and would wrap to 0 in 32.
  if (std::uint64_t(width) * height * 4 != rgba.size()) return;
  // SDL wants a writable pointer and the surface only borrows the memory, so the copy has to live
  // until the surface is freed below.
  std::vector<std::uint8_t> copy(rgba.begin(), rgba.end());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), int(width), int(height), 32,
                                                            int(width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(platform.state_->window, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

}  // namespace qn
