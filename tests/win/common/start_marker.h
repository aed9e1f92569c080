// The start marker of a test program run by the harness's runner
// (scripts/wine-run.sh --start-retry=talks): a program that printed nothing
// either never started, and its start may be tried again, or started and
// lost its output, and must never be run twice. The runner names a file in
// ZEM_STARTED_FILE, and the program makes it before anything else.
#pragma once

namespace zem::test {

// Makes the file named by ZEM_STARTED_FILE, if any. Every Windows test
// program calls it before main (start_marker.cpp); zemdrive calls it first
// thing in its own main.
void MarkStarted();

}  // namespace zem::test
