find_package(Threads REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(sodium REQUIRED IMPORTED_TARGET libsodium>=1.0.18)

# Only the headers: src/base/simd.h says why.
pkg_check_modules(hwy REQUIRED libhwy>=1.0.3)
add_library(hwy::headers INTERFACE IMPORTED)
target_include_directories(hwy::headers INTERFACE ${hwy_INCLUDE_DIRS})

find_path(ASIO_INCLUDE_DIR asio/io_context.hpp REQUIRED)
add_library(asio::asio INTERFACE IMPORTED)
target_include_directories(asio::asio INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio::asio INTERFACE
    ASIO_NO_DEPRECATED
    # All memory then comes from operator new, where a test can make it run out.
    ASIO_DISABLE_STD_ALIGNED_ALLOC
    # Handlers reach a worker through a mutex. Fences add nothing, and ThreadSanitizer has none.
    ASIO_DISABLE_FENCED_BLOCK)

find_package(aegis CONFIG QUIET)
if(aegis_FOUND)
    message(STATUS "AEGIS-256X2: libaegis ${aegis_VERSION}")
else()
    message(STATUS "AEGIS-256X2: built in (libaegis was not found)")
endif()
