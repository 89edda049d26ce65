/*
 * QEMU 7 knows neither the options of packet sockets nor the ethtool request, and libpcap needs both. Built
 * for 32 bits, this is preloaded beside qemu-fixes.c. Built for 64 bits, it is the program that sets or gets
 * an option in its place, on the inherited socket: the options have the same layout in both word sizes.
 */
enum
{
    SOL_PACKET = 263,
    SIOCETHTOOL = 0x8946,
    EOPNOTSUPP = 95
};

struct Request
{
    int socket;
    int isSet;
    int option;
    unsigned size;
    char value[64];
    int error;
};

int* __errno_location(void);
int setsockopt(int socket, int level, int option, const void* value, unsigned size);
int getsockopt(int socket, int level, int option, void* value, unsigned* size);
long pread(int file, void* data, unsigned long size, long offset);
long pwrite(int file, const void* data, unsigned long size, long offset);

#ifdef __x86_64__

/* The request is in the file that is its standard input, and the answer goes there too. */
int main(void)
{
    struct Request r;
    pread(0, &r, sizeof r, 0);
    const int result = r.isSet ? setsockopt(r.socket, SOL_PACKET, r.option, r.value, r.size)
                               : getsockopt(r.socket, SOL_PACKET, r.option, r.value, &r.size);
    r.error = result == 0 ? 0 : *__errno_location();
    return pwrite(0, &r, sizeof r, 0) != sizeof r;
}

#else

#define RTLD_NEXT ((void*)-1)

void* dlsym(void* library, const char* name);
int memfd_create(const char* name, unsigned flags);
int snprintf(char* text, unsigned size, const char* format, ...);
int system(const char* command);
int dup(int file);
int close(int file);

static int Outcome(int error)
{
    if (error == 0)
        return 0;
    *__errno_location() = error;
    return -1;
}

static int Delegate(struct Request* r, const void* value)
{
    if (r->size > sizeof r->value)
        return Outcome(EOPNOTSUPP);
    __builtin_memcpy(r->value, value, r->size);
    r->socket = dup(r->socket); /* a copy stays open across exec */
    r->error = EOPNOTSUPP;

    const int file = memfd_create("request", 0);
    char command[128];
    snprintf(command, sizeof command, "\"$QEMU_PACKET_HELPER\" <>/proc/self/fd/%d", file);
    pwrite(file, r, sizeof *r, 0);
    system(command);
    pread(file, r, sizeof *r, 0);
    close(file);
    close(r->socket);
    return Outcome(r->error);
}

int setsockopt(int socket, int level, int option, const void* value, unsigned size)
{
    __typeof__(setsockopt)* real = dlsym(RTLD_NEXT, "setsockopt");
    struct Request r = {.socket = socket, .isSet = 1, .option = option, .size = size};
    return level == SOL_PACKET ? Delegate(&r, value) : real(socket, level, option, value, size);
}

int getsockopt(int socket, int level, int option, void* value, unsigned* size)
{
    __typeof__(getsockopt)* real = dlsym(RTLD_NEXT, "getsockopt");
    if (level != SOL_PACKET)
        return real(socket, level, option, value, size);
    struct Request r = {.socket = socket, .option = option, .size = *size};
    const int result = Delegate(&r, value);
    if (result == 0)
        __builtin_memcpy(value, r.value, *size = r.size);
    return result;
}

/* libpcap does without ethtool when it is told that the adapter has none. */
int ioctl(int file, unsigned long request, void* argument)
{
    __typeof__(ioctl)* real = dlsym(RTLD_NEXT, "ioctl");
    return request == SIOCETHTOOL ? Outcome(EOPNOTSUPP) : real(file, request, argument);
}

#endif
