#pragma once
// The platform's state behind its public header. Private to this folder.
#include <sys/types.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/sdl/device_state.h"
#include "engine/platform/sdl/platform.h"
#include "engine/platform/sdl/press_latch.h"
#include "engine/platform/sdl/sdl_shim.h"

namespace qn {

struct OpenPad {
  SDL_GameController* pad = nullptr;
  PressLatch presses;                   // by pad button code
  std::array<bool, 2> triggers_down{};  // left, right, as their events last said
};

// The running zenity of the open-file dialog: its answer comes through a
// non-blocking pipe that poll_events reads.
struct DialogProcess {
  pid_t pid = -1;
  int fd = -1;
  std::string answer;
  bool too_long = false;
};

struct AudioDevice {
  SDL_AudioDeviceID id = 0;
  std::unique_ptr<AudioMix> mix;  // read by the audio thread until closed
};

struct Platform::State {
  SDL_Window* window = nullptr;
  std::vector<OpenPad> pads;
  std::string title;
  std::vector<std::filesystem::path> dropped_files;
  AudioDevice audio;
  DeviceState devices;
  PressLatch key_presses;    // by game key index
  PressLatch mouse_presses;  // by mouse button bit
  bool pad_subsystem = false;
  bool audio_subsystem = false;
  bool events_subsystem = false;
  bool devices_started = false;  // start_devices ran
  DialogProcess dialog;

  ~State();
};

// Updates the process-wide display information from the window's display.
void refresh_display_info(SDL_Window* window);

// The dialog's side of poll_events and of dropping the platform.
void poll_dialog(DialogProcess& dialog);
void end_dialog(DialogProcess& dialog);
// Reaps finished URL openers.
void reap_url_openers();

PadStyle detect_pad_style(SDL_GameController* pad);
// The pad button code of an SDL button, or none for a button not read.
std::optional<unsigned> pad_button_code(int sdl_button);
void close_audio(AudioDevice& audio);

}  // namespace qn
