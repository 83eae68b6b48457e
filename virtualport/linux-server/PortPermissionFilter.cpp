/*
 * Builds a seccomp program with libseccomp and installs it in the calling process. The rules are
 * collected in a libseccomp context, exported as BPF into a memory file and read back as a plain
 * vector, which is all that the installing step needs. Building allocates and reports failure by
 * throwing, while installing makes two prctl calls and reports by its return value.
 */
#include "virtualport/linux-server/PortPermissionFilter.h"

#include <cerrno>
#include <cstring>
#include <linux/seccomp.h>
#include <memory>
#include <seccomp.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

// libseccomp returns a negated errno, so -22 is printed as the text of EINVAL.
void Check(int result, const char* step) {
    if (result < 0) {
        throw std::runtime_error(std::string("Cannot build the filter that keeps the program off "
                                             "the real I/O ports: libseccomp's ") +
                                 step + " failed: " + std::strerror(-result));
    }
}

} // namespace

std::vector<sock_filter> PortPermissionFilter() {
    const std::unique_ptr<void, void (*)(scmp_filter_ctx)> context(seccomp_init(SCMP_ACT_ALLOW),
                                                                   seccomp_release);
    if (!context) {
        throw std::runtime_error("Cannot build the filter that keeps the program off the real "
                                 "I/O ports: seccomp_init failed");
    }
    // Architectures go in before the rules, because libseccomp adds a rule only to those the
    // context already holds. -EEXIST means that one is there already, which is as good as adding
    // it.
    for (const std::uint32_t architecture : {SCMP_ARCH_X86, SCMP_ARCH_X32}) {
        const int added = seccomp_arch_add(context.get(), architecture);
        if (added != -EEXIST) {
            Check(added, "seccomp_arch_add");
        }
    }
    // The I/O ports themselves, and every call that mounts or unmounts:
    // in its own mount namespace the program could otherwise take the
    // stand-ins off the real port devices.
    for (const char* call :
         {"ioperm", "iopl", "mount", "umount", "umount2", "pivot_root", "move_mount", "open_tree",
          "fsopen", "fsconfig", "fsmount", "fspick", "mount_setattr"}) {
        const int number = seccomp_syscall_resolve_name(call);
        // Only this value is skipped, not every negative one: a call that x86-64 lacks but i386
        // has, such as umount, resolves to a negative pseudo number that still makes a rule.
        if (number == __NR_SCMP_ERROR) {
            continue; // a call this libseccomp does not know: none of its programs makes it
        }
        Check(seccomp_rule_add(context.get(), SCMP_ACT_ERRNO(EPERM), number, 0),
              "seccomp_rule_add");
    }
    // The filter as the kernel takes it, through a memory file.
    const int file = ::memfd_create("veldrin-port-filter", MFD_CLOEXEC);
    if (file < 0) {
        throw std::runtime_error(std::string("Cannot build the port filter: memfd_create: ") +
                                 std::strerror(errno));
    }
    const int exported = seccomp_export_bpf(context.get(), file);
    const off_t size = ::lseek(file, 0, SEEK_END);
    // The size is in bytes: 80 bytes make 10 instructions of 8. A failed lseek (-1) or an empty
    // file gives an empty vector, which is rejected below.
    std::vector<sock_filter> filter(size > 0 ? static_cast<std::size_t>(size) / sizeof(sock_filter)
                                             : 0);
    const bool read = ::pread(file, filter.data(), filter.size() * sizeof(sock_filter), 0) ==
                      static_cast<ssize_t>(filter.size() * sizeof(sock_filter));
    ::close(file);
    // Checked only once the file is closed, as a throw before that would leak the descriptor.
    Check(exported, "seccomp_export_bpf");
    if (filter.empty() || !read) {
        throw std::runtime_error("Cannot build the port filter: libseccomp exported nothing");
    }
    return filter;
}

int InstallFilter(const std::vector<sock_filter>& filter) {
    sock_fprog program{};
    program.len = static_cast<unsigned short>(filter.size());
    program.filter = const_cast<sock_filter*>(filter.data());
    // The second prctl runs only if the first succeeded, so errno belongs to the call that failed.
    // no_new_privs cannot be unset, and stays on even when the filter is refused.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        return errno;
    }
    return 0;
}

} // namespace veldrin::virtualport
