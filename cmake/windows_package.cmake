# The Windows release archive, made by `cpack -G ZIP` in a Windows build:
#   wrml2lumivex-VERSION-win64/
#     wrml2lumivex.exe   linked with its C++ runtime, threads and zlib
#                        (WRML_STATIC_RUNTIME): it needs only Windows's own DLLs
#     README.md
#     licences/          the licences of what is linked into it
# Debian's mingw-w64 build takes the licence texts from Debian's packages.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
set(_wrml_licences
  "zlib|/usr/share/doc/libz-mingw-w64-dev/copyright"
  "CLI11|/usr/share/doc/libcli11-dev/copyright"
  "GCC runtime (libstdc++, libgcc)|/usr/share/doc/gcc-mingw-w64-base/copyright"
  "mingw-w64 runtime and winpthreads|/usr/share/doc/mingw-w64-x86-64-dev/copyright")
set(_wrml_licence_list "wrml2lumivex.exe holds these libraries; each one's licence is in this folder.\r\n\r\n")
foreach(entry IN LISTS _wrml_licences)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  if(EXISTS ${file})
    string(MAKE_C_IDENTIFIER "${name}" stem)
    string(REGEX REPLACE "_+" "-" stem "${stem}")
    string(REGEX REPLACE "-$" "" stem "${stem}")
    install(FILES ${file} DESTINATION licences RENAME ${stem}.txt)
    string(APPEND _wrml_licence_list "${name}: ${stem}.txt\r\n")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/licences-README.txt "${_wrml_licence_list}")
install(FILES ${CMAKE_BINARY_DIR}/licences-README.txt DESTINATION licences RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME wrml2lumivex)
set(CPACK_PACKAGE_VENDOR "WRML to Lumivex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME wrml2lumivex-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
