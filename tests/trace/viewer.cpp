// A log viewer that takes each step only when its standard input says so, and answers each order with a line.
#include "tests/trace/viewer_server.h"

#include <iostream>
#include <string>

namespace
{

using namespace ravo::test;

// Up to its zero, with "|" for each line end.
std::string ReadText()
{
    std::string text;
    for (char byte = 0; ReadByte(byte); text += byte == '\n' ? '|' : byte)
        if (byte == '\0')
            return text;
    return "(closed)" + text;
}

std::string Obey(const std::string& order)
{
    if (order == "read")
        return ReadText();
    const bool done = (order == "listen" && Listen()) || (order == "accept" && Accept()) ||
                      (order == "hang up" && HangUp()) || (order == "peek" && HasInput()) ||
                      (order == "answer" && WriteByte('\0'));
    return done ? "yes" : "no";
}

} // namespace

int main()
{
    for (std::string order; std::getline(std::cin, order);)
        std::cout << Obey(order) << std::endl;
}
