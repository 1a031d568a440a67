# Cross build for another Debian architecture with Debian's cross GCC, set up
# by tools/cross/compare, which passes (as cache entries):
#   QN_CROSS_TRIPLE     the compiler prefix (aarch64-linux-gnu, i686-linux-gnu, ...)
#   QN_CROSS_MULTIARCH  the libraries' folder name (aarch64-linux-gnu, i386-linux-gnu, ...)
#   QN_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR
#   QN_CROSS_SYSROOT    a folder of the architecture's packages, unpacked
#   QN_CROSS_RUNNER     the command that runs a built program (qemu-user, or
#                       the folder's own loader where the machine runs it)
# The build links against the cross toolchain's C library and the folder's
# other libraries and headers; when run, the programs load every library, the
# C library too, from the folder. Build-time tools (art cooker, stand-in
# writer) run through the runner.
set(vars QN_CROSS_TRIPLE QN_CROSS_MULTIARCH QN_CROSS_PROCESSOR QN_CROSS_SYSROOT QN_CROSS_RUNNER)
foreach(v ${vars})
  if(NOT ${v})
    message(FATAL_ERROR "${v} is not set: configure cross builds through tools/cross/compare")
  endif()
endforeach()
# try_compile projects read this file again and need them too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${vars})

set(sr ${QN_CROSS_SYSROOT})
set(ma ${QN_CROSS_MULTIARCH})
if(NOT IS_DIRECTORY "${sr}/usr/lib/${ma}")
  message(FATAL_ERROR "QN_CROSS_SYSROOT (${sr}) holds no unpacked ${ma} libraries: run tools/cross/compare")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QN_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${QN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QN_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH ${sr} /usr/${QN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${ma})

set(CMAKE_C_FLAGS_INIT "-isystem ${sr}/usr/include -isystem ${sr}/usr/include/${ma}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
if(QN_CROSS_PROCESSOR STREQUAL "arm")
  # Notes that the passing of some arguments changed in GCC 7.1: nothing here
  # links with code that old.
  string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
endif()
set(link "-L${sr}/usr/lib/${ma} -L${sr}/lib/${ma}")
# The linker looks for the libraries' own dependencies here (libpulse names
# its private one by a run path, which the linker does not look for in the folder).
foreach(d usr/lib/${ma} lib/${ma} usr/lib/${ma}/pulseaudio)
  string(APPEND link " -Wl,-rpath-link,${sr}/${d}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link}")

# pkg-config answers from the folder alone, with its paths prefixed.
set(ENV{PKG_CONFIG_LIBDIR} "${sr}/usr/lib/${ma}/pkgconfig:${sr}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sr}")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${QN_CROSS_RUNNER})
