// The exit-callback list and the orderly end of the process.
#include <cstdlib>

#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/traces.h"

namespace {

// Keeps callbacks and their data in two parallel arrays under one index and runs them when the
// process ends. Registration creates the list on first use and grows both arrays together. Ending
// the process calls the handler, if set, then detaches the list, runs it from the back, frees it
// and exits.
struct zvExitCallbacks {
  int capacity;
  int num_callback;
  zvExitCallback* functions;
  void** data;
};

constexpr int kGrowth = 16;

zvExitCallbacks* zv_exit_callbacks = nullptr;
zvExitHandler exit_handler = nullptr;

zvExitCallbacks* exitCallbacks() {
  if (zv_exit_callbacks == nullptr) {
    zv_exit_callbacks = static_cast<zvExitCallbacks*>(xzvMalloc(sizeof(zvExitCallbacks)));
    *zv_exit_callbacks = {0, 0, nullptr, nullptr};
  }
  return zv_exit_callbacks;
}

void growIfFull(zvExitCallbacks* list) {
  // Grows one entry early: the first call takes capacity from 0 to 16, and with 15 stored, 15 + 1
  // < 16 fails and it becomes 32.
  if (list->num_callback + 1 < list->capacity) return;
  list->capacity += kGrowth;
  list->functions = static_cast<zvExitCallback*>(
      xzvRealloc(list->functions, list->capacity * static_cast<int>(sizeof(zvExitCallback))));
  list->data = static_cast<void**>(
      xzvRealloc(list->data, list->capacity * static_cast<int>(sizeof(void*))));
}

}  // namespace

int zvAddExitCallback(zvExitCallback function, void* data) {
  if (function == nullptr) return 0;
  zvExitCallbacks* list = exitCallbacks();
  traceExitCallbackAdding(list->num_callback);
  growIfFull(list);
  int index = list->num_callback++;
  list->functions[index] = function;
  list->data[index] = data;
  traceExitCallbackAdded(index, list->num_callback);
  return 1;
}

zvExitHandler zvSetExitHandler(zvExitHandler handler) {
  zvExitHandler previous = exit_handler;
  exit_handler = handler;
  return previous;
}

void zvExit(int status) {
  // The list is still intact here, so a handler that unwinds leaves the callbacks registered for a
  // later call.
  if (exit_handler != nullptr) exit_handler(status);
  if (zvExitCallbacks* list = zv_exit_callbacks) {
    // Forget the list first: a callback that ends the process again must
    // not run the callbacks a second time.
    zv_exit_callbacks = nullptr;
    // A callback registered during this loop goes into a new list, which the loop does not visit.
    for (int i = list->num_callback - 1; i >= 0; --i) {
      if (list->functions[i] != nullptr) list->functions[i](list->data[i]);
    }
    xzvFree(list->functions);
    xzvFree(list->data);
    xzvFree(list);
  }
  std::exit(status);
}
