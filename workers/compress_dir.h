// CCompressDir: the worker that extracts a package into a folder, or packs
// a folder into a package, on a thread of its own (CBaseThread), reporting
// to a window with WM_SETUP_MSG (workers/setup_messages.h).
//
// Extraction (StartExtract): 103 posted at the start; the data stream is
// decoded into the temporary contents file (TempFolder() + "\temp.bin"
// unless SetTempFile says otherwise); the catalog is walked and every
// non-empty file written; one 104 is sent per file written or failed (text:
// the file name, value 1 written / 0 failed). When a write failed and the
// receiver set "handled", the same bytes are written again and reported
// again; while the run is paused, that new try waits for the resume (a page
// with a prompt open asks for it then, and the file is written once the
// user goes on). 105 is posted at the end with 1 (the walk completed) or 0 (no
// temporary folder, the stream did not decode, the contents could not be
// reopened, the catalog does not parse). Without a temporary folder nothing
// is decoded or written anywhere. Files are written while later chunks
// still decode, so a chunk that fails to decode can come after some 104s:
// the worker then removes every file and folder the run created before it
// posts 105 with 0, and the page sees 103, those 104s, then 105 with 0 (the
// files those 104s named are gone by then).
//
// Packing (StartPack): 100 posted at the start, 101 per file read (text: the
// file name, value: bytes read, or INT32_MAX for a file of 2 GiB or more, as
// the report's value is 32-bit), 106 when the contents file is complete
// (value 1/0), 102 at the end (value 1 when the data stream was written;
// 0 at once, with nothing read or written, without a temporary folder).
// Each file's bytes go to the contents file as they are read, so memory
// holds one piece of one file whatever the size of the tree.
//
// Pause: the walk checks an in-process flag before each file and, only when
// it is set, waits on the worker's own unnamed manual-reset event (decoding is not paused; a pause set meanwhile takes
// effect before the first file). Pause() resets it, Resume() sets it, and so
// does every start; Stop (CBaseThread) sets it so that a paused worker
// notices. The event has no name, so no other process can open it, create
// it first, or pause or resume the worker: only the owner (for the
// installer, the main dialog's commands 118/119) can.
//
// Stop: honoured between chunks while decoding and before each folder and
// file while walking; a file being written is finished first. After a stop
// nothing more is reported (no 104 for that file, no 105/102), and the
// contents file of an extraction is left for CancelCleanup.
//
// Without a window (nullptr) nothing is reported and failed files are simply
// skipped; the caller waits for the thread (WaitForEnd) instead.
//
// CCompressDir is the usable worker: FinalWorker<CCompressDirBody> (see
// workers/base_thread.h); a test that needs to observe the worker derives
// from CCompressDirBody and wraps its class the same way.
//
// Threads: construction, Start*, Pause, Resume, Stop, CancelCleanup, the
// result accessors and destruction belong to the owner's thread (which must
// also be the thread that destroys the object: the component object library
// is initialised for it from construction to destruction). Results are
// valid once the run has ended (IsRunning() false or WaitForEnd true).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/win/com_ptr.h"
#include "base/win/scoped_resource.h"
#include "package/folder_packer.h"
#include "package/package_extractor.h"
#include "workers/base_thread.h"

namespace zem::workers {

class CCompressDirBody : public CBaseThread {
 public:
  static constexpr wchar_t kTempFileName[] = L"temp.bin";

  // How the last run ended.
  enum class RunOutcome {
    kNone,       // no run has ended yet
    kSucceeded,  // 105/102 with value 1 was (or would have been) reported
    kFailed,     // 105/102 with value 0
    kStopped,    // a stop ended it; nothing more was reported
  };


  // Extracts |data| (a data stream, not copied: it must outlive the run) with
  // the UTF-8 catalog |catalog_text| into |destination|, reporting to
  // |window| (may be nullptr). The result of Start: 0 running, -5 a run is
  // active (nothing changes), -1/-2 the thread could not start.
  [[nodiscard]] int StartExtract(const uint8_t* data, size_t data_length, const std::string& catalog_text,
                   const std::wstring& destination, HWND window);
  // The same with the catalog as wide text (converted to UTF-8).
  [[nodiscard]] int StartExtract(const uint8_t* data, size_t data_length, const std::wstring& catalog_text,
                   const std::wstring& destination, HWND window);

  // Packs |source| (no trailing backslash) into |catalog_path| and
  // |data_path|, reporting to |window| (may be nullptr). Results as above.
  [[nodiscard]] int StartPack(const std::wstring& source, const std::wstring& catalog_path,
                const std::wstring& data_path, HWND window);

  void Pause();
  void Resume();

  // After a stopped extraction: deletes the temporary contents file that
  // run made, if it is still there. Does nothing while a run is active, and
  // nothing when the last run was not a stopped extraction (no run yet, a
  // pack, a run that ended by itself): a file at the contents file's name
  // is then not this worker's.
  void CancelCleanup();

  // The contents file used by the next run; empty restores the default.
  // Ignored while a run is active.
  void SetTempFile(const std::wstring& path);
  // The contents file the next run would use: the override, else the
  // system temporary folder + "\temp.bin"; empty when that folder cannot be
  // determined (a run then fails at once).
  std::wstring TempFile() const;

  // Memory the encoders of the next pack may plan for (0: the default; see
  // EncodeOptions in package/chunked_lzma_stream.h). Ignored while a run is
  // active.
  void SetPackMemoryBudget(uint64_t bytes);
  // Whether the next pack encodes every slice both ways (see
  // EncodeOptions::exact_filter_choice). Ignored while a run is active.
  void SetPackExactFilterChoice(bool exact);

  RunOutcome LastOutcome() const { return last_outcome_; }
  const package::ExtractOutcome& LastExtract() const { return last_extract_; }
  const package::PackOutcome& LastPack() const { return last_pack_; }

 protected:
  CCompressDirBody();
  ~CCompressDirBody() override;

  int32_t Run() override;
  void WakeForStop() override;
  // Blocks while the pause event is reset. Called on the worker before each
  // file.
  virtual void WaitWhilePaused();

 private:
  [[nodiscard]] bool EnsurePauseEvent();
  [[nodiscard]] int StartRun();
  void Extract();
  void Pack();
  // A progress report: one lost to a full queue only leaves the page's
  // progress behind, so it is not tried again.
  void ReportProgress(int32_t code, int32_t value, const std::wstring& text) const;

  win::ScopedComInit com_;  // for the constructing thread

  // Inputs of the run; written by the owner only while no run is active.
  bool packing_ = false;  // set by StartPack (even for an empty source folder)
  std::wstring source_folder_;
  std::wstring destination_;
  std::wstring data_path_;
  std::wstring catalog_path_;
  std::string catalog_text_;
  const uint8_t* data_ = nullptr;  // not owned
  size_t data_length_ = 0;
  HWND window_ = nullptr;
  std::wstring temp_file_override_;
  uint64_t pack_memory_budget_ = 0;
  bool pack_exact_filter_choice_ = false;
  std::wstring temp_file_;  // the contents file of the current or last run

  win::ScopedHandle pause_event_;  // unnamed: this worker's alone
  // Set by Pause before the event is reset, cleared by Resume after it is
  // set: the worker looks at the event only while this is set.
  std::atomic<bool> paused_{false};

  // Results, written by the worker, read by the owner after the run ended.
  RunOutcome last_outcome_ = RunOutcome::kNone;
  package::ExtractOutcome last_extract_;
  package::PackOutcome last_pack_;
};

using CCompressDir = FinalWorker<CCompressDirBody>;

}  // namespace zem::workers
