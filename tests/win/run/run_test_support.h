// Handing a run its reports in tests, as their senders deliver them.
#pragma once

#include <windows.h>

#include <string>

#include "run/win/run_reports.h"

namespace zem::run::testing {

// Hands |page| one record the way its sender delivers it: |posted|, on the
// heap (the page frees it); otherwise sent, owned here. Returns the handled
// field the page left in a sent record (0 for a posted one).
template <typename Page>
int FeedSetupMsg(Page* page, bool posted, int code, int value, const std::wstring& text) {
  if (posted) {
    SetupMsg* msg = setup_msgs::NewSetupMsg();
    msg->code = code, msg->value = value, msg->text = text;
    msg->delivery = setup_msgs::SetupMsgDelivery::kPosted;
    page->OnProcessSetupMsg(reinterpret_cast<WPARAM>(msg));
    return 0;
  }
  SetupMsg msg;
  msg.code = code, msg.value = value, msg.text = text;
  msg.delivery = setup_msgs::SetupMsgDelivery::kSent;
  page->OnProcessSetupMsg(reinterpret_cast<WPARAM>(&msg));
  return msg.handled;
}

}  // namespace zem::run::testing
