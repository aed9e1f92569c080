#include "app/product_check.h"

#include "app/resource_ids.h"
#include "base/win/trace.h"

namespace zem::app {

using zem::win::Trace;

int32_t CProductCheckBody::Run() {
  CheckHere();
  Trace(__func__, L"product checked in " + std::to_wstring(elapsed_ms_) + L" ms, on its own thread");
  return 0;
}

void CProductCheckBody::CheckHere() {
  LARGE_INTEGER frequency, before, after;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&before);
  result_ = CheckEmbeddedPackage(module_, ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA, ZEM_IDR_PRODUCT_HASH,
                                 &detail_);
  ::QueryPerformanceCounter(&after);
  elapsed_ms_ = (after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart;
  checked_ = true;
}

bool ProductCheckGate::ConfirmProductIntact() {
  if (decided_) return intact_;
  decided_ = true;
  if (!check_ || !check_->WaitForEnd(INFINITE)) {
    Trace(__func__, L"no product check to wait for: the product counts as unchecked");
    return intact_;
  }
  // A worker that never started (no thread could be had) must not let the
  // product through unchecked: the check is made here instead.
  if (!check_->checked()) {
    Trace(__func__, L"the product check did not run on its own thread: checking here");
    check_->CheckHere();
  }
  if (check_->result() == PackageCheck::kIntact) return intact_;
  Trace(__func__, L"package check: product: " + check_->detail());
  // A product that cannot be checked (no SHA-256 provider) is never
  // installed unchecked.
  Trace(__func__, check_->result() == PackageCheck::kDamaged ? L"the installer is damaged: ending with 1603"
                                                             : L"the installer cannot be checked: ending with 1603");
  intact_ = false;
  if (show_notice_) ShowDamagedInstallerNotice(true);
  return intact_;
}

}  // namespace zem::app
