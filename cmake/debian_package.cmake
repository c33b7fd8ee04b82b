# The Linux desktop integration and the Debian package, made by `cpack -G DEB`
# in a Linux build with the window: wrmltolumivex_VERSION_amd64.deb.
#   /usr/bin/                        wrmltolumivex, wrml2lumivex
#   /usr/share/applications/         wrmltolumivex.desktop
#   /usr/share/mime/packages/        wrmltolumivex.xml
#   /usr/share/icons/hicolor/        scalable and 16-256 px apps/wrmltolumivex
#   /usr/share/metainfo/             the AppStream metadata
#   /usr/share/man/man1/             wrmltolumivex.1.gz, wrml2lumivex.1.gz
#   /usr/share/bash-completion/completions/, /usr/share/zsh/vendor-completions/
#   /usr/share/doc/wrmltolumivex/    copyright, changelog.Debian.gz, README.md.gz, docs/*.md.gz
# What must follow the programs is made from them at build time: the manuals
# from their --help (help2man), the completions from their --help and the
# engine's model endings, the desktop entry's MimeType= from those endings
# (tools/desktop_integration).
include(GNUInstallDirs)

set(WRML_APPSTREAM_ID org.wrmltolumivex.wrmltolumivex)
# The project has no site yet: set this where it is published.
set(WRML_HOMEPAGE_URL "https://wrmltolumivex.example" CACHE STRING "The project's home page, for the package and its AppStream metadata")
set(WRML_MAINTAINER "Seed 05e8e23a maintainers <maintainers@users.noreply.c-seed-05e8e23a.example>")
set(_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
set(_out ${CMAKE_BINARY_DIR}/desktop)
file(MAKE_DIRECTORY ${_out})

find_program(WRML_HELP2MAN help2man)
find_program(WRML_DPKG_PARSECHANGELOG dpkg-parsechangelog)
find_program(WRML_GZIP gzip)
if(NOT WRML_HELP2MAN OR NOT WRML_DPKG_PARSECHANGELOG OR NOT WRML_GZIP)
  message(FATAL_ERROR "The manuals and the Debian package need help2man, dpkg-dev and gzip "
                      "(apt-get install help2man dpkg-dev gzip), or configure with -DWRML_DEBIAN_PACKAGE=OFF")
endif()

# The changelog's first entry is the release: its version must be the
# project's, and its date is the manuals' and the AppStream release's.
function(wrml_changelog_field field out)
  execute_process(COMMAND ${WRML_DPKG_PARSECHANGELOG} -l ${_debian}/changelog -S ${field}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_debian}/changelog)
wrml_changelog_field(Version _changelog_version)
if(NOT _changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog's first entry is ${_changelog_version}, the project is "
                      "${PROJECT_VERSION}: add an entry for this release")
endif()
wrml_changelog_field(Timestamp WRML_RELEASE_EPOCH)
# CMake's string(TIMESTAMP) takes SOURCE_DATE_EPOCH for "now".
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${WRML_RELEASE_EPOCH})
string(TIMESTAMP WRML_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")

# Third-party code compiled into the programs: CLI11's headers, whose
# copyright and licence are taken from Debian's own file.
set(_cli11_copyright /usr/share/doc/libcli11-dev/copyright)
file(READ ${_cli11_copyright} _cli11)
string(REGEX MATCH "\nFiles: \\*\nCopyright: ([^\n]*)\nLicense: ([^\n]*)" _ "${_cli11}")
set(WRML_CLI11_COPYRIGHT "${CMAKE_MATCH_1}")
set(WRML_CLI11_LICENSE_NAME "${CMAKE_MATCH_2}")
string(REGEX MATCH "\n(License: ${WRML_CLI11_LICENSE_NAME}\n( [^\n]*\n)+)" _ "${_cli11}")
set(WRML_CLI11_LICENSE "${CMAKE_MATCH_1}")
if(NOT WRML_CLI11_COPYRIGHT OR NOT WRML_CLI11_LICENSE)
  message(FATAL_ERROR "${_cli11_copyright}: its copyright or licence paragraph was not found")
endif()
string(REGEX REPLACE " +\n" "\n" WRML_CLI11_LICENSE "${WRML_CLI11_LICENSE}")
string(STRIP "${WRML_CLI11_LICENSE}" WRML_CLI11_LICENSE)
execute_process(COMMAND dpkg-query -W -f=\${Version} libcli11-dev OUTPUT_VARIABLE WRML_CLI11_VERSION)
configure_file(${_debian}/copyright.in ${_out}/copyright @ONLY)

configure_file(${WRML_RESOURCES}/wrmltolumivex.metainfo.xml.in ${_out}/${WRML_APPSTREAM_ID}.metainfo.xml @ONLY)

add_subdirectory(${PROJECT_SOURCE_DIR}/tools/desktop_integration ${CMAKE_BINARY_DIR}/tools/desktop_integration)

set(_made)
add_custom_command(OUTPUT ${_out}/wrmltolumivex.desktop
  COMMAND wrml_desktop_files desktop-entry ${WRML_RESOURCES}/wrmltolumivex-mime.xml
          ${WRML_RESOURCES}/wrmltolumivex.desktop.in ${_out}/wrmltolumivex.desktop
  DEPENDS wrml_desktop_files ${WRML_RESOURCES}/wrmltolumivex-mime.xml ${WRML_RESOURCES}/wrmltolumivex.desktop.in
  COMMENT "The desktop entry, with the MIME types of the readers' endings" VERBATIM)
list(APPEND _made ${_out}/wrmltolumivex.desktop)

# wrml_program_files(NAME TARGET H2M SUMMARY): NAME's manual and completions.
function(wrml_program_files name target h2m summary)
  set(page ${_out}/${name}.1)
  # Run by its bare name, so that the usage line says "wrmltolumivex", not the build folder.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${target}>:$ENV{PATH}"
            SOURCE_DATE_EPOCH=${WRML_RELEASE_EPOCH}
            ${WRML_HELP2MAN} --no-info --no-discard-stderr --include=${h2m} --name=${summary}
            --output=${page} ${name}
    COMMAND ${WRML_GZIP} -9nf ${page}
    DEPENDS ${target} ${h2m}
    COMMENT "The manual ${name}(1), from ${name} --help" VERBATIM)
  add_custom_command(OUTPUT ${_out}/bash/${name} ${_out}/zsh/_${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/bash ${_out}/zsh
    COMMAND wrml_desktop_files completions ${name} $<TARGET_FILE:${target}> ${_out}/bash/${name} ${_out}/zsh/_${name}
    DEPENDS wrml_desktop_files ${target}
    COMMENT "Bash and zsh completions of ${name}, from its --help" VERBATIM)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_out}/bash/${name} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${_out}/zsh/_${name} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  set(_made ${_made} ${page}.gz ${_out}/bash/${name} ${_out}/zsh/_${name} PARENT_SCOPE)
endfunction()
wrml_program_files(wrml2lumivex wrml2lumivex ${PROJECT_SOURCE_DIR}/src/cli/wrml2lumivex.h2m
                   "convert VRML97 models into Lumivex scene script")
wrml_program_files(wrmltolumivex wrmltolumivex ${PROJECT_SOURCE_DIR}/src/wrmltolumivex.h2m
                   "convert VRML97 models into Lumivex scene script in a window")

add_custom_command(OUTPUT ${_out}/changelog.Debian.gz ${_out}/README.md.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${_debian}/changelog ${_out}/changelog.Debian
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${_out}/README.md
  COMMAND ${WRML_GZIP} -9nf ${_out}/changelog.Debian ${_out}/README.md
  DEPENDS ${_debian}/changelog ${PROJECT_SOURCE_DIR}/README.md VERBATIM)
list(APPEND _made ${_out}/changelog.Debian.gz ${_out}/README.md.gz)
set(_pages "")
foreach(page ${WRML_DOC_PAGES})
  add_custom_command(OUTPUT ${_out}/docs/${page}.md.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/${page}.md ${_out}/docs/${page}.md
    COMMAND ${WRML_GZIP} -9nf ${_out}/docs/${page}.md
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.md VERBATIM)
  list(APPEND _made ${_out}/docs/${page}.md.gz)
  list(APPEND _pages ${_out}/docs/${page}.md.gz)
endforeach()
add_custom_target(wrml_desktop_integration ALL DEPENDS ${_made})

install(FILES ${_out}/wrmltolumivex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${WRML_RESOURCES}/wrmltolumivex-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME wrmltolumivex.xml)
install(FILES ${_out}/${WRML_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${WRML_RESOURCES}/wrmltolumivex.svg DESTINATION ${_icons}/scalable/apps)
install(FILES ${WRML_RESOURCES}/wrmltolumivex.png DESTINATION ${_icons}/256x256/apps)
foreach(size 16 22 24 32 48 64 128)
  install(FILES ${WRML_RESOURCES}/icons/wrmltolumivex-${size}.png DESTINATION ${_icons}/${size}x${size}/apps
          RENAME wrmltolumivex.png)
endforeach()
install(FILES ${_out}/copyright ${_out}/changelog.Debian.gz ${_out}/README.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wrmltolumivex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WRML_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WRML_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one dependency dpkg-shlibdeps cannot see: Qt loads its platform plugins
# (xcb, wayland) at run time, and without one the window cannot start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert VRML97 models into Lumivex scene script")
set(CPACK_PACKAGE_DESCRIPTION
"WRML to Lumivex turns 3D models written as VRML97 text (.wrl), VRML 1.0
or X3D (.x3d in XML, .x3dv in the classic encoding), plain or
gzip-compressed, into Lumivex scene script: colour, object, vertex, face
and group statements. It reads the line layout of one exporter as a
stream, and any such scene with its Inline files.

The window, wrmltolumivex, opens a model, converts it, shows the script
with its row counter and a 3D preview, and copies it to the clipboard.
The command, wrml2lumivex, does the same conversion for batch work and
pipelines. Either can fit the script to a budget of rows by simplifying
the model.")
set(CPACK_STRIP_FILES ON)
include(CPack)
