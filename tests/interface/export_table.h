// Every export, with its trace level, its entry line and its answers to arguments that it cannot use.
#pragma once

#include "tests/interface/any_export.h"

#include <optional>

namespace ravo::test
{

// What the first arguments name. From Offset on: a network, and in it one of these.
enum Scope
{
    Life, // nothing, and the call decides which networks there are
    Library,
    Network,
    Offset,
    Slave,
    Channel,
    Axis
};

struct Answer
{
    const char* result; // null for any
    int32_t error;
    bool completed; // an empty line follows the exit line
};

constexpr Answer Refused(int32_t error, const char* result = "0")
{
    return {result, error, false};
}

constexpr Answer Completed(int32_t error, const char* result = "0")
{
    return {result, error, true};
}

struct Quirks
{
    std::optional<Answer> onBadNumber{}; // else the refusal of its scope
    std::optional<Answer> onNull{};      // to valid numbers and null pointers; else a getter succeeds
    const char* refusedResult = "0";
    const char* entry = nullptr; // up to the arguments, where that is not the name and " ("
    bool leavesErr = false;
};

struct Export
{
    AnyExport function;
    int level;
    std::string_view formats; // a letter for each argument: x is "0x%x", h is "%x" and - is not shown
    Scope scope;
    Quirks quirks{};
};

constexpr Quirks kNeedsBuffer{.onNull = Refused(-60)};
constexpr Quirks kNeedsPath{.onNull = Refused(-50001)};
constexpr Quirks kRejectsValue{.onNull = Completed(-60)};
constexpr Quirks kLookup{.onBadNumber = Completed(-30)};
constexpr Quirks kNoEmptyLine{.onNull = Answer{nullptr, 0, false}};
constexpr Quirks kNoRangeModes{.onNull = Completed(-50019)};

#define F(name) AnyExport(#name, name)

// clang-format off
inline const Export kExports[] = {
    {F(ecDlog_SetFilePath), 2, "xx", Library, kRejectsValue},
    {F(ecDlog_GetFilePath), 3, "xdx", Library, kRejectsValue},
    {F(ecDlog_SetLogType), 2, "dx", Library, kRejectsValue},
    {F(ecDlog_GetLogType), 3, "", Library, kNoEmptyLine},
    {F(ecDlog_SetLogLevel), 2, "dx", Library, kRejectsValue},
    {F(ecDlog_GetLogLevel), 3, "", Library, kNoEmptyLine},

    {F(ecGn_LoadDevices), 2, "x", Life, {.entry = "ecGn_LoadDevice("}},
    {F(ecGn_UnloadDevices), 2, "x", Life},
    {F(ecGn_GetNumNetworks), 3, "x", Life},
    {F(ecGn_IsDevLoaded), 3, "dx", Library, {.onNull = Completed(0, "1")}},
    {F(ecGn_GetNetAdapterInfo), 3, "--x", Network, kNeedsBuffer},
    {F(ecGn_SetEngineMode), 2, "xx", Library, {.onNull = Completed(0, "1")}},
    {F(ecGn_GetEngineMode), 3, "x", Library},

    {F(ecNet_ScanSlaves), 2, "xx", Network},
    {F(ecNet_SetAlState), 2, "xddx", Slave, {.onBadNumber = Completed(-25)}},
    {F(ecNet_GetAlState), 4, "xx", Network},
    {F(ecNet_InPDO_GetBufPtr), 3, "xdx", Offset},
    {F(ecNet_OutPDO_GetBufPtr), 3, "xdx", Offset},
    {F(ecNet_InPDO_GetData), 4, "xddxx", Offset, kRejectsValue},
    {F(ecNet_InPDO_GetData_B), 4, "xdx", Offset},
    {F(ecNet_InPDO_GetData_W), 4, "xdx", Offset},
    {F(ecNet_InPDO_GetData_D), 4, "xdx", Offset},
    {F(ecNet_OutPDO_SetData), 4, "xddxx", Offset, kRejectsValue},
    {F(ecNet_OutPDO_SetData_B), 4, "xddx", Offset},
    {F(ecNet_OutPDO_SetData_W), 4, "xddx", Offset},
    {F(ecNet_OutPDO_SetData_D), 4, "xddx", Offset},
    {F(ecNet_IsCmdIdxCompt), 4, "xdx", Network},
    {F(ecNet_SetPdoTimeout), 4, "xdx", Network},
    {F(ecNet_GetPdoTimeout), 4, "xx", Network},

    {F(ecSlv_GetProdInfo_A), 3, "xdxx", Slave, kNeedsBuffer},
    {F(ecSlv_GetState_A), 3, "xdxx", Slave, kNeedsBuffer},
    {F(ecSlv_GetAlState_A), 3, "xdx", Slave},
    {F(ecSlv_ReadReg_A), 3, "xdxdxx", Slave, kNeedsBuffer},
    {F(ecSlv_WriteReg_A), 2, "xdxdxx", Slave, kNeedsBuffer},
    {F(ecSlv_ReadEEPR_A), 3, "xdxdxx", Slave, kNeedsBuffer},
    {F(ecSlv_WriteEEPR_A), 2, "xdxdxx", Slave, kNeedsBuffer},
    {F(ecSlv_ReadCoeSdo_A), 3, "xdxdddxx", Slave, kNeedsBuffer},
    {F(ecSlv_WriteCoeSdo_A), 2, "xdxdddxx", Slave, kNeedsBuffer},
    {F(ecSlv_InPDO_GetBufPtr_A), 3, "xxx", Slave},
    {F(ecSlv_InPDO_GetBufLen_A), 3, "xxx", Slave},
    {F(ecSlv_OutPDO_GetBufPtr_A), 3, "xxx", Slave},
    {F(ecSlv_OutPDO_GetBufLen_A), 3, "xxx", Slave},
    {F(ecSlv_ReadEeprFile_A), 4, "xddsxx", Slave, kNeedsPath},
    {F(ecSlv_WriteEeprFile_A), 4, "xddsxx", Slave, kNeedsPath},
    {F(ecSlv_WriteFwFile_A), 4, "xdsx", Slave, kNeedsPath},

    {F(ecdiGetNumChannels), 3, "xx", Network},
    {F(ecdoGetNumChannels), 3, "xx", Network},
    {F(ecdiGetSlaveIndex), 3, "xdx", Channel, kLookup},
    {F(ecdoGetSlaveIndex), 3, "xdx", Channel, kLookup},
    {F(ecdiGetSlaveID), 3, "xdx", Channel, kLookup},
    {F(ecdoGetSlaveID), 3, "xdx", Channel, kLookup},
    {F(ecdiGetLogMemAddrOfChan), 3, "xdx", Channel, kLookup},
    {F(ecdoGetLogMemAddrOfChan), 3, "xdx", Channel, kLookup},
    {F(ecdiGetOne), 3, "xdx", Channel},
    {F(ecdoGetOne), 3, "xdx", Channel},
    {F(ecdoPutOne), 2, "xddx", Channel},
    {F(ecdiGetMulti), 3, "xddx", Channel, {.onBadNumber = Completed(0)}},
    {F(ecdoGetMulti), 3, "xddx", Channel, {.onBadNumber = Completed(0)}},
    {F(ecdoPutMulti), 2, "xddxx", Channel, {.onBadNumber = Completed(0, "1")}},

    {F(ecaiGetNumChannels), 3, "xx", Network},
    {F(ecaoGetNumChannels), 3, "xx", Network},
    {F(ecaiGetSlaveIndex), 3, "xdx", Channel, kLookup},
    {F(ecaoGetSlaveIndex), 3, "xdx", Channel, kLookup},
    {F(ecaiGetSlaveID), 3, "xdx", Channel, kLookup},
    {F(ecaoGetSlaveID), 3, "xdx", Channel, kLookup},
    {F(ecaiGetChanVal_I), 4, "xdx", Channel},
    {F(ecaiGetChanVal_F), 4, "xdx", Channel, kNoEmptyLine},
    {F(ecaiGetChanVal_FS), 4, "xdggx", Channel, kNoEmptyLine},
    {F(ecaoSetChanVal_I), 2, "xddx", Channel},
    {F(ecaoSetChanVal_F), 2, "xdgx", Channel},
    {F(ecaoSetChanVal_FS), 2, "xdgggx", Channel},
    {F(ecaoGetOutValue_I), 3, "xdx", Channel, kLookup},
    {F(ecaoGetOutValue_F), 3, "xdx", Channel, kNoEmptyLine},
    {F(ecaoGetOutValue_FS), 3, "xdggx", Channel, kNoEmptyLine},
    {F(ecaiSetVoltRangeMode), 4, "xddx", Channel, kNoRangeModes},
    {F(ecaiGetVoltRangeMode), 4, "xdx", Channel, kNoRangeModes},
    {F(ecaoSetVoltRangeMode), 4, "xddx", Channel, kNoRangeModes},
    {F(ecaoGetVoltRangeMode), 4, "xdx", Channel, kNoRangeModes},

    {F(ecmGn_GetAxisList), 3, "xxdx", Network},
    {F(ecmGn_AxisToSlaveIndex), 3, "xdx", Axis, {.refusedResult = "-1"}},
    {F(ecmSxCtl_SetSvon), 2, "xddx", Axis},
    {F(ecmSxCtl_ResetAlm), 2, "xdx", Axis},
    {F(ecmSxMot_VMoveStart), 2, "xddx", Axis},
    {F(ecmSxMot_MoveStart), 2, "xdgx", Axis},
    {F(ecmSxMot_Move), 2, "xdgx", Axis},
    {F(ecmSxMot_MoveToStart), 2, "xdgx", Axis},
    {F(ecmSxMot_MoveTo), 2, "xdgx", Axis},
    {F(ecmSxMot_Stop), 2, "xdddx", Axis},

    {F(ecmSxSt_SetCount), 2, "xddx", Axis},
    {F(ecmSxSt_SetPosition), 2, "xdgx", Axis},
    {F(ecmSxSt_GetCount), 4, "xddx", Axis},
    {F(ecmSxSt_GetPosition), 4, "xddx", Axis, kNoEmptyLine},
    {F(ecmSxSt_GetCurSpeed), 4, "xddx", Axis, kNoEmptyLine},
    {F(ecmSxSt_GetCurTorque), 4, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxSt_GetFlags), 4, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxSt_GetDI), 4, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxSt_GetMotState), 4, "xdx", Axis, {.leavesErr = true}},
    {F(ecmSxSt_IsConnected), 3, "xdxx", Axis, {.onBadNumber = Completed(0), .onNull = Completed(0, "1")}},
    {F(ecmSxSt_GetInPDOPtr), 3, "xdxx", Axis},

    {F(ecmMsCfg_SetSlvEnv), 2, "xddgx", Axis},
    {F(ecmMsCfg_GetSlvEnv), 3, "xdhhx", Axis},
    {F(ecmMsCtl_StartSlv), 2, "xdx", Axis},
    {F(ecmMsCtl_StopSlv), 2, "xdx", Axis},
    {F(ecmMsSt_IsSlvStarted), 3, "xdx", Axis},

    {F(ecmSxCfg_SetUnitDist), 2, "xdgx", Axis},
    {F(ecmSxCfg_GetUnitDist), 3, "xdx", Axis, {.onNull = kNoEmptyLine.onNull, .refusedResult = "1"}},
    {F(ecmSxCfg_SetUnitSpeed), 2, "xdgx", Axis},
    {F(ecmSxCfg_GetUnitSpeed), 3, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxCfg_SetMioProp), 2, "xdddx", Axis},
    {F(ecmSxCfg_GetMioProp), 3, "xddx", Axis, {.onNull = Completed(-21010)}},
    {F(ecmSxCfg_SetOperMode), 2, "xddx", Axis},
    {F(ecmSxCfg_GetOperMode), 3, "xdx", Axis},
    {F(ecmSxCfg_SetSpeedPatt), 2, "xddgggggx", Axis},
    {F(ecmSxCfg_SetSpeedPatt_Time), 2, "xddgggggx", Axis},
    {F(ecmSxCfg_GetSpeedPatt), 3, "xdxxxxxxx", Axis},
    {F(ecmSxCfg_GetSpeedPatt_Time), 3, "xdxxxxxxx", Axis},
    {F(ecmSxCfg_SetSpeedRatio), 2, "xdfx", Axis},
    {F(ecmSxCfg_GetSpeedRatio), 3, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxCfg_SetMinAccDecTime), 2, "xdgggx", Axis},
    {F(ecmSxCfg_GetMinAccDecTime), 3, "xdxxxx", Axis},
    {F(ecmSxCfg_SetJerkRatio), 2, "xdgx", Axis},
    {F(ecmSxCfg_GetJerkRatio), 3, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxCfg_SetMastInp), 2, "xddgx", Axis},
    {F(ecmSxCfg_GetMastInp), 3, "xdxxx", Axis},
    {F(ecmSxCfg_SetSyncOtherEnv), 2, "xddddgx", Axis},
    {F(ecmSxCfg_GetSyncOtherEnv), 3, "xdxxxxx", Axis},
    {F(ecmSxCfg_SetSyncOtherEnable), 2, "xdddx", Axis},
    {F(ecmSxCfg_GetSyncOtherEnable), 3, "xdxxx", Axis},
    {F(ecmSxCfg_SetSoftLimit), 2, "xddggdx", Axis},
    {F(ecmSxCfg_GetSoftLimit), 2, "xdxxxxx", Axis},
    {F(ecmSxCfg_Ring_SetEnable), 2, "xddx", Axis},
    {F(ecmSxCfg_Ring_GetEnable), 3, "xdx", Axis},
    {F(ecmSxCfg_Ring_SetPosRange), 2, "xdgx", Axis},
    {F(ecmSxCfg_Ring_GetPosRange), 3, "xdx", Axis, kNoEmptyLine},
    {F(ecmSxCfg_Ring_SetDirMode), 2, "xddx", Axis},
    {F(ecmSxCfg_Ring_GetDirMode), 3, "xdx", Axis},
};
// clang-format on

#undef F

} // namespace ravo::test
