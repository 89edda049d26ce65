/* What the examples share: a checked call, a pause, and bringing up the adapter named on the command line. */
#ifndef EXAMPLE_H
#define EXAMPLE_H

#include <ravoswecatengine.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Every call leaves its error code here. */
static int32_t err;

/* Ends the program if the last call failed. The unload takes every slave to its safe state. */
static inline void check(const char* what)
{
    if (err == RAVO_OK)
        return;
    fprintf(stderr, "%s failed with %d\n", what, (int)err);
    ecGn_UnloadDevices(NULL);
    exit(EXIT_FAILURE);
}

static inline void pause_ms(long milliseconds)
{
    const struct timespec time = {milliseconds / 1000, milliseconds % 1000 * 1000000};
    nanosleep(&time, NULL);
}

/* The network number of the adapter that has this name or description; -1 when there is none. */
static inline int32_t find_network(const char* adapter)
{
    NetAdapterInfo info;
    for (int32_t net = 0; ecGn_GetNetAdapterInfo(net, &info, NULL); ++net)
    {
        if (strcmp(info.name, adapter) == 0 || strcmp(info.description, adapter) == 0)
            return net;
    }
    return -1;
}

/* Loads the engine and takes the network to OP. Returns its number, and the number of its slaves. */
static inline int32_t start_network(int argc, char** argv, int32_t* slaves)
{
    ecGn_LoadDevices(&err); /* also lists the adapters */
    check("ecGn_LoadDevices");

    const int32_t net = argc == 2 ? find_network(argv[1]) : -1;
    if (net < 0)
    {
        fprintf(stderr, "usage: %s ADAPTER, which is one of those listed above\n", argv[0]);
        ecGn_UnloadDevices(NULL);
        exit(EXIT_FAILURE);
    }
    *slaves = ecNet_ScanSlaves(net, &err);
    check("ecNet_ScanSlaves");
    return net;
}

/*
 * By default the outputs belong to the shared memory, which replaces what this process writes every
 * millisecond. A program that drives outputs itself must take them over.
 */
static inline void take_the_outputs(void)
{
    ecGn_SetEngineMode(ecGn_GetEngineMode(NULL) & ~RAVO_ENGINE_MODE_SHM_MIRROR, NULL);
}

/* Servo on is queued. When it is over, the axis's flags tell whether the drive came on. */
static inline void servo_on(int32_t net, uint32_t axis)
{
    const uint32_t command = ecmSxCtl_SetSvon(net, axis, 1, &err);
    check("ecmSxCtl_SetSvon");
    while (!ecNet_IsCmdIdxCompt(net, command, NULL))
        pause_ms(1);
    if ((ecmSxSt_GetFlags(net, axis, &err) & RAVO_FLAG_SERVO_ON) == 0)
        err = RAVO_ERR_SERVO_OFF;
    check("servo on");
}

#endif
