// Opens ThreadLocalBlock's library, holds a block in its thread-local variable on the main thread and
// on workers that are still waiting when the program ends (their first small allocation, made by
// glibc for the dynamic TLS block, lands on a fresh allocator page), then returns: the leak check at
// exit has to take those blocks as roots.
//   DynamicTlsHolder MODULE hold|forget      (forget: the main thread's block leaks)
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "hold") != 0 && std::strcmp(argv[2], "forget") != 0)) {
        std::fprintf(stderr, "usage: %s MODULE hold|forget\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using Function = void (*)();
    const auto hold = reinterpret_cast<Function>(dlsym(module, "HoldBlock"));
    const auto forget = reinterpret_cast<Function>(dlsym(module, "ForgetBlock"));
    if (!hold || !forget) {
        std::fprintf(stderr, "the module lacks HoldBlock or ForgetBlock\n");
        return 2;
    }
    hold();
    constexpr int kWorkers = 4;
    // Leaked on purpose with the workers, which never end: freed, it would be used after exit begins.
    auto* lock = new std::mutex;
    auto* changed = new std::condition_variable;
    int holding = 0;
    for (int i = 0; i < kWorkers; ++i) {
        std::thread([=, &holding] {
            hold();
            std::unique_lock<std::mutex> guard(*lock);
            ++holding;
            changed->notify_all();
            changed->wait(guard, [] { return false; });
        }).detach();
    }
    {
        std::unique_lock<std::mutex> guard(*lock);
        changed->wait(guard, [&] { return holding == kWorkers; });
    }
    if (std::strcmp(argv[2], "forget") == 0) forget();
    std::printf("holding on %d threads\n", kWorkers + 1);
    return 0;
}
