// Kind 36: a frame clock driven by a thread timer of the UI thread.
#include <windows.h>

#include <cmath>
#include <map>

#include "skin_engine/skin_core.h"

namespace zem::skin {
namespace {

// Turns elapsed time into eased progress from 0 to 1000 and reports it to a listener. A thread
// timer passes its callback no object pointer, so a shared map leads from timer ID to the running
// animation. The map holds no reference; the destructor stops the timer, which removes the entry.
class AnimationImpl;
std::map<UINT_PTR, AnimationImpl*>& Timers() {
  static std::map<UINT_PTR, AnimationImpl*> timers;
  return timers;
}

class AnimationImpl final : public ComObject<AnimationImpl, SkinAnimation, ISkinAnimator> {
 public:
  ~AnimationImpl() { StopTimer(); }
  HRESULT STDMETHODCALLTYPE SetFrameRate(int fps) override {
    // The lower bound also keeps the division in Start from dividing by zero. A new rate applies
    // from the next Start.
    if (fps < 1 || fps > 100) return E_INVALIDARG;
    fps_ = fps;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurve(int curve) override {
    if (curve < 0 || curve > 6) return E_INVALIDARG;
    curve_ = curve;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetListener(IAnimatorEventListener* listener) override {
    listener_ = ComPtr<IAnimatorEventListener>::Share(listener);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Start(int duration_ms) override {
    // Restarting drops the current run without an OnAnimationEnd.
    StopTimer();
    duration_ = duration_ms > 0 ? duration_ms : 1;
    start_ = ::GetTickCount();
    timer_ = ::SetTimer(nullptr, 0, 1000 / fps_, &AnimationImpl::OnTimer);
    if (!timer_) return E_FAIL;
    Timers()[timer_] = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    if (!timer_) return S_FALSE;
    StopTimer();
    if (listener_) listener_->OnAnimationEnd(this);
    return S_OK;
  }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // KillTimer leaves WM_TIMER messages already posted in the queue, so an ID may no longer be in
    // the map.
    auto it = Timers().find(id);
    if (it != Timers().end()) it->second->Tick();
  }

  void Tick() {
    // The listener may release the last outside reference during a callback; this one keeps the
    // object alive until Tick is done.
    AddRef();
    // Unsigned subtraction stays right when the tick count wraps.
    DWORD elapsed = ::GetTickCount() - start_;
    double t = elapsed >= static_cast<DWORD>(duration_) ? 1.0 : static_cast<double>(elapsed) / duration_;
    // With curve 1, halfway gives 0.25, reported as 250.
    if (listener_) listener_->OnAnimationStep(this, static_cast<int>(Ease(t) * 1000 + 0.5));
    if (t >= 1.0) Stop();
    Release();
  }

  double Ease(double t) const {
    switch (curve_) {
      case 1: return t * t;                                        // ease in
      case 2: return 1 - (1 - t) * (1 - t);                        // ease out
      case 3: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
      case 4: return t * t * t;
      case 5: return 1 - std::pow(1 - t, 3);
      case 6: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;  // ease in-out
      default: return t;
    }
  }

  void StopTimer() {
    if (timer_) {
      ::KillTimer(nullptr, timer_);
      Timers().erase(timer_);
      timer_ = 0;
    }
  }

  int fps_ = 20;
  int curve_ = 0;
  int duration_ = 1;
  DWORD start_ = 0;
  UINT_PTR timer_ = 0;
  ComPtr<IAnimatorEventListener> listener_;
};

}  // namespace

SkinAnimation* NewAnimation() { return new AnimationImpl(); }

}  // namespace zem::skin
