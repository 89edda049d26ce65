/*
 * Brings a network to OP, lists what is on it, and keeps it running until Enter is pressed. It leaves the
 * outputs to the shared memory, so 04_peer can be tried beside it.
 */
#include "example.h"

int main(int argc, char** argv)
{
    int32_t slaves = 0;
    const int32_t net = start_network(argc, argv, &slaves);

    for (uint16_t slave = 1; slave <= slaves; ++slave)
    {
        SlaveProdInfo info;
        ecSlv_GetProdInfo_A(net, slave, &info, &err);
        check("ecSlv_GetProdInfo_A");
        printf("== slave %d: vendor 0x%08X, product 0x%08X, alias %d, state %d, %s\n", slave,
               (unsigned)info.vendorId, (unsigned)info.productCode, info.aliasAddr, info.alState, info.name);
    }
    printf("== %u DI, %u DO, %u AI, %u AO, %u axes\n", (unsigned)ecdiGetNumChannels(net, NULL),
           (unsigned)ecdoGetNumChannels(net, NULL), (unsigned)ecaiGetNumChannels(net, NULL),
           (unsigned)ecaoGetNumChannels(net, NULL), (unsigned)ecmGn_GetAxisList(net, NULL, 0, NULL));

    puts("Press Enter to stop.");
    fflush(stdout);
    getchar();
    ecGn_UnloadDevices(&err);
    check("ecGn_UnloadDevices");
    return EXIT_SUCCESS;
}
