// Preloaded (LD_PRELOAD) into a program, makes its processor look like one with AVX2 and FMA but
// without AVX-512 and without 8-bit dot products (AVX-512 VNNI, AVX-VNNI), the processor of most
// users, so that ONNX Runtime's kernels (and everything else that asks CPUID) take the paths they
// take there. The kernel's CPUID faulting (arch_prctl ARCH_SET_CPUID, "cpuid_fault" in
// /proc/cpuinfo) turns each CPUID instruction into a SIGSEGV; the handler runs the real CPUID with
// faulting briefly off on its thread and hands back the answer with those feature bits cleared.
// Without faulting nothing changes; $PM_AVX2_ONLY_STATUS then names a file that says so ("off"),
// and "on" when the mask is in place, for the tests and benchmarks that must know. The faulting is
// set per thread and inherited by the threads made afterwards, so it is set before main.

#include <asm/prctl.h>
#include <cpuid.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The program's own SIGSEGV handler, called for faults that are not a CPUID.
struct sigaction gProgramHandler {};

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);

SigactionFunction RealSigaction() {
    static const auto real = reinterpret_cast<SigactionFunction>(::dlsym(RTLD_NEXT, "sigaction"));
    return real;
}

bool SetCpuidFaulting(bool on) {
    return ::syscall(SYS_arch_prctl, ARCH_SET_CPUID, on ? 0 : 1) == 0;
}

void Mask(unsigned leaf, unsigned subLeaf, unsigned& a, unsigned& b, unsigned& c, unsigned& d) {
    if (leaf == 7 && subLeaf == 0) {
        // EBX: AVX512F, DQ, IFMA, PF, ER, CD, BW, VL.
        b &= ~((1u << 16) | (1u << 17) | (1u << 21) | (1u << 26) | (1u << 27) | (1u << 28) | (1u << 30) |
               (1u << 31));
        // ECX: AVX512_VBMI, VBMI2, VNNI, BITALG, VPOPCNTDQ.
        c &= ~((1u << 1) | (1u << 6) | (1u << 11) | (1u << 12) | (1u << 14));
        // EDX: AVX512_4VNNIW, 4FMAPS, VP2INTERSECT, AVX512_FP16, AMX-BF16, AMX-TILE, AMX-INT8.
        d &= ~((1u << 2) | (1u << 3) | (1u << 8) | (1u << 22) | (1u << 23) | (1u << 24) | (1u << 25));
    } else if (leaf == 7 && subLeaf == 1) {
        // EAX: AVX-VNNI, AVX512_BF16, AVX-IFMA; EDX: AVX-VNNI-INT8, AVX-NE-CONVERT, AVX-VNNI-INT16.
        a &= ~((1u << 4) | (1u << 5) | (1u << 23));
        d &= ~((1u << 4) | (1u << 5) | (1u << 10));
    }
}

void OnFault(int signal, siginfo_t* info, void* context) {
    auto* state = static_cast<ucontext_t*>(context);
    greg_t* registers = state->uc_mcontext.gregs;
    const auto* code = reinterpret_cast<const unsigned char*>(registers[REG_RIP]);
    if (code[0] == 0x0F && code[1] == 0xA2) {
        const unsigned leaf = static_cast<unsigned>(registers[REG_RAX]);
        const unsigned subLeaf = static_cast<unsigned>(registers[REG_RCX]);
        unsigned a = 0, b = 0, c = 0, d = 0;
        SetCpuidFaulting(false);
        __cpuid_count(leaf, subLeaf, a, b, c, d);
        SetCpuidFaulting(true);
        Mask(leaf, subLeaf, a, b, c, d);
        registers[REG_RAX] = a;
        registers[REG_RBX] = b;
        registers[REG_RCX] = c;
        registers[REG_RDX] = d;
        registers[REG_RIP] += 2;
        return;
    }
    // Sent by kill or raise (a fault handler that ends by its own signal), not a fault of this
    // instruction, which returning would execute again.
    const bool sent = info->si_code <= 0;
    if (gProgramHandler.sa_flags & SA_SIGINFO) {
        if (gProgramHandler.sa_sigaction != nullptr)
            return gProgramHandler.sa_sigaction(signal, info, context);
    } else if (gProgramHandler.sa_handler == SIG_IGN) {
        // A fault cannot be ignored: the kernel takes the default action for it.
        if (sent) return;
    } else if (gProgramHandler.sa_handler != SIG_DFL && gProgramHandler.sa_handler != nullptr) {
        return gProgramHandler.sa_handler(signal);
    }
    // No handler of the program's: the default action, at the same instruction for a fault and at
    // once for a sent signal.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    RealSigaction()(SIGSEGV, &fallback, nullptr);
    if (sent) ::raise(signal);
}

void WriteStatus(const char* text) {
    const char* path = std::getenv("PM_AVX2_ONLY_STATUS");
    if (path == nullptr || *path == '\0') return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, text, std::strlen(text)) < 0) {
        // The status file is the only output.
    }
    ::close(fd);
}

__attribute__((constructor)) void Install() {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // On the program's alternate stack, if it sets one, so its handler still gets a stack overflow.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (RealSigaction()(SIGSEGV, &action, nullptr) != 0 || !SetCpuidFaulting(true)) {
        WriteStatus("off");
        return;
    }
    WriteStatus("on");
}

}  // namespace

// The program's SIGSEGV handler is kept for the faults that are not a CPUID, behind this one.
extern "C" int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
    if (signal != SIGSEGV) return RealSigaction()(signal, action, previous);
    if (previous != nullptr) *previous = gProgramHandler;
    if (action != nullptr) gProgramHandler = *action;
    return 0;
}

// The same for signal(), whose glibc version installs its handler without calling sigaction
// through the symbol above (GCC's compiler sets its SIGSEGV handler so), which would put it in
// front of this one and hand it the CPUID faults.
extern "C" sighandler_t signal(int signal, sighandler_t handler) {
    if (signal != SIGSEGV) {
        using SignalFunction = sighandler_t (*)(int, sighandler_t);
        static const auto real = reinterpret_cast<SignalFunction>(::dlsym(RTLD_NEXT, "signal"));
        return real(signal, handler);
    }
    const struct sigaction previous = gProgramHandler;
    struct sigaction action {};
    action.sa_handler = handler;
    // signal()'s own semantics in glibc: the handler stays and interrupted calls restart.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGSEGV);
    gProgramHandler = action;
    if (previous.sa_flags & SA_SIGINFO) return reinterpret_cast<sighandler_t>(previous.sa_sigaction);
    return previous.sa_handler;
}
