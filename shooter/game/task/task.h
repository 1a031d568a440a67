#pragma once
// Scenes, tasks and the two task lists that run every screen step by step.
// Scene changes are requested during a step and happen at its end, so a
// scene never disappears in the middle of its own step.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qn {

struct GameState;

// One screen. Exactly one is current.
class Scene {
 public:
  virtual ~Scene() = default;
  // False refuses the scene; leave is still called.
  virtual bool enter(GameState& state) = 0;
  virtual void leave(GameState& state) = 0;
  virtual void step(GameState& state) = 0;
  virtual void draw(GameState& state) = 0;
  // True for menus drawn in the fixed 640-wide view, false for the arena.
  virtual bool fixed_view(GameState& state) = 0;
};

// 128-bit identity of a task's concrete type.
struct TaskTypeId {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  friend bool operator==(const TaskTypeId&, const TaskTypeId&) = default;
};

// Something that runs beside the scene (grid, HUD, fade).
class Task {
 public:
  virtual ~Task() = default;
  virtual TaskTypeId type_id() const = 0;
  virtual bool enter(GameState& state) = 0;
  virtual void leave(GameState& state) = 0;
  // True keeps the task, false removes it.
  virtual bool step(GameState& state) = 0;
  virtual void draw(GameState& state) = 0;
  virtual bool visible() const = 0;
};

// Priorities: 0 runs while paused, 1 the fade task, 2 a scene's own task
// (removed by a reset to the title).
inline constexpr std::uint16_t kPriorityAlways = 0;
inline constexpr std::uint16_t kPriorityFade = 1;
inline constexpr std::uint16_t kPriorityScene = 2;

enum class TaskPosition : std::uint8_t { Front = 0, End = 1, After = 2 };

struct TaskItem {
  std::unique_ptr<Task> task;  // absent while the task itself runs
  std::uint64_t id = 0;
  std::uint16_t priority = 0;
};

struct TaskList {
  std::vector<TaskItem> items;
  std::uint64_t next_id = 0;  // ids are never reused within a list

  std::size_t size() const { return items.size(); }
  // Index of the first item with the id, or size() when none.
  std::size_t find(std::uint64_t id) const;
};

struct AddedTask {
  bool added = false;
  std::uint64_t id = 0;
};

// Enters the task, then inserts it (Front, End, or After the item with
// `reference_id`, at the end when there is none). A refused task is left and
// dropped.
AddedTask add_task(GameState& state, int list, std::unique_ptr<Task> task, std::uint16_t priority,
                   TaskPosition position = TaskPosition::End, std::uint64_t reference_id = 0);
// Removes the item (later ones move up), then leaves and drops its task; an
// item whose task is running is only removed. An index past the list aborts.
void remove_task_at(GameState& state, int list, std::size_t index);
void remove_task_by_id(GameState& state, int list, std::uint64_t id);
// Removes every item of priority >= p, keeping the others' order.
void remove_tasks_from(GameState& state, int list, std::uint16_t priority);

struct WithTaskResult {
  bool found = false;
  std::size_t index = 0;
  bool result = false;
};
// Runs `action` on the task taken out of its item, then puts it back into
// the item with the same id (which may have moved). A nested call on the
// same item does not run the action and reports a kept task.
WithTaskResult with_task(GameState& state, int list, std::size_t index,
                         const std::function<bool(Task&, GameState&)>& action);

// Steps every item of priority <= max_priority, in list order.
void run_tasks(GameState& state, int list, std::uint16_t max_priority);
// Draws every visible task of the list.
void draw_task_list(GameState& state, int list);

// Makes `scene` pending (dropping an earlier pending one unentered).
void request_scene(GameState& state, std::unique_ptr<Scene> scene);
// No scene follows the current one: the application stops after this step.
void request_no_scene(GameState& state);

// What the game's application holds beside the GameState.
struct SceneSlot {
  std::unique_ptr<Scene> current;
  // Makes the title scene; used by a reset to the title.
  std::function<std::unique_ptr<Scene>()> title_factory;
};

// Start-up: enters the scene and makes it current; false when it refuses.
bool install_scene(SceneSlot& slot, GameState& state, std::unique_ptr<Scene> scene);

// One game step; true when the canvas was redrawn.
bool run_frame(SceneSlot& slot, GameState& state);

}  // namespace qn
