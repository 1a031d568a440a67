#pragma once
// The one record that holds everything the game keeps between steps. Built
// once by new_game_state and handed by reference to every scene and task.
// Main thread only; the mixer behind `audio` locks itself.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/sound.h"
#include "engine/gfx/canvas/canvas.h"
#include "shooter/art/art.h"
#include "shooter/game/actor/pool.h"
#include "shooter/game/actor/templates.h"
#include "shooter/game/assets/asset_set.h"
#include "shooter/game/assets/pat_sprites.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/input/game_input.h"
#include "shooter/game/input/menu_input.h"
#include "shooter/game/options/option_model.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/replay/replay_state.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/game_settings.h"
#include "shooter/game/settings/settings.h"
#include "shooter/game/task/random.h"
#include "shooter/game/task/sine.h"
#include "shooter/game/task/task.h"
#include "shooter/game/text/fonts.h"

namespace qn {

// Game key bits (keys, key_edges, pause_mask, battle_keys).
namespace key {
inline constexpr std::uint16_t kUp = 0x1;
inline constexpr std::uint16_t kDown = 0x2;
inline constexpr std::uint16_t kLeft = 0x4;
inline constexpr std::uint16_t kRight = 0x8;
constexpr std::uint16_t button(int n) { return static_cast<std::uint16_t>(0x100u << n); }
inline constexpr std::uint16_t kShot = 0x100;
inline constexpr std::uint16_t kSlow = 0x200;
inline constexpr std::uint16_t kWeapon = 0x800;
inline constexpr std::uint16_t kPause = 0x8000;
}  // namespace key

// Bits of GameState::flags.
inline constexpr std::uint32_t kFlagPaused = 0x800;
inline constexpr std::uint32_t kFlagPauseRequest = 0x1000;
inline constexpr std::uint32_t kFlagUnpauseRequest = 0x2000;
inline constexpr std::uint32_t kFlagBackground = 0x8000;
inline constexpr std::uint32_t kFlagResetToTitle = 0x10000;

// Voice of the stage music; sound slot n plays on voice n below it.
inline constexpr std::uint32_t kMusicVoice = 32;
inline constexpr std::uint32_t kGameVoices = 40;

// The battle area in logical units.
struct Arena {
  float width = 640.0f;
  float height = 480.0f;
  std::uint8_t hd = 0;
  friend bool operator==(const Arena&, const Arena&) = default;
};

inline constexpr Arena kClassicArena{640.0f, 480.0f, 0};

// A linear tint over the whole picture, advanced by the fade task.
// Channels in the order red, green, blue, alpha.
struct FadeState {
  std::array<std::int16_t, 4> current{};
  std::array<std::int16_t, 4> start{};
  std::array<std::int16_t, 4> delta{};
  std::int16_t length = 0;  // steps of the running fade; 0 none
  std::uint16_t step = 0;   // steps done
};

// Starts a fade from `from` to `to` over `length` steps.
void start_fade(FadeState& fade, const std::array<std::int16_t, 4>& from,
                const std::array<std::int16_t, 4>& to, std::int16_t length);

// The rules of a run.
struct GameRules {
  std::int16_t mode = 0;         // 0 normal, 1 without bonus time
  std::int16_t time_limit = 180; // seconds; 0 counts up without limit
  std::int16_t stock = 0;        // ships at the start; 0 unlimited
  std::int16_t extend = 0;       // 0 none, 1 per cleared stage, 2 per 100 parts
  friend bool operator==(const GameRules&, const GameRules&) = default;
};

// Little-endian packing, 16 bits each: mode, time_limit, stock, extend.
// The key also selects the score table and is stored in replays.
inline constexpr std::uint64_t rules_to_key(const GameRules& r) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.mode)) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.time_limit)) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.stock)) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.extend)) << 48;
}
inline constexpr GameRules rules_from_key(std::uint64_t key) {
  return GameRules{static_cast<std::int16_t>(static_cast<std::uint16_t>(key)),
                   static_cast<std::int16_t>(static_cast<std::uint16_t>(key >> 16)),
                   static_cast<std::int16_t>(static_cast<std::uint16_t>(key >> 32)),
                   static_cast<std::int16_t>(static_cast<std::uint16_t>(key >> 48))};
}
static_assert(rules_to_key(GameRules{}) == kDefaultRuleKey);

// Bits of Game::flags.
inline constexpr std::uint32_t kGameTimerUp = 0x1;
inline constexpr std::uint32_t kGameBonusTime = 0x2;
inline constexpr std::uint32_t kGameTimerRuns = 0x4;
inline constexpr std::uint32_t kGameOver = 0x8;

// The battle summary.
struct Game {
  std::optional<std::uint16_t> player;
  std::optional<std::uint16_t> boss;
  std::uint32_t flags = 0;
  std::int32_t timer = 0;
  std::int32_t bonus = 0;
  std::int32_t frames = 0;
  GameRules rules{0, 180, 0, 0};
  std::int16_t lives = 0;         // -1 unlimited
  std::int16_t extend_count = 0;  // -1 not counting
};

// Sets the rules, flags, timer, lives and counters of a new run from the
// rule key (the battle's start and a replay's header both use this).
void setup_game_rules(Game& game, std::uint64_t rule_key);

// A touch area that the input guide collects while it is drawn.
struct HudItem {
  std::string name;
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowPixels {
  std::uint32_t width = 640;
  std::uint32_t height = 480;
};

struct GameState {
  GameState();
  ~GameState();
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  // --- Input block (written by the application's update before each step)
  GameInput input;  // gestures, the player's screen point and the aim values
  bool player_present = false;
  std::array<std::uint8_t, 16> key_table{12, 13, 14, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7};
  std::uint64_t mapped_buttons = 8;
  std::uint16_t keys = 0;
  std::uint16_t key_edges = 0;  // keys not held in the previous step
  std::uint16_t prev_keys = 0;
  std::uint16_t pause_mask = 0;  // key bits whose new press toggles pause
  std::uint8_t quit_pressed = 0;
  std::uint8_t reset_pressed = 0;
  std::uint8_t quit_held = 0;
  std::uint8_t reset_held = 0;

  // --- Sounds (copied from the asset set; a slot may be empty)
  std::optional<Music> music;
  std::vector<std::optional<Sound>> sounds;
  PendingSounds pending_sounds;  // decoded into `sounds` when first played

  GameSettings settings = default_game_settings();
  Canvas canvas;
  Fonts fonts;
  std::array<TaskList, 2> tasks;  // list 0 runs before the scene, list 1 after
  PatSprites sheet_sprites;
  ActorPool actors;
  Boss boss;

  // --- Run counters
  std::string pending_replay;  // record names of the replay listing
  std::string last_replay;
  std::uint64_t rule_key = kDefaultRuleKey;  // rules of the next game
  std::uint32_t score = 0;
  std::uint32_t final_frames = 0;
  std::uint16_t final_stage = 0;
  std::uint16_t dead_count = 0;  // player deaths
  std::uint32_t option_bits = 0;  // 0x1 record every stage, 0x2 pausing allowed, 0x4 English boss names
  std::int32_t stage = 0;
  float se_volume = 1.0f;
  float bgm_volume = 1.0f;
  std::array<std::uint8_t, 3> stage_music_flags{};

  ReplayState replay;

  // --- Paths and profile
  Settings settings_store;  // qn-vode.ini
  std::filesystem::path home = ".";
  Profile profile;
  OptionModel options = new_option_model();

  // --- HUD
  std::vector<HudItem> hud_items;  // emptied by the game step before drawing
  std::uint32_t hud_flags = 0;
  std::optional<float> fps_right_limit;  // where the overlay's frame-rate text must end
  std::uint32_t hud_state_a = 0;  // message in progress
  std::uint32_t hud_state_b = 0;  // message requested: 1 banner, 2 game over, 3 stage result
  std::vector<ActorText> actor_texts;  // what Text sprites draw
  std::array<char, 4> entered_name{};  // the last name entry's name, zero-padded

  std::array<ScoreTable, 2> score_tables;  // the current arena's first during a battle

  // --- Menu
  std::optional<ScoreEntry> pending_entry;  // a finished run waiting for name entry
  MenuInput menu_input;

  // --- Scene switching
  std::unique_ptr<Scene> pending_scene;
  std::uint64_t update_us = 0;
  std::uint64_t draw_us = 0;
  std::uint32_t flags = 0;  // kFlag*
  std::uint32_t frame_counter = 0;  // steps run while not paused
  std::uint32_t scene_frames = 0;   // steps since the current scene was entered
  std::uint8_t running = 1;         // 0 while paused
  std::uint8_t switch_requested = 0;

  Art art;

  // --- Audio
  AudioEngine audio;
  std::array<std::uint8_t, 8> music_flags{};
  std::function<void(GameState&)> frame_hook;  // end of every battle step
  WindowPixels window_pixels;

  // --- Spawn templates, effect descriptions and the player area
  SpawnState spawn;

  Game game;
  Arena arena;
  FadeState screen_fade;

  // --- Battle control
  std::uint32_t battle_bits = 0;  // 0x1 replay playing, 0x2 demos cycle, 0x4 stage music on
  std::uint32_t play_mode = 0;    // 0 normal, 1 demo replay, 2 chosen replay
  std::uint32_t music_mode = 0;
  std::uint32_t last_stage_score = 0;
  std::int16_t end_fade_length = 0;
  std::int16_t end_fade_step = 0;
  std::uint16_t stage_phase = 0;
  std::uint16_t phase_counter = 0;
  std::uint16_t battle_keys = 0;
  std::uint16_t battle_edges = 0;
  std::uint32_t seed = 1;
  float logical_width = 640.0f;
  std::uint8_t hd_arena = 0;
  std::uint8_t guide_mode = 255;  // 255: no screen asked for a guide
  std::uint8_t pad_style = 1;     // label style of the pad used last (Xbox until a pad is seen)
};

// Builds the state: fonts, sheet sprites, plan and boss, canvas, mixer of
// `voices` voices, actor pool, spawn templates, the first boss, the fade task.
std::unique_ptr<GameState> new_game_state(const Art& art, const AssetSet& assets,
                                          std::uint32_t voices);

// Sound slot n on voice n, volume 1, no loop; nothing for a missing slot.
void play_se(GameState& state, std::size_t slot);
void play_se_on(GameState& state, std::uint32_t voice, std::size_t slot);
// The music on voice 32, looping, volume 1; nothing without music.
void play_stage_music(GameState& state);

// HD (width from logical_width, rounded, 270..1920) when hd_arena is 1.
Arena arena_from_settings(const GameState& state);
// Stores the arena and sizes everything that depends on it.
void set_arena(GameState& state, const Arena& arena);

struct VisibleSpan {
  float x0 = 0;
  float width = 0;
};
// The horizontal span of logical units the window shows.
VisibleSpan visible_span(const GameState& state);

}  // namespace qn
