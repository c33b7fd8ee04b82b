# The Qt window: a library holding TForm1 (so the window tests link it) and the
# wrmltolumivex executable on top of it.
find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets OpenGL OpenGLWidgets)
# The text panes' editor component (cmake/FindQScintilla.cmake says how to point at a Windows build).
find_package(QScintilla REQUIRED)

set(WRML_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources)

add_library(wrml_window STATIC
  src/unit1.h
  src/unit1.cpp
  src/unit1.ui
  src/gui/clipboard.h
  src/gui/clipboard.cpp
  src/gui/error_dialog.h
  src/gui/error_dialog.cpp
  src/gui/find_dialog.h
  src/gui/find_dialog.cpp
  src/gui/pane_editor.h
  src/gui/pane_editor.cpp
  src/gui/pane_lexer.h
  src/gui/pane_lexer.cpp
  src/gui/scintilla_pane.h
  src/gui/scintilla_pane.cpp
  src/gui/syntax_styling.h
  src/gui/syntax_styling.cpp
  src/gui/widget_panes.h
  src/gui/widget_panes.cpp
  src/preview/camera.h
  src/preview/camera.cpp
  src/preview/gpu_chunks.h
  src/preview/gpu_chunks.cpp
  src/preview/preview_scene.h
  src/preview/preview_scene.cpp
  src/preview/preview_view.h
  src/preview/preview_view.cpp
  src/preview/preview_window.h
  src/preview/preview_window.cpp
  ${WRML_RESOURCES}/wrmltolumivex.qrc)
set_target_properties(wrml_window PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
# unit1.h includes the uic-generated ui_unit1.h, so users of the library need its folder too.
set_target_properties(wrml_window PROPERTIES
  AUTOGEN_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/wrml_window_autogen)
target_include_directories(wrml_window PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/src
  ${CMAKE_CURRENT_BINARY_DIR}/wrml_window_autogen/include)
target_link_libraries(wrml_window PUBLIC wrml_engine wrml_preview_mesh Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets QScintilla::QScintilla)

add_executable(wrmltolumivex WIN32 src/wrmltolumivex.cpp)
# Large pane texts on huge pages, as in the command (empty in sanitizer builds).
target_link_libraries(wrmltolumivex PRIVATE wrml_window wrml_huge_pages)
if(WIN32)
  # Icon and manifest come from our .rc; the linker must not add a second manifest.
  target_sources(wrmltolumivex PRIVATE ${WRML_RESOURCES}/wrmltolumivex.rc)
  set_source_files_properties(${WRML_RESOURCES}/wrmltolumivex.rc PROPERTIES
    OBJECT_DEPENDS "${WRML_RESOURCES}/wrmltolumivex.manifest;${WRML_RESOURCES}/wrmltolumivex.ico"
    COMPILE_DEFINITIONS "WRML_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};WRML_VERSION_MINOR=${PROJECT_VERSION_MINOR};WRML_VERSION_PATCH=${PROJECT_VERSION_PATCH}")
  if(MSVC)
    target_link_options(wrmltolumivex PRIVATE /MANIFEST:NO)
  endif()
endif()

# Draws the real window on the X server it is started on, converts a sample and
# saves a picture of it (tools/screenshot.sh runs it under Xvfb).
add_executable(wrml_screenshot EXCLUDE_FROM_ALL src/gui/screenshot_main.cpp)
target_link_libraries(wrml_screenshot PRIVATE wrml_window)

include(GNUInstallDirs)
if(WIN32)
  # A folder that runs as it is: the program, Qt's DLLs and plugins beside it,
  # and QScintilla's DLL.
  install(TARGETS wrmltolumivex RUNTIME DESTINATION .)
  find_program(WRML_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/bin")
  if(CMAKE_CROSSCOMPILING AND NOT MSVC)
    # windeployqt runs on Windows only: here the imports of the programs and
    # of the plugins they need say which DLLs go beside them.
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
    find_program(WRML_OBJDUMP NAMES ${WRML_MINGW_TRIPLET}-objdump objdump REQUIRED)
    if(TARGET QScintilla::qscintilla2_qt6)
      set(_qsci_dll_dir "$<TARGET_FILE_DIR:QScintilla::qscintilla2_qt6>")
    else()
      get_filename_component(_qsci_dll_dir "${QSCINTILLA_LIBRARY}/../../bin" ABSOLUTE)
    endif()
    install(CODE "
      set(WRML_DEPLOY_FILES wrmltolumivex.exe wrml2lumivex.exe
                            platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>
                            styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>)
      set(WRML_DEPLOY_DIRECTORIES \"$<TARGET_FILE_DIR:Qt6::Core>\" \"${_qsci_dll_dir}\" ${WRML_MINGW_RUNTIME_DIRS})
      set(WRML_DEPLOY_OBJDUMP \"${WRML_OBJDUMP}\")
      set(WRML_DEPLOY_STRIP \"${CMAKE_STRIP}\")
      include(\"${PROJECT_SOURCE_DIR}/cmake/deploy_runtime_dlls.cmake\")")
  elseif(WRML_WINDEPLOYQT)
    # MinGW's runtime DLLs come with windeployqt; MSVC's from CMake, below,
    # where windeployqt would only add the redistributable's installer.
    set(_deploy_runtime "")
    if(MSVC)
      set(_deploy_runtime --no-compiler-runtime)
    endif()
    install(CODE "
      execute_process(COMMAND \"${WRML_WINDEPLOYQT}\" --no-translations ${_deploy_runtime}
                              --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}/wrmltolumivex.exe\"
                      RESULT_VARIABLE deployed)
      if(NOT deployed EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed (\${deployed})\")
      endif()")
  else()
    message(WARNING "windeployqt was not found: the installed window will lack Qt's DLLs")
  endif()
  # windeployqt does not know QScintilla.
  if(NOT TARGET QScintilla::qscintilla2_qt6)
    get_filename_component(_qsci_dir "${QSCINTILLA_LIBRARY}" DIRECTORY)
    find_file(WRML_QSCINTILLA_DLL NAMES qscintilla2_qt6.dll qscintilla2_qt6d.dll
              HINTS "${_qsci_dir}" "${_qsci_dir}/../bin" NO_DEFAULT_PATH)
    if(WRML_QSCINTILLA_DLL)
      install(FILES "${WRML_QSCINTILLA_DLL}" DESTINATION .)
    endif()
  endif()
  if(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
    include(InstallRequiredSystemLibraries)
  endif()
else()
  install(TARGETS wrmltolumivex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Linux's desktop entry, file types, icons and manuals: ../cmake/debian_package.cmake.
