// Inputs and outputs are twins. This picks the members of a network block that belong to one of them.
#pragma once

#include "state/app.h"

namespace ravo
{

enum class Direction
{
    Input,
    Output
};

struct BlockSide
{
    ProcessImage& image;
    std::array<DioChanBlock, kMaxDioBlocks>& dioMap;
    Relaxed<uint32_t>& dioBlockCount;
    Relaxed<uint32_t>& dioChanTotal;
    std::array<AioChanRec, kMaxAioChannels>& aioMap;
    Relaxed<uint32_t>& aioChanCount;
};

inline BlockSide SideOf(Direction direction, NetBlock& block) noexcept
{
    if (direction == Direction::Input)
        return {block.inImage,     block.diMap, block.diBlockCount,
                block.diChanTotal, block.aiMap, block.aiChanCount};
    return {block.outImage,    block.doMap, block.doBlockCount,
            block.doChanTotal, block.aoMap, block.aoChanCount};
}

// For the number of a valid network.
inline BlockSide SideOf(Direction direction, int32_t netId) noexcept
{
    return SideOf(direction, *CRavoSWEcatEngineApp::GetNetBlock(netId));
}

} // namespace ravo
