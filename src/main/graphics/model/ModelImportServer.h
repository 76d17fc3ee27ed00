#pragma once
// The model import helper's loop (engine-model-import, started by ModelImportProcess): reads
// requests on `input` and imports each (ModelImportJob), its records going to `output`, then
// an end record. One helper serves all of an engine's imports, so its memory stays warm: a
// fresh process per import (a fork, even) paid for every page it touched, and took twice as
// long as the import itself. A file that crashes Assimp ends the helper; the engine starts
// another for the next file.
//
// While a request is imported, the helper's address space may grow by the request's memory
// limit and no more (a failed allocation refuses the file); sanitizer builds, whose shadow
// memory needs terabytes of address space, go without (ADDRESS_SPACE_LIMITED). The time
// limit is the engine's to keep: it kills a helper that has not answered by then. The helper
// ends when the engine closes `input`, and dies with the engine (its parent-death signal).

namespace ModelImportServer {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ADDRESS_SPACE_LIMITED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool ADDRESS_SPACE_LIMITED = false;
#else
constexpr bool ADDRESS_SPACE_LIMITED = true;
#endif
#else
constexpr bool ADDRESS_SPACE_LIMITED = true;
#endif

// Returns the helper's exit code: 0 when the engine closed the input, 2 on a broken request.
int serve(int input, int output);

}  // namespace ModelImportServer
