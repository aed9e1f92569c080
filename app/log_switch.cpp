#include "app/log_switch.h"

#include "app/word_switch.h"

namespace zem::app {

std::wstring TakeLogSwitch(const std::wstring& arguments, LogSwitch* log) {
  *log = LogSwitch();
  WordSwitch found;
  std::wstring rest = TakeWordSwitch(arguments, L"/LOG", &found);
  log->present = found.present;
  log->readable = found.readable;
  log->file = found.value;
  log->written = found.written;
  return rest;
}

}  // namespace zem::app
