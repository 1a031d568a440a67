/*
 * Checks the two task lists of a GameState: where a new task lands, when tasks are entered, left
 * and dropped, and what happens when a task changes its own list while it runs. A task is entered
 * before it joins the list and gets an id that stays its own, while its index may shift. with_task
 * lifts a task out of its item for the length of an action, then finds the item again to put the
 * task back. The tests read the resulting order through ids() and the calls through a log, which
 * is cleared after setup where just the later calls count.
 */
#include <gtest/gtest.h>

#include "fakes.h"

namespace qn {
namespace {

using testing::bare_state;
using testing::fake_task;
using testing::ids;
using testing::Log;

TEST(AddTask, PositionsFrontEndAndAfter) {
  Log log;
  auto s = bare_state();
  auto a = add_task(*s, 0, fake_task("a", log), 2, TaskPosition::End);
  auto b = add_task(*s, 0, fake_task("b", log), 2, TaskPosition::End);
  auto c = add_task(*s, 0, fake_task("c", log), 2, TaskPosition::Front);
  auto d = add_task(*s, 0, fake_task("d", log), 2, TaskPosition::After, a.id);
  // An unknown id falls back to the end. The list grows as a, then a b, then c a b, then c a d b,
  // and finally c a d b e.
  auto e = add_task(*s, 0, fake_task("e", log), 2, TaskPosition::After, 999);  // no such id
  ASSERT_TRUE(a.added && b.added && c.added && d.added && e.added);
  EXPECT_EQ(ids(*s, 0), (std::vector<std::uint64_t>{c.id, a.id, d.id, b.id, e.id}));
  // Ids count up from 0 in the order of adding, whatever the position in the list.
  EXPECT_EQ((std::vector<std::uint64_t>{a.id, b.id, c.id, d.id, e.id}),
            (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(ids(*s, 1).empty());
}

TEST(AddTask, EntersBeforeItIsInTheList) {
  Log log;
  auto s = bare_state();
  struct Probe : testing::FakeTask {
    using FakeTask::FakeTask;
    bool enter(GameState& st) override {
      seen_size = st.tasks[1].items.size();
      return true;
    }
    // 99 cannot be mistaken for a real size, so a missing enter call would show up as a failure.
    std::size_t seen_size = 99;
  };
  auto probe = std::make_unique<Probe>("p", log);
  Probe* raw = probe.get();
  ASSERT_TRUE(add_task(*s, 1, std::move(probe), 1).added);
  EXPECT_EQ(raw->seen_size, 0u);
}

TEST(AddTask, RefusedTaskIsLeftAndDroppedWithoutAnId) {
  Log log;
  auto s = bare_state();
  auto t = fake_task("no", log);
  t->enter_result = false;
  const AddedTask r = add_task(*s, 0, std::move(t), 2);
  EXPECT_FALSE(r.added);
  EXPECT_EQ(log, (Log{"enter no", "leave no", "drop no"}));
  EXPECT_TRUE(s->tasks[0].items.empty());
  // The refused task did not use up an id, so the next one still gets 0.
  EXPECT_EQ(add_task(*s, 0, fake_task("yes", log), 2).id, 0u);
}

// With ids 2 and 0 gone the next id is 3, neither of the freed ones, so an id kept from earlier
// cannot come to mean another task.
TEST(RemoveTask, IdsAreNeverReused) {
  Log log;
  auto s = bare_state();
  for (int i = 0; i < 3; ++i) add_task(*s, 0, fake_task("t", log), 2);
  remove_task_by_id(*s, 0, 2);
  remove_task_at(*s, 0, 0);
  EXPECT_EQ(ids(*s, 0), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(add_task(*s, 0, fake_task("n", log), 2).id, 3u);
  remove_task_by_id(*s, 0, 42);  // nothing
  EXPECT_EQ(ids(*s, 0), (std::vector<std::uint64_t>{1, 3}));
}

TEST(RemoveTask, LeavesThenDrops) {
  Log log;
  auto s = bare_state();
  add_task(*s, 1, fake_task("x", log), 0);
  log.clear();
  remove_task_at(*s, 1, 0);
  EXPECT_EQ(log, (Log{"leave x", "drop x"}));
}

TEST(RemoveTask, FromPriorityKeepsTheOthersInOrder) {
  Log log;
  auto s = bare_state();
  const std::uint16_t prios[] = {2, 0, 3, 1, 2, 0};
  for (std::uint16_t p : prios) add_task(*s, 0, fake_task("p" + std::to_string(p), log), p);
  log.clear();
  // Removes priority 2 and above, here ids 0, 2 and 4. Each task is left and dropped before the
  // next one is touched, in list order.
  remove_tasks_from(*s, 0, 2);
  EXPECT_EQ(ids(*s, 0), (std::vector<std::uint64_t>{1, 3, 5}));
  EXPECT_EQ(log, (Log{"leave p2", "drop p2", "leave p3", "drop p3", "leave p2", "drop p2"}));
}

// An index past the list ends the process, while an unknown id in remove_task_by_id is simply
// ignored. Callers must therefore check an index before they use it.
TEST(RemoveTaskDeathTest, IndexPastTheListEndsTheProgram) {
  auto s = bare_state();
  EXPECT_DEATH(remove_task_at(*s, 0, 0), "");
  EXPECT_DEATH(with_task(*s, 1, 3, [](Task&, GameState&) { return true; }), "");
}

TEST(WithTask, FindsTheItemAgainAfterTheListChanged) {
  Log log;
  auto s = bare_state();
  add_task(*s, 0, fake_task("a", log), 2);
  add_task(*s, 0, fake_task("b", log), 2);
  // The insertion at the front moves b from index 1 to 2 while its action runs. The result reports
  // the new index and passes on the action's own return value.
  const WithTaskResult r = with_task(*s, 0, 1, [&](Task&, GameState& st) {
    add_task(st, 0, fake_task("front", log), 2, TaskPosition::Front);
    return false;
  });
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.index, 2u);
  EXPECT_FALSE(r.result);
  ASSERT_NE(s->tasks[0].items[2].task, nullptr);  // put back
}

// While the action runs the task is out of its item, so removing the item finds no task to call
// leave on. The task is dropped once with_task cannot find the item again, but the action's result
// still comes back.
TEST(WithTask, RemovedWhileRunningIsDroppedWithoutLeave) {
  Log log;
  auto s = bare_state();
  add_task(*s, 0, fake_task("a", log), 2);
  log.clear();
  const WithTaskResult r = with_task(*s, 0, 0, [&](Task&, GameState& st) {
    remove_task_at(st, 0, 0);  // its own item: only the item goes
    return true;
  });
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.result);
  EXPECT_EQ(log, (Log{"drop a"}));
  EXPECT_TRUE(s->tasks[0].items.empty());
}

TEST(WithTask, NestedCallDoesNotRunTheAction) {
  Log log;
  auto s = bare_state();
  add_task(*s, 0, fake_task("a", log), 2);
  int inner_runs = 0;
  WithTaskResult inner{};
  with_task(*s, 0, 0, [&](Task&, GameState& st) {
    // The item is still in the list but its task is out, so the inner call skips its action and
    // returns true. That matters because false from a step means finished and would get the task
    // removed.
    inner = with_task(st, 0, 0, [&](Task&, GameState&) {
      ++inner_runs;
      return false;
    });
    return true;
  });
  EXPECT_EQ(inner_runs, 0);
  EXPECT_TRUE(inner.found);
  EXPECT_EQ(inner.index, 0u);
  EXPECT_TRUE(inner.result);
  EXPECT_NE(s->tasks[0].items[0].task, nullptr);
}

TEST(RunTasks, StepsByPriorityAndRemovesFinishedTasks) {
  Log log;
  auto s = bare_state();
  add_task(*s, 0, fake_task("p0", log), 0);
  auto once = fake_task("once", log);
  once->on_step = [](GameState&) { return false; };
  add_task(*s, 0, std::move(once), 2);
  add_task(*s, 0, fake_task("p3", log), 3);
  add_task(*s, 0, fake_task("p1", log), 1);
  log.clear();
  // The number is the highest priority that still steps, so p3 is skipped. Among the rest the list
  // order decides, not the priority: once runs before p1. A false from the step removes the task
  // at once, and the pass goes on to p1.
  run_tasks(*s, 0, 2);
  EXPECT_EQ(log, (Log{"step p0", "step once", "leave once", "drop once", "step p1"}));
  log.clear();
  run_tasks(*s, 0, 0);
  EXPECT_EQ(log, (Log{"step p0"}));
}

TEST(RunTasks, TaskAddedAfterTheCurrentOneRunsInTheSamePass) {
  Log log;
  auto s = bare_state();
  auto spawner = fake_task("spawner", log);
  bool spawned = false;
  spawner->on_step = [&](GameState& st) {
    if (!spawned) {
      spawned = true;
      add_task(st, 0, fake_task("late", log), 2, TaskPosition::End);
      add_task(st, 0, fake_task("early", log), 2, TaskPosition::Front);
    }
    return true;
  };
  add_task(*s, 0, std::move(spawner), 2);
  log.clear();
  run_tasks(*s, 0, 2);
  // late sits behind the spawner and is stepped in the same pass; early sits in front and has to
  // wait for the next one. early also pushes the spawner from index 0 to 1, and the pass must
  // follow it there or it would step the spawner twice.
  EXPECT_EQ(log, (Log{"step spawner", "enter late", "enter early", "step late"}));
}

TEST(RunTasks, SelfRemovalContinuesWithTheNextItem) {
  Log log;
  auto s = bare_state();
  auto quitter = fake_task("quitter", log);
  quitter->on_step = [](GameState& st) {
    // Once the quitter's item is gone, next moves to index 0. The pass must not advance past it,
    // or next would miss its step.
    remove_task_at(st, 0, 0);
    return true;
  };
  add_task(*s, 0, std::move(quitter), 2);
  add_task(*s, 0, fake_task("next", log), 2);
  log.clear();
  run_tasks(*s, 0, 2);
  EXPECT_EQ(log, (Log{"step quitter", "drop quitter", "step next"}));
}

TEST(DrawTaskList, DrawsOnlyVisibleTasksAndKeepsThem) {
  Log log;
  auto s = bare_state();
  auto hidden = fake_task("hidden", log);
  // Visibility affects the drawing alone: the hidden task is skipped but stays in the list.
  hidden->is_visible = false;
  add_task(*s, 1, std::move(hidden), 2);
  add_task(*s, 1, fake_task("shown", log), 2);
  log.clear();
  draw_task_list(*s, 1);
  EXPECT_EQ(log, (Log{"draw shown"}));
  EXPECT_EQ(s->tasks[1].items.size(), 2u);
}

}  // namespace
}  // namespace qn
