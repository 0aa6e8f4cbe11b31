// Preloaded into the compiler (CMakeLists.txt, VELMORA_PCH_LOAD) to make loading a precompiled
// header cheap on virtual machines where a page fault costs tens of microseconds.
//
// GCC maps its precompiled header (about 200 MB here) privately from the file and then touches
// most of it: tens of thousands of file-backed faults, seconds of CPU per compile before the
// file's own code. Reading the same bytes into anonymous memory that may use huge pages costs a
// few thousand faults. A private mapping's contents are a copy of the file either way, so the
// compiler cannot tell the difference; anything unexpected falls back to the real mapping.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

using MmapFn = void *(*)(void *, size_t, int, int, int, off_t);

MmapFn RealMmap()
{
    static MmapFn real = reinterpret_cast<MmapFn>(dlsym(RTLD_NEXT, "mmap"));
    return real;
}

// Only the precompiled header is this large, private and writable among a compiler's mappings.
constexpr size_t kMinCopied = size_t(32) << 20;
// GCC's garbage-collected heap grows in chunks of this size.
constexpr size_t kMinHuge = size_t(2) << 20;

bool ReadAll(int fd, char *to, size_t len, off_t off)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t n = pread(fd, to + done, len - done, off + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

extern "C" void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
    const MmapFn real = RealMmap();
    if (!real) {
        errno = ENOSYS;
        return MAP_FAILED;
    }
    const bool copied = fd >= 0 && len >= kMinCopied && (flags & MAP_PRIVATE)
        && (prot & PROT_WRITE) && !(flags & MAP_ANONYMOUS);
    if (copied) {
        void *p = real(addr, len, prot, flags | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, len, MADV_HUGEPAGE);
            const int saved = errno;
            if (ReadAll(fd, static_cast<char *>(p), len, off))
                return p;
            munmap(p, len);
            errno = saved;
        }
        return real(addr, len, prot, flags, fd, off);
    }
    void *p = real(addr, len, prot, flags, fd, off);
    if (p != MAP_FAILED && fd < 0 && len >= kMinHuge)
        madvise(p, len, MADV_HUGEPAGE);
    return p;
}
