/*
 * Preloaded into Wine where QEMU has to run it (see run-windows), to get round what differs under QEMU 7.
 * A 64-bit system has no 32-bit C headers, so the few names that this needs are declared here.
 */
enum
{
    SYS_KILL = 37,
    SYS_MODIFY_LDT = 123,
    SYS_MMAP2 = 192,
    SYS_SET_THREAD_AREA = 243,
    PAGE_BYTES = 4096,
    MAP_FIXED_NOREPLACE = 0x100000,
    SIGKILL = 9,
    ENOMEM = 12,
    EEXIST = 17,
    EINVAL = 22
};
#define MAP_FAILED ((void*)-1)
#define RTLD_NEXT ((void*)-1)

long syscall(long number, ...);
int munmap(void* address, unsigned size);
void* malloc(unsigned size);
void free(void* memory);
void* dlsym(void* library, const char* name);
int* __errno_location(void);

/* ---- Exit codes -------------------------------------------------------------------------------------- */
/* Wine's server kills a process that is slow to exit, which loses its exit code. Emulated on a busy machine,
 * a sound program is that slow. The end of the sandbox removes whatever stays behind. */

int kill(int process, int signal)
{
    return syscall(SYS_KILL, process, signal == SIGKILL ? 0 : signal);
}

/* ---- Mappings ---------------------------------------------------------------------------------------- */
/* QEMU takes MAP_FIXED_NOREPLACE as a hint and maps elsewhere, until Wine's address space is used up. */

static void* FailMapping(int error)
{
    *__errno_location() = error;
    return MAP_FAILED;
}

void* mmap64(void* address, unsigned size, int protection, int flags, int file, long long offset)
{
    if (offset % PAGE_BYTES != 0)
        return FailMapping(EINVAL);

    const long page = (long)(offset / PAGE_BYTES);
    void* mapped = (void*)syscall(SYS_MMAP2, address, size, protection, flags, file, page);
    if (mapped == address || mapped == MAP_FAILED || !(flags & MAP_FIXED_NOREPLACE))
        return mapped;
    munmap(mapped, size);
    return FailMapping(EEXIST);
}

/* ---- Thread-local storage ---------------------------------------------------------------------------- */
/* QEMU's threads share one global descriptor table, so a thread that reloads FS or GS, as Wine does, gets
 * the storage of the newest thread. In the local descriptor table each thread has entries of its own. */

enum
{
    WRITE_LDT = 0x11,
    ANY_ENTRY = -1,
    FIRST_ENTRY = 4096, /* Wine counts up from the bottom */
    ENTRIES = 4096,
    FLAT_32_BIT_DATA = 0x51,
    ALL_PAGES = 0xFFFFF,
    LOCAL_USER_SELECTOR = 7
};

struct Descriptor
{
    int entry;
    void* base;
    unsigned limit;
    unsigned flags;
};

struct Start
{
    void* (*routine)(void*);
    void* argument;
};

static unsigned g_globalGs; /* the selector that the C library chose */

static unsigned Gs(void)
{
    unsigned selector;
    __asm__ volatile("mov %%gs, %0" : "=r"(selector));
    return selector;
}

static void SetGs(unsigned selector)
{
    __asm__ volatile("mov %0, %%gs" : : "r"(selector) : "memory");
}

static struct Descriptor OwnStorage(int entry)
{
    return (struct Descriptor){entry, __builtin_thread_pointer(), ALL_PAGES, FLAT_32_BIT_DATA};
}

static void MoveGsToLocalTable(void)
{
    static unsigned threads;
    const struct Descriptor storage =
        OwnStorage(FIRST_ENTRY + __atomic_fetch_add(&threads, 1, __ATOMIC_RELAXED) % ENTRIES);
    if (syscall(SYS_MODIFY_LDT, WRITE_LDT, &storage, sizeof storage) == 0)
        SetGs(storage.entry << 3 | LOCAL_USER_SELECTOR);
}

__attribute__((constructor)) static void StartProcess(void)
{
    g_globalGs = Gs();
    MoveGsToLocalTable();

    /* With no global entry left, Wine takes local ones for FS by itself. */
    struct Descriptor filler = {ANY_ENTRY, 0, ALL_PAGES, FLAT_32_BIT_DATA};
    while (syscall(SYS_SET_THREAD_AREA, &filler) == 0)
        filler.entry = ANY_ENTRY;
}

static void* StartThread(void* allocated)
{
    MoveGsToLocalTable();
    const struct Start start = *(struct Start*)allocated;
    free(allocated);
    return start.routine(start.argument);
}

int pthread_create(void* thread, const void* attributes, void* (*routine)(void*), void* argument)
{
    int (*create)(void*, const void*, void* (*)(void*), void*) = dlsym(RTLD_NEXT, "pthread_create");
    struct Start* start = malloc(sizeof *start);
    if (!start)
        return ENOMEM;
    *start = (struct Start){routine, argument};

    /* A new thread gets its storage through its creator's global entry, so creators take turns with it. */
    static char taken;
    while (__atomic_test_and_set(&taken, __ATOMIC_ACQUIRE))
        continue;
    const unsigned localGs = Gs();
    struct Descriptor storage = OwnStorage(g_globalGs >> 3);
    syscall(SYS_SET_THREAD_AREA, &storage);
    SetGs(g_globalGs);
    const int error = create(thread, attributes, StartThread, start);
    SetGs(localGs);
    __atomic_clear(&taken, __ATOMIC_RELEASE);

    if (error != 0)
        free(start);
    return error;
}
