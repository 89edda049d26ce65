/*
 * Another process on the shared memory, for Linux. It does not load the library: it joins a running engine
 * (such as 01_scan), waits for OP, SWITCHES digital output 0 on and shows digital input 0.
 * docs/shared-memory.md has the layout and the rules for joining.
 */
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum
{
    BLOCK_SIZE = 1722224,
    SLAVE_COUNT = 12,
    NETWORK_STATE = 16 + 4, /* alState of slave record 0 */
    INPUT_IMAGE = 1708164,
    OUTPUT_IMAGE = 1710212,
    DI_BLOCK_COUNT = 1714308,
    DO_BLOCK_COUNT = 1714312,
    DI_MAP = 1714332,
    DO_MAP = 1715332,
    STATE_OP = 8
};

struct ChannelBlock
{
    uint16_t slave, first_channel, byte;
    uint8_t bit, channels;
};

static int lock_byte(int file, off_t byte, short type, int command)
{
    struct flock range = {.l_type = type, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1};
    return fcntl(file, command, &range) == 0;
}

/* Maps an object that an engine holds, and holds it too until this process ends. Null when none does. */
static void* join(const char* name, size_t size)
{
    const int file = shm_open(name, O_RDWR, 0);
    if (file < 0)
        return NULL;

    /* Byte 0 is the door. Every holder has a read lock on byte 1, so a write lock there means: nobody. */
    void* contents = MAP_FAILED;
    if (lock_byte(file, 0, F_WRLCK, F_SETLKW) && !lock_byte(file, 1, F_WRLCK, F_SETLK) &&
        lock_byte(file, 1, F_RDLCK, F_SETLK))
        contents = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    lock_byte(file, 0, F_UNLCK, F_SETLK);
    if (contents != MAP_FAILED)
        return contents;
    close(file);
    return NULL;
}

static void pause_a_little(void)
{
    const struct timespec time = {0, 100000000};
    nanosleep(&time, NULL);
}

static void lock(pthread_mutex_t* mutex)
{
    if (pthread_mutex_lock(mutex) == EOWNERDEAD)
        pthread_mutex_consistent(mutex);
}

int main(void)
{
    pthread_mutex_t* mutex = NULL;
    uint8_t* block = NULL;
    while ((mutex = join("/RAVOSWECATMASTER_SHARED_MUTEX", sizeof *mutex)) == NULL)
        pause_a_little();
    if ((block = join("/RavoSWECatMaster_GM", BLOCK_SIZE)) == NULL)
        return 1;

    for (lock(mutex); block[NETWORK_STATE] != STATE_OP; lock(mutex))
    {
        pthread_mutex_unlock(mutex);
        pause_a_little();
    }
    struct ChannelBlock in, out;
    memcpy(&in, block + DI_MAP, sizeof in);
    memcpy(&out, block + DO_MAP, sizeof out);
    const int slaves = block[SLAVE_COUNT];
    const int has_channels = block[DI_BLOCK_COUNT] != 0 && block[DO_BLOCK_COUNT] != 0;
    if (has_channels)
        block[OUTPUT_IMAGE + out.byte] |= 1 << out.bit;
    pthread_mutex_unlock(mutex);
    if (!has_channels)
        return 1;

    pause_a_little();
    lock(mutex);
    const int input = block[INPUT_IMAGE + in.byte] >> in.bit & 1;
    block[OUTPUT_IMAGE + out.byte] &= ~(1 << out.bit);
    pthread_mutex_unlock(mutex);
    printf("== peer: %d slaves in OP; with output 0 on, input 0 reads %d\n", slaves, input);
    return 0;
}
