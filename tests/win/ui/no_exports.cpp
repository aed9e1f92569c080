// A library without the skin engine's exports, for the loader's refusal.
extern "C" int zem_ui_test_unrelated_function() { return 0; }
