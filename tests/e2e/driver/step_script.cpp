/*
 * Turns text into steps: a script file is decoded and cut into lines, each line is split into
 * words, and the first word becomes the step's name. Sorting options from arguments is a separate
 * pass, as it needs the option names of the step. By then the quotes are gone, so a quoted
 * key=value word is sorted like a plain one.
 */
#include "tests/e2e/driver/step_script.h"

#include <algorithm>

#include "base/file.h"
#include "base/utf.h"

namespace zem::e2e {

bool SplitWords(const std::wstring& line, std::vector<std::wstring>* words, std::wstring* error) {
  words->clear();
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && (line[i] == L' ' || line[i] == L'\t' || line[i] == L'\r' || line[i] == L'\n')) ++i;
    if (i >= n) return true;
    std::wstring word;
    bool quoted = false;
    // Quotes may open and close inside a word without ending it: title="A B" gives the single word
    // title=A B, and "" on its own gives an empty word.
    while (i < n) {
      wchar_t c = line[i];
      if (quoted) {
        if (c == L'"') {
          if (i + 1 < n && line[i + 1] == L'"') {
            word += L'"';
            i += 2;
            continue;
          }
          quoted = false;
          ++i;
          continue;
        }
        word += c;
        ++i;
        continue;
      }
      if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') break;
      if (c == L'"') {
        quoted = true;
        ++i;
        continue;
      }
      word += c;
      ++i;
    }
    if (quoted) {
      *error = L"unclosed quote";
      return false;
    }
    words->push_back(word);
  }
}

bool ParseStep(const std::wstring& line, Step* step, std::wstring* error) {
  std::vector<std::wstring> words;
  if (!SplitWords(line, &words, error)) return false;
  step->line = line;
  while (!step->line.empty() && (step->line.back() == L'\r' || step->line.back() == L'\n')) step->line.pop_back();
  step->name.clear();
  step->words.clear();
  // For an empty first word, index 0 reads the string's terminating null, so the name ends up
  // empty and callers skip the line as blank.
  if (words.empty() || words[0][0] == L'#') return true;
  step->name = words[0];
  step->words.assign(words.begin() + 1, words.end());
  return true;
}

bool ReadScriptFile(const std::wstring& path, std::vector<Step>* steps, std::wstring* error) {
  File file = File::OpenRead(path);
  if (!file.IsOpen()) {
    *error = L"cannot read script " + path;
    return false;
  }
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = file.Read(buffer, sizeof(buffer))) > 0) bytes.append(buffer, got);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::wstring text = Utf8ToWide(bytes);
  size_t start = 0;
  int line_number = 0;
  // When no newline is left, end is the text's size and start moves one past it, which ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    ++line_number;
    Step step;
    std::wstring why;
    if (!ParseStep(text.substr(start, end - start), &step, &why)) {
      *error = path + L":" + std::to_wstring(line_number) + L": " + why;
      return false;
    }
    if (!step.name.empty()) steps->push_back(step);
    start = end + 1;
  }
  return true;
}

StepWords SortWords(const std::vector<std::wstring>& words, const std::vector<std::wstring>& option_names) {
  StepWords sorted;
  for (const std::wstring& word : words) {
    // Only the first = splits, so title=a=b gives the value a=b. A repeated key keeps its last
    // value, and a word with an unknown key stays whole as an argument.
    size_t eq = word.find(L'=');
    if (eq != std::wstring::npos) {
      std::wstring key = word.substr(0, eq);
      if (std::find(option_names.begin(), option_names.end(), key) != option_names.end()) {
        sorted.options[key] = word.substr(eq + 1);
        continue;
      }
    }
    sorted.args.push_back(word);
  }
  return sorted;
}

}  // namespace zem::e2e
