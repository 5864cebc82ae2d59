// The AVX2-only preload (Avx2Only.cpp) inside a program that handles SIGSEGV itself: run with it
// preloaded. Its CPUID answers must stay masked whichever way the program sets its handler, and
// the program's handler must still get the program's own faults and signals and end it as without
// the preload.

#include <cpuid.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

sigjmp_buf gBackFromFault;
volatile sig_atomic_t gFaultsSeen = 0;

void BackFromFault(int) {
    gFaultsSeen = gFaultsSeen + 1;
    siglongjmp(gBackFromFault, 1);
}

// Whether the preload says it masks CPUID here ("on"); without CPUID faulting it cannot.
bool Masking() {
    const char* path = std::getenv("PM_AVX2_ONLY_STATUS");
    if (path == nullptr) return false;
    std::ifstream file(path);
    const std::string status{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return status == "on";
}

bool CpuinfoLists(const std::string& flag) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) return (line + " ").find(" " + flag + " ") != std::string::npos;
    return false;
}

bool CpuidShowsAvx512f() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & (1u << 16)) != 0;
}

// A write to a page mapped without access: a real SIGSEGV, without the undefined behaviour of a
// null pointer, which the compiler may remove.
void Fault() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) std::abort();
    *static_cast<volatile int*>(page) = 1;
}

// In a function of its own, so the jump back from the handler clobbers none of the caller's locals.
__attribute__((noinline)) int FaultsSeenOverOneFault() {
    gFaultsSeen = 0;
    if (sigsetjmp(gBackFromFault, 1) == 0) Fault();
    return gFaultsSeen;
}

class Avx2OnlyPreload : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Masking()) GTEST_SKIP() << "the preload is not masking CPUID in this process";
        if (!CpuinfoLists("avx512f")) GTEST_SKIP() << "this processor has no AVX-512 to hide";
    }
};

// Found by GCC's compiler, which sets its handler by signal() and then met the first CPUID as an
// internal compiler error.
TEST_F(Avx2OnlyPreload, CpuidStaysMaskedAndFaultsReachAHandlerSetEitherWay) {
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "handler set by signal()" : "handler set by sigaction()");
        if (bySignal) {
            ASSERT_NE(::signal(SIGSEGV, BackFromFault), SIG_ERR);
        } else {
            struct sigaction action {};
            action.sa_handler = BackFromFault;
            sigemptyset(&action.sa_mask);
            ASSERT_EQ(::sigaction(SIGSEGV, &action, nullptr), 0);
        }
        EXPECT_FALSE(CpuidShowsAvx512f());
        EXPECT_EQ(FaultsSeenOverOneFault(), 1);
        // The program's handler has been called; the mask is still in front of it.
        EXPECT_FALSE(CpuidShowsAvx512f());
        ::signal(SIGSEGV, SIG_DFL);
    }
}

// Found by the program's fault handler, which writes its report, restores the default action and
// raises the signal again to end by it: the raised signal used to return into the program.
TEST_F(Avx2OnlyPreload, AProgramEndsByTheSignalItRaisesAfterRestoringTheDefault) {
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "after a fault" : "after a signal sent to itself");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sigaction action {};
            action.sa_handler = [](int signalNumber) {
                struct sigaction fallback {};
                fallback.sa_handler = SIG_DFL;
                ::sigaction(signalNumber, &fallback, nullptr);
                ::raise(signalNumber);
                ::_exit(3);
            };
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGSEGV, &action, nullptr);
            if (fault)
                Fault();
            else
                ::raise(SIGSEGV);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    }
}

// A sent SIGSEGV the program ignores stays ignored, as without the preload.
TEST_F(Avx2OnlyPreload, AnIgnoredSentSignalIsIgnored) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGSEGV, SIG_IGN);
        ::raise(SIGSEGV);
        ::_exit(CpuidShowsAvx512f() ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
