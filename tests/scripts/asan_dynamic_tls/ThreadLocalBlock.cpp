// A loaded library's thread-local variable that holds the only reference to a heap block: glibc keeps
// the variable of a library opened with dlopen in a dynamic TLS block of each thread that touches it.
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kBlockSize = 4000;
}

thread_local void* heldBlock = nullptr;

extern "C" {

__attribute__((visibility("default"))) void HoldBlock() {
    heldBlock = std::malloc(kBlockSize);
    std::memset(heldBlock, 1, kBlockSize);
}

// The calling thread's block loses its only reference: a real leak.
__attribute__((visibility("default"))) void ForgetBlock() {
    heldBlock = nullptr;
}
}
