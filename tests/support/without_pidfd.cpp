// without-pidfd PROGRAM [ARGUMENT...]: runs the program where pidfd_open is
// refused with ENOSYS, as on older kernels and under some container filters.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: without-pidfd PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  // Jump counts are relative to the next instruction. Another architecture skips 3, straight to
  // ALLOW, since call numbers differ between architectures; on x86-64, pidfd_open falls through to
  // ERRNO and any other number skips 1 to ALLOW.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without no_new_privs the kernel refuses a filter from an unprivileged process. The filter
  // survives exec and passes to children.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("without-pidfd: seccomp");
    return 126;
  }
  // execv returns only on failure, and does not search PATH.
  execv(argv[1], argv + 1);
  std::perror("without-pidfd: exec");
  return 127;
}
