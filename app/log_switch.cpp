/*
 * Runs the general file-switch parser for "/LOG" and hands its result over field by field.
 */
#include "app/log_switch.h"

#include "app/file_switch.h"

namespace zem::app {

std::wstring TakeLogSwitch(const std::wstring& arguments, LogSwitch* log) {
  FileSwitch found;
  std::wstring rest = TakeFileSwitch(arguments, L"/LOG", &found);
  *log = LogSwitch{found.present, found.readable, found.file, found.written};
  return rest;
}

}  // namespace zem::app
