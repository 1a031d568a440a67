/*
 * Runs one game step: two task lists around the current scene, first updating, then drawing, then
 * applying what was asked for meanwhile. Tasks and the scene are moved out of their slots while
 * they run, so they may change the lists or request another scene without destroying themselves.
 * Scene switches, resets to the title and pauses are only recorded as flags and take effect near
 * the end of run_frame, in that fixed order.
 */
#include "shooter/game/task/task.h"

#include <chrono>
#include <iterator>

#include "engine/core/check.h"
#include "shooter/game/task/game_state.h"

namespace qn {

namespace {

TaskList& task_list(GameState& state, int list) {
  QN_CHECK(list == 0 || list == 1, "task list must be 0 or 1");
  return state.tasks[static_cast<std::size_t>(list)];
}

std::uint64_t elapsed_us(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

}  // namespace

// Returns the list size when the id is absent. Callers keep ids across calls because indexes shift
// with each insertion or removal.
std::size_t TaskList::find(std::uint64_t id) const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return i;
  }
  return items.size();
}

// Calls enter before the task is in the list; a task that refuses gets leave and is never
// inserted. The position argument alone decides the place, as the list is not sorted by priority.
AddedTask add_task(GameState& state, int list, std::unique_ptr<Task> task, std::uint16_t priority,
                   TaskPosition position, std::uint64_t reference_id) {
  QN_CHECK(task != nullptr, "add_task without a task");
  task_list(state, list);  // checks the list number before entering
  if (!task->enter(state)) {
    task->leave(state);
    return {};
  }
  // The task's enter may have changed the list; look it up afresh.
  TaskList& tl = task_list(state, list);
  const std::uint64_t id = tl.next_id++;
  std::size_t at = tl.items.size();
  if (position == TaskPosition::Front) {
    at = 0;
  } else if (position == TaskPosition::After) {
    const std::size_t ref = tl.find(reference_id);
    // An unknown reference falls back to the end; a reference at index 2 puts the new task at 3.
    at = ref < tl.items.size() ? ref + 1 : tl.items.size();
  }
  tl.items.insert(tl.items.begin() + static_cast<std::ptrdiff_t>(at),
                  TaskItem{std::move(task), id, priority});
  return {true, id};
}

void remove_task_at(GameState& state, int list, std::size_t index) {
  TaskList& tl = task_list(state, list);
  QN_CHECK_INDEX(index, tl.items.size());
  // The item is taken out before leave runs, so leave sees a list without it and may change that
  // list itself.
  std::unique_ptr<Task> task = std::move(tl.items[index].task);
  tl.items.erase(tl.items.begin() + static_cast<std::ptrdiff_t>(index));
  // An absent task is the one running now: it is dropped by with_task.
  if (task) task->leave(state);
}

void remove_task_by_id(GameState& state, int list, std::uint64_t id) {
  const std::size_t at = task_list(state, list).find(id);
  if (at < task_list(state, list).items.size()) remove_task_at(state, list, at);
}

void remove_tasks_from(GameState& state, int list, std::uint16_t priority) {
  std::size_t i = 0;
  // The size is read afresh each round because leave may alter the list. After a removal the index
  // stays, since the next item has slid into it.
  while (i < task_list(state, list).items.size()) {
    if (task_list(state, list).items[i].priority >= priority) {
      remove_task_at(state, list, i);
    } else {
      ++i;
    }
  }
}

// Lends the task to the action and puts it back by id. Its item stays in the list with an empty
// pointer meanwhile, which is how nested calls and remove_task_at recognise a running task.
WithTaskResult with_task(GameState& state, int list, std::size_t index,
                         const std::function<bool(Task&, GameState&)>& action) {
  TaskList& tl = task_list(state, list);
  QN_CHECK_INDEX(index, tl.items.size());
  TaskItem& item = tl.items[index];
  if (!item.task) return {true, index, true};  // nested call on a running task
  // Copied now because the action may make the vector reallocate, after which item must not be
  // touched.
  const std::uint64_t id = item.id;
  std::unique_ptr<Task> task = std::move(item.task);
  const bool result = action(*task, state);
  // The action may have added or removed items: find ours again.
  TaskList& after = task_list(state, list);
  const std::size_t at = after.find(id);
  if (at < after.items.size()) {
    after.items[at].task = std::move(task);  // drops anything put there meanwhile
    return {true, at, result};
  }
  return {false, 0, result};  // removed while running: dropped without leave
}

// Steps the tasks whose priority number is at most max_priority. A task added behind the running
// one is still reached in this pass; one added in front is not, because the walk goes on from the
// running task's new index.
void run_tasks(GameState& state, int list, std::uint16_t max_priority) {
  static const std::function<bool(Task&, GameState&)> step = [](Task& t, GameState& s) {
    return t.step(s);
  };
  std::size_t i = 0;
  while (i < task_list(state, list).items.size()) {
    if (task_list(state, list).items[i].priority > max_priority) {
      ++i;
      continue;
    }
    const WithTaskResult r = with_task(state, list, i, step);
    if (!r.found) continue;  // the next item moved into this index
    if (r.result) {
      i = r.index + 1;
    } else {
      // A step that returns false ends its task, and this path does call leave.
      remove_task_at(state, list, r.index);
      i = r.index;
    }
  }
}

// Priority plays no part here, so tasks that a pause keeps from stepping are still drawn.
void draw_task_list(GameState& state, int list) {
  static const std::function<bool(Task&, GameState&)> draw = [](Task& t, GameState& s) {
    if (t.visible()) t.draw(s);
    return true;
  };
  std::size_t i = 0;
  while (i < task_list(state, list).items.size()) {
    const WithTaskResult r = with_task(state, list, i, draw);
    i = r.found ? r.index + 1 : i;
  }
}

void request_scene(GameState& state, std::unique_ptr<Scene> scene) {
  state.pending_scene = std::move(scene);  // an earlier pending one is dropped unentered
  state.switch_requested = 1;
}

// A switch with nothing pending leaves the slot empty, and the following run_frame call returns
// false.
void request_no_scene(GameState& state) {
  state.pending_scene.reset();
  state.switch_requested = 1;
}

// Installs a scene at once, outside the switch at the end of run_frame. If enter refuses, the slot
// keeps what it had.
bool install_scene(SceneSlot& slot, GameState& state, std::unique_ptr<Scene> scene) {
  QN_CHECK(scene != nullptr, "install_scene without a scene");
  if (!scene->enter(state)) {
    scene->leave(state);
    return false;
  }
  slot.current = std::move(scene);
  state.scene_frames = 0;
  state.switch_requested = 0;
  return true;
}

namespace {

// Step 2 of the game step: quit, back and reset decisions.
void decide_quit_and_reset(GameState& state, bool& back) {
  const bool q = state.quit_pressed != 0;
  const bool r = state.reset_pressed != 0;
  const bool fixed = state.canvas.full_window != 0;  // the previous step's view
  const bool g = state.menu_input.guide_back != 0;
  const bool mobile = state.settings.is_mobile();
  const bool may_pause = state.pause_mask != 0;
  const bool player = state.player_present;
  const bool paused = (state.flags & kFlagPaused) != 0;
  const bool guide = state.guide_mode != 0;  // 255 (none set) counts too
  // In a fixed view a mobile quit or the guide's back turns into a back press while a guide counts
  // as shown; any other quit ends the run.
  if (fixed) {
    const bool mobile_back = q && mobile && guide;
    if (mobile_back || (g && guide)) {
      back = true;
      state.menu_input.back_pressed = 1;  // the scene sees it as a back press
    }
    if (q && !mobile_back) request_no_scene(state);
  } else {
    if (q && !mobile) request_no_scene(state);
    // In a battle-sized view these cases lead to the title instead of ending the run. Back while
    // paused is left out, as decide_pause can use it to resume.
    if ((q && mobile) || (g && !may_pause) || (player && back && !paused)) {
      state.flags |= kFlagResetToTitle;
    }
  }
  if (r) state.flags |= kFlagResetToTitle;
}

// Step 3: pause and unpause requests.
void decide_pause(GameState& state, bool back) {
  if (state.flags & kFlagBackground) return;
  const bool paused = (state.flags & kFlagPaused) != 0;
  // The pause key toggles and returns at once, so a click in the same step cannot add a second
  // request.
  if ((state.key_edges & state.pause_mask) != 0) {
    state.flags |= paused ? kFlagUnpauseRequest : kFlagPauseRequest;
    return;
  }
  const std::uint8_t device = state.menu_input.input_device;
  const bool pointer = device == static_cast<std::uint8_t>(InputDevice::Mouse) ||
                       device == static_cast<std::uint8_t>(InputDevice::Touch);
  // A pointer can only resume, never pause, and only where a pause key is set.
  if (paused && state.pause_mask != 0 && pointer && (state.menu_input.clicked != 0 || back)) {
    state.flags |= kFlagUnpauseRequest;
  }
}

// The canvas's logical size for the scene about to draw.
Vec2 view_size(const GameState& state, bool fixed) {
  if (!fixed) return {state.arena.width, state.arena.height};
  const GameSettings& s = state.settings;
  // A device chosen in the settings overrides the one used last.
  const std::uint8_t device = s.guide_device ? static_cast<std::uint8_t>(*s.guide_device)
                                             : state.menu_input.input_device;
  const bool tall = s.input_guide == InputGuideMode::Always ||
                    (s.input_guide == InputGuideMode::Touch &&
                     device == static_cast<std::uint8_t>(InputDevice::Touch));
  return {640.0f, tall ? 500.0f : 480.0f};
}

}  // namespace

bool run_frame(SceneSlot& slot, GameState& state) {
  if (!slot.current) return false;
  // The slot stays empty until the scene is put back or replaced below; if neither happens, the
  // run is over.
  std::unique_ptr<Scene> scene = std::move(slot.current);

  bool back = state.menu_input.back_pressed != 0;
  // Must come before decide_pause, because it may turn a quit or guide press into the back that is
  // passed on.
  decide_quit_and_reset(state, back);
  decide_pause(state, back);

  const auto t0 = std::chrono::steady_clock::now();
  // While paused the scene gets no step and only tasks up to kPriorityAlways run, but drawing
  // below goes on.
  if (state.flags & kFlagPaused) {
    run_tasks(state, 0, kPriorityAlways);
    run_tasks(state, 1, kPriorityAlways);
  } else {
    run_tasks(state, 0, kPriorityScene);
    scene->step(state);
    run_tasks(state, 1, kPriorityScene);
  }

  const auto t1 = std::chrono::steady_clock::now();
  const bool fixed = scene->fixed_view(state);
  state.canvas.clear();
  state.canvas.full_window = fixed ? 1 : 0;
  state.canvas.size = view_size(state, fixed);
  // Reset before drawing so that the value left afterwards comes from this picture; the next
  // step's quit decision reads it.
  state.guide_mode = 255;
  state.hud_items.clear();
  draw_task_list(state, 0);
  scene->draw(state);
  draw_task_list(state, 1);
  const auto t2 = std::chrono::steady_clock::now();
  state.update_us = elapsed_us(t0, t1);
  state.draw_us = elapsed_us(t1, t2);

  if (state.flags & kFlagResetToTitle) {
    // Keeps the title from starting paused. If a pause was requested in the same running step, the
    // two cancel and the game stays unpaused.
    state.flags |= kFlagUnpauseRequest;
    remove_tasks_from(state, 0, kPriorityScene);
    remove_tasks_from(state, 1, kPriorityScene);
    if (slot.title_factory) {
      // Replaces any scene already pending. Without a title the tasks are still removed, but no
      // switch is added.
      if (std::unique_ptr<Scene> title = slot.title_factory()) request_scene(state, std::move(title));
    }
    state.flags &= ~kFlagResetToTitle;
  }

  if (state.switch_requested) {
    scene->leave(state);
    // Cleared before the next scene's enter, so a switch requested inside enter survives and is
    // handled one step later.
    state.switch_requested = 0;
    state.scene_frames = 0;
    std::unique_ptr<Scene> next = std::move(state.pending_scene);
    // The old scene has left and is destroyed before the next one enters.
    scene.reset();
    if (next) {
      if (next->enter(state)) {
        slot.current = std::move(next);
      } else {
        next->leave(state);
      }
    }
  } else {
    state.scene_frames += 1;
    slot.current = std::move(scene);
  }

  // With no scene left, every remaining task gets its leave before the run ends.
  if (!slot.current) {
    for (int list = 0; list < 2; ++list) {
      while (!task_list(state, list).items.empty()) remove_task_at(state, list, 0);
    }
  }

  // Tests the flag before requests are applied: the step that asks for a pause still counts, the
  // one that asks to resume does not. scene_frames has no such test and grows during a pause.
  if (!(state.flags & kFlagPaused)) state.frame_counter += 1;

  const bool pause = (state.flags & kFlagPauseRequest) != 0;
  const bool unpause = (state.flags & kFlagUnpauseRequest) != 0;
  // Opposite requests in one step cancel out and leave the pause state as it was.
  if (pause && !unpause) {
    state.flags |= kFlagPaused;
    state.running = 0;
  } else if (unpause && !pause) {
    state.flags &= ~kFlagPaused;
    state.running = 1;
  }
  state.flags &= ~(kFlagPauseRequest | kFlagUnpauseRequest);
  return true;
}

}  // namespace qn
