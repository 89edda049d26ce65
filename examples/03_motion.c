/* MOVES axis 0, in millimetres: a blocking move, a jog that is stopped, and a move that a soft limit ends. */
#include "example.h"

enum
{
    AXIS = 0, /* the drive with station alias 1 */
    COUNTS_PER_MM = 1000
};

static double position(int32_t net)
{
    return ecmSxSt_GetPosition(net, AXIS, RAVO_COUNTER_COMMAND, NULL);
}

int main(int argc, char** argv)
{
    int32_t slaves = 0;
    const int32_t net = start_network(argc, argv, &slaves);

    /* Every scan resets the settings of the axes, so they come after it. */
    ecmSxCfg_SetUnitDist(net, AXIS, COUNTS_PER_MM, &err);
    check("ecmSxCfg_SetUnitDist");
    ecmSxCfg_SetUnitSpeed(net, AXIS, COUNTS_PER_MM, &err);
    check("ecmSxCfg_SetUnitSpeed");
    ecmSxCfg_SetSpeedPatt_Time(net, AXIS, RAVO_SPEED_TRAPEZOID, 0, 0, 200, 0.025, 0.025, &err);
    check("ecmSxCfg_SetSpeedPatt_Time");
    servo_on(net, AXIS);
    ecmSxSt_SetPosition(net, AXIS, 0, &err);
    check("ecmSxSt_SetPosition");

    ecmSxMot_MoveTo(net, AXIS, 12.5, &err);
    check("ecmSxMot_MoveTo");
    printf("== moved to %.3f mm\n", position(net));

    ecmSxMot_VMoveStart(net, AXIS, -1, &err);
    check("ecmSxMot_VMoveStart");
    while (position(net) > 5 && ecmSxSt_GetMotState(net, AXIS, NULL) > RAVO_STATE_STOP)
        pause_ms(1);
    ecmSxMot_Stop(net, AXIS, RAVO_STOP_DECELERATE, 1, &err);
    check("ecmSxMot_Stop");
    printf("== jogged back and stopped at %.3f mm\n", position(net));

    /* What ends a move early is the error of the blocking call. */
    ecmSxCfg_SetSoftLimit(net, AXIS, 1, -1000, 15, 0, &err);
    check("ecmSxCfg_SetSoftLimit");
    ecmSxMot_MoveTo(net, AXIS, 100, &err);
    printf("== the move to 100 mm ended with %d at %.0f mm\n", (int)err, position(net));

    ecmSxCtl_SetSvon(net, AXIS, 0, &err);
    check("ecmSxCtl_SetSvon");
    ecGn_UnloadDevices(&err);
    check("ecGn_UnloadDevices");
    return EXIT_SUCCESS;
}
