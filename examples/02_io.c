/* SWITCHES the first four digital outputs in turn and sweeps analog output 0, showing the inputs meanwhile.
 */
#include "example.h"

int main(int argc, char** argv)
{
    int32_t slaves = 0;
    take_the_outputs();
    const int32_t net = start_network(argc, argv, &slaves);

    for (uint32_t channel = 0; channel < 4; ++channel)
    {
        ecdoPutOne(net, channel, 1, &err);
        check("ecdoPutOne");
        pause_ms(20); /* a write goes out with the next cycle, and inputs come back with a later one */
        printf("== output %u on: inputs 0x%X\n", (unsigned)channel, (unsigned)ecdiGetMulti(net, 0, 4, NULL));
        ecdoPutOne(net, channel, 0, NULL);
    }

    /* The _FS calls scale to a range of the program's choice; a value beyond it gives the range's end. */
    for (int percent = 0; percent <= 150; percent += 75)
    {
        ecaoSetChanVal_FS(net, 0, percent, 0, 100, &err);
        check("ecaoSetChanVal_FS");
        pause_ms(20);
        printf("== output at %d %%: input %.2f V, raw %d\n", percent, ecaiGetChanVal_F(net, 0, NULL),
               (int)ecaiGetChanVal_I(net, 0, NULL));
    }

    ecGn_UnloadDevices(&err);
    check("ecGn_UnloadDevices");
    return EXIT_SUCCESS;
}
