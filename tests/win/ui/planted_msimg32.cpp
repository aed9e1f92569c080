// A library named msimg32.dll that is not the system's, planted beside the
// skin engine: what a process of another user could leave in the engine's
// folder. It has the one function the engine takes from msimg32.dll and a
// mark by which a test tells it from the system's. (No windows.h: the
// system's declaration of TransparentBlt is an import.)
extern "C" int __stdcall TransparentBlt(void*, int, int, int, int, void*, int, int, int, int,
                                        unsigned) {
  return 0;
}

extern "C" int zem_planted_library() { return 1; }
