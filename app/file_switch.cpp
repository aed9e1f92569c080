/*
 * Wraps TakeWordSwitch for switches that name a file, copying its findings into a FileSwitch that
 * also keeps the word for messages.
 */
#include "app/file_switch.h"

#include "app/word_switch.h"

namespace zem::app {

std::wstring TakeFileSwitch(const std::wstring& arguments, const wchar_t* word, FileSwitch* found) {
  *found = FileSwitch();
  found->word = word;
  WordSwitch taken;
  std::wstring rest = TakeWordSwitch(arguments, word, &taken);
  found->present = taken.present;
  found->readable = taken.readable;
  found->file = taken.value;
  found->written = taken.written;
  return rest;
}

}  // namespace zem::app
