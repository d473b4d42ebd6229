// ASan's defaults for every fuzz program. An input makes scenes and settings trees: tens of
// thousands of small blocks, each stamped with the stack it was made and freed on. Eight frames
// reach past the SDK's allocator into the code that asked, at a fraction of thirty frames' cost;
// every access is still checked and a report still shows the faulty access's whole stack.
// ASAN_OPTIONS given to a run takes precedence (replay a finding with malloc_context_size=30 to
// see its blocks' deeper stacks).
extern "C" const char* __asan_default_options() { return "malloc_context_size=8"; }
