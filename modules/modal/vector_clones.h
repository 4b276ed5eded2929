// Mode loops built twice, once for processors with 256-bit vectors, the version chosen when the
// program loads. Both give the same sums: the operations and their order are the same.
// The choice is made by a resolver that the dynamic loader runs before any other code; under
// ThreadSanitizer that resolver is instrumented and runs before the sanitizer's runtime exists, so
// such builds keep the one portable version. Clang names the dispatcher of a cloned function
// apart from the function itself (at least up to its version 14, which the fuzz build uses), so a
// call from another file would not link: clang builds keep the portable version too.
#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define MODAL_VECTOR_CLONES
#else
#define MODAL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
