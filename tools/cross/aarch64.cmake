# Cross build for aarch64 Linux with Debian's cross GCC (g++-aarch64-linux-gnu).
# QN_AARCH64_SYSROOT (cache or environment) is a folder of arm64 packages
# unpacked by tools/cross/aarch64: the build links against the cross
# toolchain's C library and the folder's other libraries and headers; under
# qemu-user the programs load every library, the C library too, from the
# folder. Build-time tools (art cooker, stand-in writer) run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT QN_AARCH64_SYSROOT)
  set(QN_AARCH64_SYSROOT "$ENV{QN_AARCH64_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${QN_AARCH64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "QN_AARCH64_SYSROOT (${QN_AARCH64_SYSROOT}) is not an unpacked arm64 sysroot: run tools/cross/aarch64")
endif()
set(QN_AARCH64_SYSROOT "${QN_AARCH64_SYSROOT}" CACHE PATH "Unpacked arm64 libraries for the cross build")
# try_compile projects read this file again and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QN_AARCH64_SYSROOT)

set(sr ${QN_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${sr} /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_FLAGS_INIT "-isystem ${sr}/usr/include -isystem ${sr}/usr/include/aarch64-linux-gnu")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(link "-L${sr}/usr/lib/aarch64-linux-gnu -L${sr}/lib/aarch64-linux-gnu")
# The linker looks for the libraries' own dependencies here (libpulse names
# its private one by a run path, which the linker does not look for in the folder).
foreach(d usr/lib/aarch64-linux-gnu lib/aarch64-linux-gnu usr/lib/aarch64-linux-gnu/pulseaudio)
  string(APPEND link " -Wl,-rpath-link,${sr}/${d}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link}")

# pkg-config answers from the folder alone, with its paths prefixed.
set(ENV{PKG_CONFIG_LIBDIR} "${sr}/usr/lib/aarch64-linux-gnu/pkgconfig:${sr}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sr}")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;${sr})
