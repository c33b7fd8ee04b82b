# The Windows release archive, made by `cpack -G ZIP` in a Windows build.
# With the window (WRML_BUILD_GUI and the Windows SDK prefix):
#   wrmltolumivex-VERSION-win64/
#     wrmltolumivex.exe, its Qt, QScintilla and C++ runtime DLLs, platforms/, styles/
#     wrml2lumivex.exe   linked with its C++ runtime, threads and zlib
#     README.md, docs/   the README and its pages
#     licences/          the licences of everything in the folder
# Without it, wrml2lumivex-VERSION-win64/ holds the command alone.
# Debian's mingw-w64 build takes the licence texts from Debian's packages,
# the SDK's from the prefix (tools/windows-sdk.sh puts them there).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
foreach(page ${WRML_DOC_PAGES})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/${page}.md DESTINATION docs)
endforeach()
# Each entry: what it is|its licence file|the file's name in licences/.
set(_wrml_licences
  "zlib|/usr/share/doc/libz-mingw-w64-dev/copyright|zlib"
  "CLI11|/usr/share/doc/libcli11-dev/copyright|CLI11"
  "GCC runtime (libstdc++, libgcc)|/usr/share/doc/gcc-mingw-w64-base/copyright|GCC-runtime-libstdc-libgcc"
  "mingw-w64 runtime and winpthreads|/usr/share/doc/mingw-w64-x86-64-dev/copyright|mingw-w64-runtime-and-winpthreads"
  "meshoptimizer 0.18, Debian's copyright file|${WRML_WINDOWS_SDK}/licences/meshoptimizer.txt|meshoptimizer"
  "pugixml 1.13, Debian's copyright file|${WRML_WINDOWS_SDK}/licences/pugixml.txt|pugixml")
set(_wrml_licence_intro "wrml2lumivex.exe holds these libraries; each one's licence is in this folder.")
set(_wrml_package wrml2lumivex)
if(TARGET wrmltolumivex)
  set(_wrml_package wrmltolumivex)
  set(_wrml_licence_intro "The programs hold or load these libraries; each one's licence is in this folder.")
  set(_sdk_licences "${WRML_WINDOWS_SDK}/licences")
  list(APPEND _wrml_licences
    "Qt ${Qt6_VERSION} (LGPL-3)|${_sdk_licences}/qt6-base-LGPL-3.0-only.txt|Qt-LGPL-3"
    "Qt ${Qt6_VERSION}, Debian's copyright file|${_sdk_licences}/qt6-base.txt|Qt-copyright"
    "QScintilla ${QScintilla_VERSION} (GPL-3)|${_sdk_licences}/GPL-3.0-only.txt|QScintilla-GPL-3"
    "QScintilla, Debian's copyright file|${_sdk_licences}/qscintilla2.txt|QScintilla-copyright")
  # LGPL-3 asks that the user can get Qt's source and relink the program with
  # another Qt: both are DLLs here, so replacing them is enough.
  set(_qt_source "${CMAKE_BINARY_DIR}/Qt-source.txt")
  file(WRITE ${_qt_source}
    "The Qt DLLs beside the programs (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6OpenGL.dll,\r\n"
    "Qt6OpenGLWidgets.dll, Qt6PrintSupport.dll, platforms/qwindows.dll, styles/qwindowsvistastyle.dll)\r\n"
    "are Qt ${Qt6_VERSION}'s qtbase module, under the GNU LGPL version 3 (Qt-LGPL-3.txt).\r\n"
    "They were built, unchanged but for leaving out the WinTab tablet code that Debian's source\r\n"
    "does not carry, from Debian 12's source package qt6-base:\r\n"
    "    apt-get source qt6-base\r\n"
    "with the project's tools/windows-sdk.sh, which also builds QScintilla from Debian's qscintilla2.\r\n"
    "You may replace these DLLs with your own build of the same Qt version.\r\n")
  install(FILES ${_qt_source} DESTINATION licences)
  set(_wrml_licence_extra "Where Qt's source is: Qt-source.txt\r\n")
endif()
set(_wrml_licence_list "${_wrml_licence_intro}\r\n\r\n")
foreach(entry IN LISTS _wrml_licences)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 stem)
  if(EXISTS ${file})
    install(FILES ${file} DESTINATION licences RENAME ${stem}.txt)
    string(APPEND _wrml_licence_list "${name}: ${stem}.txt\r\n")
  elseif(WRML_WINDOWS_SDK)
    message(FATAL_ERROR "The release archive needs ${file} (${name})")
  else()
    message(WARNING "The release archive will lack ${name}'s licence: ${file} is missing")
  endif()
endforeach()
string(APPEND _wrml_licence_list "${_wrml_licence_extra}")
file(WRITE ${CMAKE_BINARY_DIR}/licences-README.txt "${_wrml_licence_list}")
install(FILES ${CMAKE_BINARY_DIR}/licences-README.txt DESTINATION licences RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${_wrml_package})
set(CPACK_PACKAGE_VENDOR "WRML to Lumivex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${_wrml_package}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
