# The flags Debian builds its packages with, for the programs the packages
# carry.
#
# census_debian_build_flags(<target>...) compiles each target, and the
# project's own libraries it links, with dpkg-buildflags' CPPFLAGS and
# CXXFLAGS, and links it with its LDFLAGS, all asked for with every
# hardening feature (DEB_BUILD_MAINT_OPTIONS=hardening=+all: Debian 12's
# default links without -z now).  The flags come after the build type's, so
# that the package's code is the code Debian would build.  The build tree
# is mapped to "build" in the debug information, as dpkg-buildflags maps
# the source tree to ".", so that two builds in other folders make the same
# bytes.
include_guard(GLOBAL)

# Sets <out> to dpkg-buildflags' <variable>, as a list of flags.
function(census_dpkg_buildflags out variable)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${CENSUS_DPKG_BUILDFLAGS} --get ${variable}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${variable}: ${failed}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# Sets <out> to <target> and the static libraries of this project that it
# links, directly or through another.
function(census_linked_code out target)
  set(code ${target})
  get_target_property(libraries ${target} LINK_LIBRARIES)
  foreach(library ${libraries})
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
      get_target_property(imported ${library} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        census_linked_code(below ${library})
        list(APPEND code ${below})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES code)
  set(${out} ${code} PARENT_SCOPE)
endfunction()

function(census_debian_build_flags)
  census_dpkg_buildflags(cppflags CPPFLAGS)
  census_dpkg_buildflags(cxxflags CXXFLAGS)
  census_dpkg_buildflags(ldflags LDFLAGS)
  set(code)
  foreach(target ${ARGN})
    census_linked_code(linked ${target})
    list(APPEND code ${linked})
  endforeach()
  list(REMOVE_DUPLICATES code)
  foreach(target ${code})
    target_compile_options(${target} PRIVATE ${cppflags} ${cxxflags}
                           -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
    target_link_options(${target} PRIVATE ${ldflags})
  endforeach()
endfunction()
