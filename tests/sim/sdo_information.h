// The SDO information service: the list of objects, and the descriptions of objects and entries.
#pragma once

#include "tests/sim/dictionary.h"

namespace sim
{

// The fragments of the answer, each of at most `room` bytes. Both they and the request begin at the opcode.
std::vector<Bytes> Inform(Dictionary& dictionary, View request, size_t room);

} // namespace sim
