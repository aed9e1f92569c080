// UpdateInPlace: an update of the installation in its own folder, carried
// out on the computer as run/update_journal.h describes: the work folder
// beside the install folder, the snapshot of the records and links, the
// staged copy, the swap, and the end (finished, or rolled back).
//
// EndInterruptedUpdate ends an update that a kill or a power cut left
// open; the installer calls it at its start for each folder an
// installation may be in, the uninstaller for its own folder, each while
// no other installer runs.
//
// A journal is only acted on when its work folder is one that nobody but
// an administrator can have made (inside Program Files, or admin-only, no
// link on its path) and it names the folder beside which it lies; the
// folders it acts on are made from that folder, never read from the file.
//
// Threads: the user-interface thread of a run; the calls block (regsvr32
// and folder removals are waited for).
#pragma once

#include <string>
#include <vector>

#include "run/update_journal.h"

namespace zem::machine {

class UpdateInPlace {
 public:
  // Makes the work folder beside |journal.folder|, writes the snapshot of
  // the records and links, then the journal at "staging". False when any
  // of it fails; what it made is removed again.
  [[nodiscard]] bool Begin(const run::UpdateJournal& journal);
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] const run::UpdateJournal& journal() const { return journal_; }

  // The staged folder as a copy of the installed one made of hard links,
  // less |skip| (relative paths the update writes anew).
  [[nodiscard]] bool StageInstalledCopy(const std::vector<std::wstring>& skip);

  // The journal at "swapping"; regsvr32 /u on each of |unregister| (full
  // paths in the install folder); the install folder aside, the staged one
  // in its place, the kept folders carried across; the journal at
  // "swapped". False when a rename fails (the run then ends, and rolls
  // back).
  [[nodiscard]] bool Swap(const std::vector<std::wstring>& unregister);

  // Ends the open update: finished when the run |ended_well|, otherwise
  // rolled back. Nothing when none is open.
  run::UpdateEnd End(bool ended_well);

 private:
  run::UpdateJournal journal_;
  bool open_ = false;
};

enum class InterruptedUpdate {
  kNone,        // no work folder beside the folder
  kRolledBack,  // the old version is back
  kFinished,    // the new version stays; the old one is gone
  kLeftAlone,   // a work folder that is not ours, or a journal that does not parse or name the folder
  kFailed,      // a step could not be done; the journal stays for the next run
};

// Ends an update of |folder| cut short, as described above. With
// |removal_follows| (the uninstaller) whichever version the folder holds
// stays for the removal and the other goes
// (run::PlanUpdateEndBeforeRemoval).
InterruptedUpdate EndInterruptedUpdate(const std::wstring& folder, bool removal_follows = false);

const wchar_t* DescribeInterruptedUpdate(InterruptedUpdate result);

}  // namespace zem::machine
