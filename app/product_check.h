// The product package's check (app/package_check.h) in a run with windows:
// the product is by far the larger package, and hashing it at start would
// delay the welcome page, so a worker of its own hashes it while the
// welcome page is up. ProductCheckGate waits for that worker at the two
// points after which a damaged product would do harm: before an earlier
// installation is removed, and before the product is extracted. A damaged
// product then ends the run (1603) with the notice of a damaged installer,
// in the skin's words, when the run shows windows.
//
// Threads: the gate on the user-interface thread; the worker's Run on its
// own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/package_check.h"
#include "workers/base_thread.h"

namespace zem::app {

class CProductCheckBody : public workers::CBaseThread {
 public:
  explicit CProductCheckBody(HMODULE module) : module_(module) {}
  // Checks on the calling thread, as the worker does; for a check whose
  // thread never ran. Not while the thread runs.
  void CheckHere();
  // Whether a check has been made (by the thread or CheckHere).
  bool checked() const { return checked_; }

  // After the thread has ended.
  PackageCheck result() const { return result_; }
  const std::wstring& detail() const { return detail_; }
  int64_t elapsed_ms() const { return elapsed_ms_; }

 protected:
  int32_t Run() override;

 private:
  HMODULE module_;
  PackageCheck result_ = PackageCheck::kUnchecked;
  std::wstring detail_;
  int64_t elapsed_ms_ = 0;
  bool checked_ = false;
};
using CProductCheck = workers::FinalWorker<CProductCheckBody>;

class ProductCheckGate {
 public:
  // |check| runs already (or never started: the product then counts as
  // unchecked); |show_notice|: the run shows windows.
  ProductCheckGate(CProductCheck* check, bool show_notice) : check_(check), show_notice_(show_notice) {}

  // Waits for the check (handling messages sent to this thread meanwhile)
  // the first time; false when the product is damaged or cannot be checked
  // (no SHA-256 provider), after the notice.
  // Later calls give the same answer without a second notice.
  [[nodiscard]] bool ConfirmProductIntact();

  // Once the install configuration is read: an incremental update shows no
  // windows.
  void set_show_notice(bool show) { show_notice_ = show; }

 private:
  CProductCheck* check_;
  bool show_notice_;
  bool decided_ = false;
  bool intact_ = true;
};

}  // namespace zem::app
