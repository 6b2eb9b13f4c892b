// Plugin instances under the three thread modes, and the option objects
// passed between the host and an instance.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pluginfixtures.h"

namespace {

// A thread that stays alive, and so keeps its id, until destroyed, and
// runs one task at a time for the test.
class Worker {
 public:
  // The thread starts inside the initializer list and enters loop() at once, which works only
  // because thread_ is the last member: the mutex, the condition, task_ and stop_ are already
  // built by then.
  Worker() : thread_([this] { loop(); }) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // The flag is set under the mutex so that the worker cannot check its condition, miss the change
  // and then sleep through the notification. The join must come before the members go, since
  // loop() uses them.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Runs task on this worker's thread and waits for it.
  template <typename Task>
  auto run(Task task) {
    // The result is value-initialized before the worker assigns to it, so a task must return a
    // default-constructible, assignable value and cannot return void.
    decltype(task()) result{};
    std::unique_lock lock(mutex_);
    // The stored function refers to locals of run() by reference. That holds because run() does
    // not return until loop() has cleared task_.
    task_ = [&] { result = task(); };
    changed_.notify_all();
    // Waiting releases the mutex, which is what lets the worker take the task. One condition
    // serves both directions, hence the predicates: the caller waits for task_ to be empty, the
    // worker for it to be set.
    changed_.wait(lock, [this] { return !task_; });
    return result;
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return task_ || stop_; });
      // A pending task wins over stop_, so the thread ends only once there is nothing left to run.
      if (!task_) return;
      // The task runs with the mutex held, so it must not call run() on its own worker: that would
      // block on the same mutex.
      task_();
      // Emptying task_ is the signal of completion that run() waits for, so it has to follow the
      // call.
      task_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool stop_ = false;
  std::thread thread_;
};

class InstanceTest : public PluginHostTest {
 protected:
  void TearDown() override {
    // Handles from load() are freed here, before the base class tears down, so a test must not
    // free one itself. Freeing only the instance of such a handle is fine.
    for (zvPlugin* plugin : handles_) zvFreePlugin(plugin);
    PluginHostTest::TearDown();
  }
  zvPlugin* load(const std::string& fixture) {
    zvPlugin* plugin = zvLoadPlugin(fixturePath(fixture).c_str());
    // A failed load is recorded but does not stop the test, because ASSERT macros cannot be used
    // in a function that returns a value.
    EXPECT_NE(plugin, nullptr) << fixture;
    handles_.push_back(plugin);
    return plugin;
  }
  // The thread ids of the record's instance list, oldest first.
  static std::vector<uint32_t> threads(const zvPlugin* plugin) {
    // Besides collecting the ids, the walk checks that each prev pointer leads back to the node
    // before it, and that the first one is null. A removal that mends only the next pointers
    // therefore fails here.
    std::vector<uint32_t> ids;
    const zvPluginInstanceList* previous = nullptr;
    for (auto* node = plugin->host->instance_list; node; node = node->next) {
      EXPECT_EQ(node->prev, previous);
      ids.push_back(node->thread_id);
      previous = node;
    }
    return ids;
  }

  std::vector<zvPlugin*> handles_;
};

constexpr const char* kThreadRefusal =
    "zvInitPluginInstance: an instance for this thread already exists in thread-by-thread "
    "basis mode\n";

TEST_F(InstanceTest, SingleModeAllowsOneLiveInstance) {
  zvPlugin* first = load("good_single");
  zvPlugin* second = load("good_single");
  EXPECT_TRUE(zvIsPluginInstantiatable(second));
  // Both handles share one host, so the instance made through the first is what makes the second
  // uninstantiatable.
  ASSERT_TRUE(zvInitPluginInstance(first));
  EXPECT_NE(first->instance, nullptr);
  EXPECT_EQ(first->host->num_instance, 1);
  EXPECT_FALSE(zvIsPluginInstantiatable(second));
  {
    TraceCapture traces(80);
    EXPECT_FALSE(zvInitPluginInstance(second));
    const std::string text = traces.text();
    EXPECT_NE(text.find("zvIsPluginInstantiatable: not thread safe\n"), std::string::npos);
    EXPECT_NE(text.find("zvInitPluginInstance: not instantiatable\n"), std::string::npos);
  }
  EXPECT_EQ(second->instance, nullptr);
  EXPECT_TRUE(zvFreePluginInstance(first));
  EXPECT_EQ(first->instance, nullptr);
  EXPECT_EQ(first->host->num_instance, 0);
  EXPECT_TRUE(zvInitPluginInstance(second));
  // In this mode instances are only counted; no thread node is added, even while one is live.
  EXPECT_EQ(second->host->instance_list, nullptr);
}

TEST_F(InstanceTest, ThreadSafeModeAllowsAnyNumber) {
  std::vector<zvPlugin*> plugins;
  for (int i = 0; i < 4; ++i) {
    plugins.push_back(load("good_safe"));
    EXPECT_TRUE(zvInitPluginInstance(plugins.back()));
  }
  EXPECT_EQ(plugins[0]->host->num_instance, 4);
  EXPECT_EQ(plugins[0]->host->instance_list, nullptr);
  EXPECT_NE(plugins[0]->instance, plugins[1]->instance);
  for (zvPlugin* plugin : plugins) EXPECT_TRUE(zvFreePluginInstance(plugin));
  EXPECT_EQ(plugins[0]->host->num_instance, 0);
}

TEST_F(InstanceTest, ThreadByThreadModeGivesEachThreadOneInstance) {
  zvPlugin* main_first = load("good_tbt");
  ASSERT_TRUE(zvInitPluginInstance(main_first));  // under the single rule: thread 0

  Worker b, c, d;
  // The ids are taken on the workers themselves, to be compared with the ids the host records when
  // the same workers make instances.
  const uint32_t b_id = b.run([] { return zvGetCurrentThreadId(); });
  const uint32_t c_id = c.run([] { return zvGetCurrentThreadId(); });
  const uint32_t d_id = d.run([] { return zvGetCurrentThreadId(); });
  ASSERT_NE(b_id, c_id);
  ASSERT_NE(c_id, d_id);
  ASSERT_NE(b_id, zvGetCurrentThreadId());

  zvPlugin* on_b = load("good_tbt");
  zvPlugin* on_c = load("good_tbt");
  zvPlugin* on_d = load("good_tbt");
  EXPECT_TRUE(b.run([&] { return zvInitPluginInstance(on_b); }));
  EXPECT_TRUE(c.run([&] { return zvInitPluginInstance(on_c); }));
  EXPECT_TRUE(d.run([&] { return zvInitPluginInstance(on_d); }));
  // New nodes go to the tail. The leading 0 is the instance made by the main thread, recorded
  // without its real id.
  EXPECT_EQ(threads(main_first), (std::vector<uint32_t>{0, b_id, c_id, d_id}));
  EXPECT_EQ(main_first->host->num_instance, 4);

  // Each of B, C and D asking again is refused.
  for (Worker* worker : {&b, &c, &d}) {
    zvPlugin* again = load("good_tbt");
    // Capture starts after the load, so the whole text can be compared with the one refusal line.
    TraceCapture traces(10);
    EXPECT_FALSE(worker->run([&] { return zvInitPluginInstance(again); }));
    EXPECT_EQ(traces.text(), kThreadRefusal);
    EXPECT_EQ(again->instance, nullptr);
  }

  // The main thread made its first instance under the single rule, so it
  // may still get one of its own, but only one.
  zvPlugin* main_own = load("good_tbt");
  // The first node carries 0 and not the main thread's id, so the search for that id finds nothing
  // and this call succeeds. It adds a node with the real id, which the next call then runs into.
  EXPECT_TRUE(zvInitPluginInstance(main_own));
  EXPECT_FALSE(zvInitPluginInstance(load("good_tbt")));

  // Destroying B's instance removes B's node; B may then make a new one.
  EXPECT_TRUE(zvFreePluginInstance(on_b));
  const uint32_t main_id = zvGetCurrentThreadId();
  // The instance was made on B but freed from the main thread, and still B's node is the one that
  // went: the node follows the instance, not the calling thread.
  EXPECT_EQ(threads(main_first), (std::vector<uint32_t>{0, c_id, d_id, main_id}));
  zvPlugin* b_again = load("good_tbt");
  EXPECT_TRUE(b.run([&] { return zvInitPluginInstance(b_again); }));
  EXPECT_EQ(threads(main_first), (std::vector<uint32_t>{0, c_id, d_id, main_id, b_id}));

  // Removing the first node moves the head on.
  EXPECT_TRUE(zvFreePluginInstance(main_first));
  EXPECT_EQ(threads(main_own), (std::vector<uint32_t>{c_id, d_id, main_id, b_id}));
  // The count runs 4 after the workers, 5 with main_own, 4 without on_b, 5 with b_again and 4
  // without main_first.
  EXPECT_EQ(main_own->host->num_instance, 4);
}

TEST_F(InstanceTest, FailedInitInstanceChangesNothing) {
  zvPlugin* plugin = load("instance_fails");
  TraceCapture traces(10);
  EXPECT_FALSE(zvInitPluginInstance(plugin));
  EXPECT_EQ(traces.text(), "zvInitPluginInstance: init_instance failed\n");
  EXPECT_EQ(plugin->instance, nullptr);
  EXPECT_EQ(plugin->host->num_instance, 0);
  EXPECT_EQ(plugin->host->instance_list, nullptr);
}

TEST_F(InstanceTest, HandleHoldsAtMostOneInstance) {
  zvPlugin* plugin = load("good_safe");
  EXPECT_FALSE(zvFreePluginInstance(plugin));
  ASSERT_TRUE(zvInitPluginInstance(plugin));
  void* instance = plugin->instance;
  // This fixture's mode allows any number of instances, so the refusal comes from the handle
  // already holding one.
  EXPECT_FALSE(zvInitPluginInstance(plugin));
  EXPECT_EQ(plugin->instance, instance);
  EXPECT_EQ(plugin->host->num_instance, 1);
}

TEST_F(InstanceTest, FreeingTheHandleDestroysItsInstance) {
  // Loaded without load(), because the test frees the handle itself and TearDown would free it a
  // second time.
  zvPlugin* plugin = zvLoadPlugin(fixturePath("good_single").c_str());
  ASSERT_TRUE(zvInitPluginInstance(plugin));
  // Kept aside because the handle is gone after zvFreePlugin, while the registered plugin's host
  // stays.
  zvPluginHost* host = plugin->host;
  EXPECT_TRUE(zvFreePlugin(plugin));
  EXPECT_EQ(host->num_instance, 0);
  // Single mode would refuse this if the freed handle's instance were still counted.
  EXPECT_TRUE(zvInitPluginInstance(load("good_single")));
}

TEST_F(InstanceTest, OptionsGoThroughTheInstance) {
  zvPlugin* plugin = load("good_single");
  EXPECT_EQ(zvGetPluginOptions(plugin), nullptr);
  zvOptions other{};
  EXPECT_FALSE(zvSetPluginOptions(plugin, &other));
  ASSERT_TRUE(zvInitPluginInstance(plugin));
  zvOptions* options = zvGetPluginOptions(plugin);
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->num_option, 1);
  EXPECT_STREQ(options->table[0].flag, "-fixture-gain");
  EXPECT_TRUE(zvSetPluginOptions(plugin, options));
  // The plugin's own answer comes back.
  EXPECT_FALSE(zvSetPluginOptions(plugin, &other));
  EXPECT_FALSE(zvSetPluginOptions(plugin, nullptr));
}

class UsageTest : public InstanceTest {
 protected:
  // Runs print with the library's output stream pointed at a temporary file and returns what was
  // written. The stream is withdrawn before the file is closed, so later output cannot reach a
  // closed file.
  std::string printed(const std::function<void()>& print) {
    std::FILE* out = std::tmpfile();
    zvSetStdStreams(nullptr, out, nullptr);
    print();
    zvSetStdStreams(nullptr, nullptr, nullptr);
    std::rewind(out);
    std::string text;
    // An int is needed to tell EOF from a byte of value 255.
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
  }
};

TEST_F(UsageTest, PrintsTheInstanceOptionLines) {
  zvPlugin* plugin = load("good_single");
  EXPECT_EQ(printed([&] { zvPrintPluginUsage(plugin); }), "");
  ASSERT_TRUE(zvInitPluginInstance(plugin));
  const std::string text = printed([&] { zvPrintPluginUsage(plugin); });
  EXPECT_NE(text.find("-fixture-gain"), std::string::npos) << text;
  EXPECT_NE(text.find("gain of the fixture"), std::string::npos) << text;
}

TEST_F(UsageTest, ByNameLoadsPrintsAndReleasesEverything) {
  const std::string path = fixturePath("good_single");
  int result = 0;
  const std::string text = printed([&] { result = zvPrintPluginUsageByName(path.c_str()); });
  EXPECT_TRUE(result);
  EXPECT_NE(text.find("-fixture-gain"), std::string::npos) << text;
  zvPlugin* plugin = load("good_single");
  EXPECT_EQ(plugin->host->ref_count, 2);  // the registry's and this one
  // Printing needs an instance, as the test above shows with its empty text, so the call by name
  // has to make one and destroy it again.
  EXPECT_EQ(plugin->host->num_instance, 0);
  EXPECT_FALSE(zvPrintPluginUsageByName(fixturePath("norec").c_str()));
}

}  // namespace
