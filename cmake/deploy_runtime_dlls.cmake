# Run at install time (from src/gui.cmake): puts beside the programs every DLL
# they load that Windows does not have, found by walking the imports of the
# installed programs and plugins (objdump -p) down, as windeployqt would on
# Windows. Import names are matched without regard to case, as Windows does;
# CMake's own walk lowercases them and then misses the files on Linux.
#
# Set by the caller: WRML_DEPLOY_FILES (installed programs and plugins,
# relative to the prefix), WRML_DEPLOY_DIRECTORIES (where the DLLs are
# found), WRML_DEPLOY_OBJDUMP, WRML_DEPLOY_STRIP.

cmake_policy(VERSION 3.20)

# Windows's own DLLs, loaded from the system and never shipped: one name a
# line, lower case, a trailing * matching any ending.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/windows-system-dlls.txt" _windows_own)

foreach(dir IN LISTS WRML_DEPLOY_DIRECTORIES)
  file(GLOB dlls "${dir}/*.dll" "${dir}/*.DLL")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT DEFINED _at_${key})
      set(_at_${key} "${dll}")
    endif()
  endforeach()
endforeach()

set(_queue)
foreach(file IN LISTS WRML_DEPLOY_FILES)
  list(APPEND _queue "${CMAKE_INSTALL_PREFIX}/${file}")
endforeach()
set(_deployed)
while(_queue)
  list(POP_FRONT _queue file)
  execute_process(COMMAND "${WRML_DEPLOY_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE headers RESULT_VARIABLE read)
  if(NOT read EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST _deployed)
      continue()
    endif()
    if(DEFINED _at_${key})
      list(APPEND _deployed "${key}")
      get_filename_component(shipped "${_at_${key}}" NAME)
      set(target "${CMAKE_INSTALL_PREFIX}/${shipped}")
      message(STATUS "Deploying: ${target} (for ${file})")
      # Debian's runtime DLLs carry their debug information (libstdc++ is 23 MB with it, 2 MB without).
      execute_process(COMMAND "${WRML_DEPLOY_STRIP}" --strip-unneeded -o "${target}" "${_at_${key}}"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "Could not copy ${_at_${key}} to ${target}")
      endif()
      list(APPEND _queue "${target}")
      continue()
    endif()
    set(own FALSE)
    foreach(pattern IN LISTS _windows_own)
      if(pattern MATCHES "\\*$")
        string(REGEX REPLACE "\\*$" "" prefix "${pattern}")
        string(FIND "${key}" "${prefix}" at)
        if(at EQUAL 0)
          set(own TRUE)
        endif()
      elseif(key STREQUAL pattern)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own)
      message(FATAL_ERROR "${file} loads ${name}, which is in none of: ${WRML_DEPLOY_DIRECTORIES}")
    endif()
  endforeach()
endwhile()
