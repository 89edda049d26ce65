/*
 * A short tour, for the segment that "make demo" simulates: I/O modules whose outputs are wired to their
 * inputs, and two servo drives. On a real adapter it SWITCHES OUTPUTS AND MOVES AXES 0 AND 1.
 */
#include "example.h"

int main(int argc, char** argv)
{
    int32_t slaves = 0;
    take_the_outputs();
    const int32_t net = start_network(argc, argv, &slaves);
    printf("\n== %d slaves in OP\n", (int)slaves);

    ecdoPutMulti(net, 0, 12, 0xA5C, &err);
    check("ecdoPutMulti");
    ecaoSetChanVal_F(net, 0, 2.5, &err);
    check("ecaoSetChanVal_F");
    pause_ms(100);
    printf("== digital: wrote 0xA5C, read 0x%X\n", (unsigned)ecdiGetMulti(net, 0, 12, NULL));
    printf("== analog: wrote 2.5 V, read %.3f V\n", ecaiGetChanVal_F(net, 0, NULL));

    char name[64] = "";
    const uint16_t drive = (uint16_t)ecmGn_AxisToSlaveIndex(net, 0, NULL);
    ecSlv_ReadCoeSdo_A(net, drive, 0x1008, 0, 0, sizeof name - 1, (uint8_t*)name, &err);
    check("ecSlv_ReadCoeSdo_A");
    printf("== SDO: slave %d calls itself \"%s\"\n", drive, name);

    servo_on(net, 0);
    servo_on(net, 1);
    ecmMsCfg_SetSlvEnv(net, 1, 0, 0.5, &err); /* axis 1 follows axis 0 at half its speed */
    check("ecmMsCfg_SetSlvEnv");
    ecmMsCtl_StartSlv(net, 1, &err);
    check("ecmMsCtl_StartSlv");
    ecmSxCfg_SetSpeedPatt(net, 0, RAVO_SPEED_S_CURVE, 0, 0, 200000, 2000000, 2000000, &err);
    check("ecmSxCfg_SetSpeedPatt");
    ecmSxMot_Move(net, 0, 50000, &err);
    check("ecmSxMot_Move");
    pause_ms(100);
    printf("== S-curve move by 50000: axis 0 is at %d, its follower at %d\n",
           (int)ecmSxSt_GetCount(net, 0, RAVO_COUNTER_ACTUAL, NULL),
           (int)ecmSxSt_GetCount(net, 1, RAVO_COUNTER_ACTUAL, NULL));

    ecGn_UnloadDevices(&err);
    check("ecGn_UnloadDevices");
    return EXIT_SUCCESS;
}
