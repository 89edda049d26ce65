// Files and contents for the tests of image files and firmware. They are gone when the test ends.
#pragma once

#include "tests/sim/bytes.h"
#include "tests/support/scratch_directory.h"

#include <fstream>
#include <iterator>
#include <random>

namespace ravo::test
{

inline std::string PathOf(const std::string& name)
{
    static const ScratchDirectory directory;
    return directory / name;
}

// Gives the path.
inline std::string MakeFile(const std::string& name, const sim::Bytes& contents)
{
    WriteBytes(PathOf(name), std::string(contents.begin(), contents.end()));
    return PathOf(name);
}

inline sim::Bytes ContentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline sim::Bytes Noise(size_t size, uint32_t seed = 1)
{
    std::mt19937 random(seed);
    sim::Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

} // namespace ravo::test
