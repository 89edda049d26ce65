// The system's side of the test viewer: the server of the pipe RavoECAT_LogViewer, for one client at a time.
#pragma once

namespace ravo::test
{

bool Listen();
bool Accept();
bool HangUp();

bool HasInput();
bool ReadByte(char& byte);
bool WriteByte(char byte);

} // namespace ravo::test
