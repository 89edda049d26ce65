/* Prints the settings that the library was loaded with, then traces two calls to the file that it is given.
 */
#include <ravoswecatengine.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    int32_t err = -1;
    printf("type %d, level %d\n", (int)ecDlog_GetLogType(), (int)ecDlog_GetLogLevel());
    if (argc != 2 || !ecDlog_SetFilePath(argv[1], &err) || !ecDlog_SetLogType(RAVO_LOG_FILE, &err) ||
        !ecDlog_SetLogLevel(RAVO_LOG_LEVEL_ALL, &err) || err != RAVO_OK)
        return 1;
    return ecDlog_GetLogLevel() == 4 && !ecDlog_SetLogType(7, NULL) ? 0 : 2;
}
