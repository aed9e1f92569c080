// ProcessTree: a program started in a job object of its own, so that the
// processes it starts are followed too. The installer runs an earlier
// installation's uninstaller this way: that uninstaller copies itself and
// ends at once while its copy does the removal, and the copy is in the job
// from its start (a child is put in its parent's job), so waiting on the
// job waits for exactly the processes this run started, never for another
// program that happens to bear the same name.
//
// Without a job (the system refuses one) only the started process itself
// is followed.
//
// Threads: the owner's thread; move-only.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::system {

class ProcessTree {
 public:
  ProcessTree() = default;
  ProcessTree(ProcessTree&&) = default;
  ProcessTree& operator=(ProcessTree&&) = default;

  // Starts |program| with |arguments| (the program name is put in front,
  // quoted), no inherited handles, in a new job. False when it could not
  // start (nothing then runs).
  [[nodiscard]] bool Start(const std::wstring& program, const std::wstring& arguments);

  // Whether any process of the tree still runs.
  [[nodiscard]] bool Running() const;

  // Waits until no process of the tree runs, up to |timeout_ms|, handling
  // the messages other threads send to this thread's windows meanwhile.
  // True when all have ended.
  [[nodiscard]] bool WaitForEnd(DWORD timeout_ms) const;

  [[nodiscard]] bool started() const { return process_.IsValid(); }

 private:
  win::ScopedHandle job_;
  win::ScopedHandle process_;
};

}  // namespace zem::system
