#pragma once
// Scenes and tasks that record what the game step does with them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shooter/game/task/game_state.h"
#include "shooter/game/task/task.h"

namespace qn::testing {

using Log = std::vector<std::string>;

struct FakeScene : Scene {
  FakeScene(std::string name, Log& log) : name(std::move(name)), log(log) {}
  // The destructor writes to the log, so the log must outlive the scene, and also any game state
  // that owns it.
  ~FakeScene() override { log.push_back("drop " + name); }

  bool enter(GameState& s) override {
    log.push_back("enter " + name);
    // The hook runs even when enter_result is false, so a test can change the state and still
    // refuse the entry.
    if (on_enter) on_enter(s);
    return enter_result;
  }
  void leave(GameState&) override { log.push_back("leave " + name); }
  void step(GameState& s) override {
    log.push_back("step " + name);
    if (on_step) on_step(s);
  }
  void draw(GameState&) override { log.push_back("draw " + name); }
  bool fixed_view(GameState&) override { return fixed; }

  std::string name;
  Log& log;
  bool enter_result = true;
  bool fixed = false;
  std::function<void(GameState&)> on_enter;
  std::function<void(GameState&)> on_step;
};

struct FakeTask : Task {
  FakeTask(std::string name, Log& log) : name(std::move(name)), log(log) {}
  ~FakeTask() override { log.push_back("drop " + name); }

  // All fake tasks share one type id, so a lookup by type cannot tell them apart; use the name or
  // the item id.
  TaskTypeId type_id() const override { return {1, 2}; }
  bool enter(GameState&) override {
    log.push_back("enter " + name);
    return enter_result;
  }
  void leave(GameState&) override { log.push_back("leave " + name); }
  bool step(GameState& s) override {
    log.push_back("step " + name);
    // When a hook is set, its result replaces the default true.
    if (on_step) return on_step(s);
    return true;
  }
  void draw(GameState&) override { log.push_back("draw " + name); }
  bool visible() const override { return is_visible; }

  std::string name;
  Log& log;
  bool enter_result = true;
  bool is_visible = true;
  std::function<bool(GameState&)> on_step;
};

inline std::unique_ptr<FakeTask> fake_task(const std::string& name, Log& log) {
  return std::make_unique<FakeTask>(name, log);
}

// A state without the fade task: lists start empty.
inline std::unique_ptr<GameState> bare_state() {
  auto s = std::make_unique<GameState>();
  // Commands need a mixer behind the handle, so each state gets one of its own and tests share no
  // voices.
  s->audio = new_audio_engine(kGameVoices);
  return s;
}

// Ids of a list, in order.
inline std::vector<std::uint64_t> ids(const GameState& s, int list) {
  std::vector<std::uint64_t> out;
  // list must be a valid index: the cast turns a negative number into a huge one.
  for (const TaskItem& it : s.tasks[static_cast<std::size_t>(list)].items) out.push_back(it.id);
  return out;
}

}  // namespace qn::testing
