// Files for a test, in a directory that is gone afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ravo::test
{

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// With the system's line ends turned into "\n". Empty when there is no such file.
inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        int number = 0;
        do
            m_path = std::filesystem::temp_directory_path() / ("ravo" + std::to_string(number++));
        while (!std::filesystem::create_directory(m_path));
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string Path() const { return m_path.string(); }
    std::string operator/(const std::string& name) const { return (m_path / name).make_preferred().string(); }

private:
    std::filesystem::path m_path;
};

} // namespace ravo::test
