# Warnings for every target of ours: quarn_warnings(<target>).
function(quarn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports these from inside the standard library (std::optional,
    # std::variant, std::string copies) where nothing is wrong.
    target_compile_options(${target} PRIVATE
      -Wno-maybe-uninitialized -Wno-restrict -Wno-stringop-overflow
      -Wno-array-bounds -Wno-dangling-pointer -Wno-stringop-overread)
  endif()
  if(QUARN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Every .cpp below a folder, so that adding a source file needs no edit here.
function(quarn_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The addresses a program fixes up as it loads (its vtables and tables of
# pointers), packed: a few kilobytes rather than some hundreds that are
# read at every start and stay in memory while it runs. Where the linker
# or the C library cannot, the usual table.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUARN_HAS_PACKED_RELOCATIONS)
function(quarn_packed_relocations target)
  if(QUARN_HAS_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
