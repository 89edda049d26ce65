"""Does what client.c does, through ctypes. Arguments: the library and the log file path."""
import ctypes
import sys

engine = ctypes.CDLL(sys.argv[1])
for setter in (engine.ecDlog_SetFilePath, engine.ecDlog_SetLogType, engine.ecDlog_SetLogLevel):
    setter.restype = ctypes.c_uint8

err = ctypes.c_int32(-1)
print(f"type {engine.ecDlog_GetLogType()}, level {engine.ecDlog_GetLogLevel()}")
assert engine.ecDlog_SetFilePath(sys.argv[2].encode(), ctypes.byref(err)) == 1
assert engine.ecDlog_SetLogType(0, ctypes.byref(err)) == 1
assert engine.ecDlog_SetLogLevel(4, ctypes.byref(err)) == 1
assert err.value == 0
assert engine.ecDlog_GetLogLevel() == 4
assert engine.ecDlog_SetLogType(7, None) == 0
