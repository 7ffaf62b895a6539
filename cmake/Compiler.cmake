if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
    message(FATAL_ERROR "Kelmora needs GCC 12 or later")
endif()

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_C_EXTENSIONS OFF)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# With 32 bits, `fstat` would otherwise fail for a log that has grown beyond 2 GiB.
add_compile_definitions(_FILE_OFFSET_BITS=64)

# CI turns these into errors with CMAKE_COMPILE_WARNING_AS_ERROR. A user's build never does:
# a newer compiler's new warning should not stop it.
add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wformat=2 -fstack-protector-strong)
