# The language level, warnings and instrumentation that every target shares.

option(KIV_SANITIZE "Build with AddressSanitizer and UBSan, and bypass the allocator's caches" OFF)
option(KIV_FUZZ "Instrument for libFuzzer and build the fuzzer; needs Clang" OFF)
option(KIV_TESTS "Build the tests and the test host" ON)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")

# The release build puts each function in a section of its own, so that the linker can lay out the module's code
# in the order of server/hot_functions.txt (server/CMakeLists.txt).
find_program(LLD_LINKER ld.lld)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND LLD_LINKER AND NOT KIV_SANITIZE AND NOT KIV_FUZZ)
    set(KIV_ORDERED_CODE ON)
    add_compile_options(-ffunction-sections)
else()
    set(KIV_ORDERED_CODE OFF)
endif()

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
add_compile_options(-Wall -Wextra -Wshadow -Wformat=2 -Werror)
# Tables of hooks leave out the hooks they do not need.
add_compile_options(-Wno-missing-field-initializers)

if(KIV_SANITIZE)
    set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
    add_compile_options(${sanitizers} -fno-omit-frame-pointer)
    add_link_options(${sanitizers})
    add_compile_definitions(KIV_SANITIZE _GLIBCXX_ASSERTIONS)
endif()

if(KIV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()

# On x86-64 the C libraries of the modules are opened at the first call of one of their functions
# (platform/deferred_library.h), and not linked; elsewhere they are linked. Not an option: the configure line
# that the information page shows names the options.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(KIV_DEFERRED_LIBRARIES ON)
    add_compile_definitions(KIV_DEFERRED_LIBRARIES=1)
else()
    set(KIV_DEFERRED_LIBRARIES OFF)
endif()
