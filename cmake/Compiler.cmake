set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Werror)

# Every build must plan the same move count for count: no fused or extended-precision arithmetic.
add_compile_options(-ffp-contract=off)

if(WIN32)
    # 32-bit callers promise only a 4-byte aligned stack, which SSE2 code must not rely on.
    add_compile_options(-msse2 -mfpmath=sse -mincoming-stack-boundary=2)
    add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
    add_link_options(-static)
endif()

# The cycle's work crosses many small functions of several layers; optimising the product across them at
# link time takes a tenth of its instructions. Builds for the sanitizers or the fuzzers keep the code as
# written, and the test equipment is built as it always was, so that the simulator's pace stays the same.
# The 32-bit cross linker finds template members defined twice where such code meets a test's own objects.
set(RAVO_LINK_TIME_OPTIMISATION OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT WIN32 AND NOT RAVO_SANITIZE AND NOT RAVO_FUZZ)
    include(CheckIPOSupported)
    check_ipo_supported(RESULT RAVO_LINK_TIME_OPTIMISATION OUTPUT why_not LANGUAGES CXX)
    if(NOT RAVO_LINK_TIME_OPTIMISATION)
        message(STATUS "The product is built without link-time optimisation: ${why_not}")
    endif()
endif()

if(RAVO_SANITIZE)
    add_compile_options(-fsanitize=${RAVO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${RAVO_SANITIZE})
endif()

find_package(Threads REQUIRED)
